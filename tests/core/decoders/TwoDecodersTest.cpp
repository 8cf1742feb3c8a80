// Two decoders in one process share nothing: decoding two streams (or the
// same one twice) picture by picture in turn gives every output picture its
// reference MD5, and each decoder keeps its own VPS rows.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StreamDecoder.h"
#include "common/TComPic.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"

namespace {

// Lets two threads run strictly in turn: whoever holds the turn decodes one
// picture, then hands the turn over. A finished side no longer takes turns.
class Turns {
public:
    void wait(int me)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_turn == me || m_done[1 - me]; });
    }
    void handOver(int me)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_turn = 1 - me;
        }
        m_changed.notify_all();
    }
    void finish(int me)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done[me] = true;
            m_turn = 1 - me;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_turn = 0;
    bool m_done[2] = { false, false };
};

struct DecoderRun {
    std::vector<std::string> md5s;
    int finished = 0;
    size_t vpsRows = 0;
    bool decodable = false;
};

void decodeInTurns(const std::string& path, int me, Turns& turns, DecoderRun& run)
{
    turns.wait(me);
    std::ifstream file(path, std::ios::binary);
    StreamDecoder decoder;
    decoder.onPictureOutput = [&](TComPic& picture) { run.md5s.push_back(pictureMd5(picture)); };
    decoder.onPictureFinished = [&](TComPic&) {
        run.finished++;
        run.vpsRows = decoder.driver().decoder.vpsRecord().size();
        turns.handOver(me);
        turns.wait(me);
    };
    run.decodable = decoder.decode(file);
    turns.finish(me);
}

std::string streamPath(const std::string& name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }
std::string md5Path(const std::string& name) { return streamPath(name.substr(0, name.size() - 4) + ".md5"); }

} // namespace

TEST(TwoDecoders, InterleavedPictureByPictureEachGivesItsReferencePictures)
{
    // WPP with slices, B pyramids, periodic IDRs (buffers kept across them),
    // weighted bi-prediction, 10 bits, and one stream against itself.
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {
        { "wpp_slices.bin", "ra_main.bin" },
        { "idr_periodic.bin", "weighted_bipred.bin" },
        { "main10.bin", "open_gop.bin" },
        { "ra_main.bin", "ra_main.bin" },
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.a) + " with " + pair.b);
        const std::string names[2] = { pair.a, pair.b };
        Turns turns;
        DecoderRun runs[2];
        std::thread second(decodeInTurns, streamPath(names[1]), 1, std::ref(turns), std::ref(runs[1]));
        decodeInTurns(streamPath(names[0]), 0, turns, runs[0]);
        second.join();
        for (int i = 0; i < 2; ++i) {
            const std::vector<std::string> expected = readPictureMd5s(md5Path(names[i]));
            ASSERT_FALSE(expected.empty()) << names[i];
            EXPECT_TRUE(runs[i].decodable) << names[i];
            EXPECT_GT(runs[i].finished, 1) << names[i];
            EXPECT_GT(runs[i].vpsRows, 0u) << names[i];
            EXPECT_EQ(runs[i].md5s, expected) << names[i];
        }
    }
}
