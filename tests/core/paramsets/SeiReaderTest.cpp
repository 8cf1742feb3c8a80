// SEI framing, the parsed payload types, the skip path, and the decoded
// picture hashes of the corpus.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "NalUnits.h"
#include "dec/SEIReader.h"
#include "support/Corpus.h"

namespace {

// sei_message() with one-byte type and size codes (or the 255-prefixed form).
void writeMessage(BitWriter& w, uint32_t type, const std::vector<uint8_t>& payload)
{
    // Type 256 is written as 255 then 1, type 255 as 255 then 0, and a type below 255 as one byte.
    // The size is always a single 8-bit code, with no 255 prefix.
    for (uint32_t t = type;; t -= 255) {
        w.u(t >= 255 ? 255 : t, 8);
        if (t < 255)
            break;
    }
    w.u(uint32_t(payload.size()), 8);
    for (uint8_t byte : payload)
        w.u(byte, 8);
}

std::vector<uint8_t> payloadOf(const std::function<void(BitWriter&)>& body)
{
    BitWriter w;
    body(w);
    // A body that already ends on a byte boundary gets no stop bit, so byte-built bodies such as
    // the nesting one stay exactly as written.
    if (!w.byteAligned())
        w.flag(true).alignZero(); // payload stop bit
    return w.bytes();
}

// Holds what one parse yields: the messages, the framing of each message, the reader's note text,
// and whether only zero bits followed.
struct ParsedSei {
    SEIMessages messages;
    std::vector<SeiFraming> framing;
    std::string notes;
    bool exactEnd = false;
};

ParsedSei parseSei(const BitWriter& unit, uint32_t nalUnitType, const TComSPS* sps = nullptr)
{
    ParsedSei parsed;
    SEIReader reader;
    TComInputBitstream bitstream = unit.bitstream();
    // Every note is appended, so the tests compare all warnings as one string.
    reader.setNoteSink([&parsed](const std::string& text) { parsed.notes += text; });
    reader.parseSeiMessages(&bitstream, parsed.messages, nalUnitType, sps, nullptr);
    parsed.framing = reader.framing();
    parsed.exactEnd = consumedToEnd(bitstream);
    return parsed;
}

} // namespace

TEST(SeiReader, TwoMessagesInOnePrefixUnitKeepTheirOrder)
{
    BitWriter unit;
    // Recovery point (type 6): se(-3), exact match 1 and broken link 0, followed by the stop bit
    // that payloadOf adds.
    writeMessage(unit, 6, payloadOf([](BitWriter& w) { w.se(-3).flag(true).flag(false); }));
    // Twenty bytes from 0xA0 to 0xB3. The first sixteen form the UUID, so uuid[15] is 0xAF,
    // userData keeps the last four, and payloadSize counts all twenty.
    std::vector<uint8_t> userData(20);
    for (size_t i = 0; i < userData.size(); i++)
        userData[i] = uint8_t(0xA0 + i);
    writeMessage(unit, 5, userData);
    unit.trailingBits();

    const ParsedSei parsed = parseSei(unit, NAL_PREFIX_SEI);
    EXPECT_TRUE(parsed.exactEnd);
    EXPECT_EQ(parsed.notes, "");
    ASSERT_EQ(parsed.messages.size(), 2u);
    const auto* recovery = dynamic_cast<const SEIRecoveryPoint*>(parsed.messages[0].get());
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->recoveryPocCnt, -3);
    EXPECT_TRUE(recovery->exactMatchingFlag);
    EXPECT_FALSE(recovery->brokenLinkFlag);
    const auto* user = dynamic_cast<const SEIuserDataUnregistered*>(parsed.messages[1].get());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uuid[15], 0xAF);
    EXPECT_EQ(user->userData, (std::vector<uint8_t> { 0xB0, 0xB1, 0xB2, 0xB3 }));
    EXPECT_EQ(user->payloadSize, 20u);
}

TEST(SeiReader, MessagesWithoutParserAreSkipped)
{
    struct Case {
        const char* name;
        uint32_t nalUnitType;
        uint32_t skippedType;
        const char* note;
    };
    // Type 256 uses the prefixed type code, filler has no parser here, and a recovery point is not
    // known in a suffix unit.
    const Case cases[] = {
        { "prefix type 256", NAL_PREFIX_SEI, 256,
            "Unknown prefix SEI message (payloadType = 256) was found!\n" },
        { "prefix filler", NAL_PREFIX_SEI, 3, "Unknown prefix SEI message (payloadType = 3) was found!\n" },
        { "suffix recovery point", NAL_SUFFIX_SEI, 6,
            "Unknown suffix SEI message (payloadType = 6) was found!\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter unit;
        // The skipped payload is five bytes long; the next message parses only if the skip moved
        // exactly that far.
        writeMessage(unit, c.skippedType, { 1, 2, 3, 4, 5 });
        // 17 bytes: a 16-byte UUID followed by one data byte.
        writeMessage(unit, 5, std::vector<uint8_t>(17, 7));
        unit.trailingBits();
        const ParsedSei parsed = parseSei(unit, c.nalUnitType);
        EXPECT_TRUE(parsed.exactEnd);
        EXPECT_EQ(parsed.notes, c.note);
        ASSERT_EQ(parsed.framing.size(), 2u);
        EXPECT_EQ(parsed.framing[0].payloadType, c.skippedType);
        EXPECT_EQ(parsed.framing[0].payloadSize, 5u);
        // Framing still records a skipped message, with parsed set to false.
        EXPECT_FALSE(parsed.framing[0].parsed);
        ASSERT_EQ(parsed.messages.size(), 1u);
        EXPECT_EQ(parsed.messages[0]->payloadType(), SEI::USER_DATA_UNREGISTERED);
    }
    EXPECT_STREQ(seiPayloadTypeName(256), "Unknown");
    EXPECT_STREQ(seiPayloadTypeName(132), "Decoded picture hash");
}

TEST(SeiReader, TimingMessagesNeedAnActiveSps)
{
    struct Case {
        uint32_t type;
        const char* warning;
    };
    const Case cases[] = {
        { 0, "Warning: Found Buffering period SEI message, but no active SPS is available. Ignoring." },
        { 1, "Warning: Found Picture timing SEI message, but no active SPS is available. Ignoring." },
        { 130, "Warning: Found Decoding unit SEI message, but no active SPS is available. Ignoring." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        BitWriter unit;
        // Without an SPS the payload byte is skipped, no message is kept, and the reader still
        // stops exactly at the end.
        writeMessage(unit, c.type, { 0x80 });
        unit.trailingBits();
        const ParsedSei parsed = parseSei(unit, NAL_PREFIX_SEI);
        EXPECT_EQ(parsed.notes, c.warning);
        EXPECT_TRUE(parsed.messages.empty());
        EXPECT_TRUE(parsed.exactEnd);
    }
}

TEST(SeiReader, PictureTimingReadsFieldsTheSpsAnnounces)
{
    TComSPS sps;
    sps.vuiParametersPresentFlag = true;
    sps.vuiParameters.frameFieldInfoPresentFlag = true;
    sps.vuiParameters.hrdParametersPresentFlag = true;
    TComHRD& hrd = sps.vuiParameters.hrdParameters;
    hrd.nalHrdParametersPresentFlag = true;
    // The removal delay is coded in 9+1 = 10 bits and the output delay in 4+1 = 5 bits.
    hrd.auCpbRemovalDelayLengthMinus1 = 9;
    hrd.dpbOutputDelayLengthMinus1 = 4;

    BitWriter unit;
    // pic_struct 11 in 4 bits, source_scan_type 1 in 2 bits and a duplicate flag of 0, then 99 in
    // 10 bits and 17 in 5 bits. The removal delay is coded minus one, so 99 reads back as 100.
    writeMessage(unit, 1, payloadOf([](BitWriter& w) { w.u(11, 4).u(1, 2).flag(false).u(99, 10).u(17, 5); }));
    unit.trailingBits();
    const ParsedSei parsed = parseSei(unit, NAL_PREFIX_SEI, &sps);
    ASSERT_EQ(parsed.messages.size(), 1u);
    const auto* timing = dynamic_cast<const SEIPictureTiming*>(parsed.messages[0].get());
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->picStruct, 11u);
    EXPECT_EQ(timing->sourceScanType, 1u);
    EXPECT_EQ(timing->auCpbRemovalDelay, 100u);
    EXPECT_EQ(timing->picDpbOutputDelay, 17u);
}

TEST(SeiReader, DecodedPictureHashes)
{
    struct Case {
        uint32_t hashType;
        int length;
        int components;
        HashType method;
    };
    // Bytes per component: 16 for MD5, 2 for CRC and 4 for the checksum. The 4:0:0 case carries a
    // single component.
    const Case cases[] = {
        { 0, 16, 3, HASHTYPE_MD5 }, { 1, 2, 3, HASHTYPE_CRC }, { 2, 4, 3, HASHTYPE_CHECKSUM },
        { 0, 16, 1, HASHTYPE_MD5 }, // 4:0:0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hashType << " x" << c.components);
        // The first byte is hash_type; byte i of component k is 0x10*k + i, so CRC with three
        // components gives 00 01 10 11 20 21.
        std::vector<uint8_t> payload = { uint8_t(c.hashType) };
        for (int i = 0; i < c.length * c.components; i++)
            payload.push_back(uint8_t(0x10 * (i / c.length) + i % c.length));
        BitWriter unit;
        writeMessage(unit, 132, payload);
        unit.trailingBits();
        const ParsedSei parsed = parseSei(unit, NAL_SUFFIX_SEI);
        EXPECT_TRUE(parsed.exactEnd);
        ASSERT_EQ(parsed.messages.size(), 1u);
        const auto* hash = dynamic_cast<const SEIDecodedPictureHash*>(parsed.messages[0].get());
        ASSERT_TRUE(hash);
        EXPECT_EQ(hash->method, c.method);
        ASSERT_EQ(hash->pictureHash.size(), size_t(c.components));
        // Expected hex of component 1, or of component 0 when there is only one; for CRC that is
        // 1011.
        std::string second;
        for (int i = 0; i < c.length; i++) {
            char digits[9];
            snprintf(digits, sizeof digits, "%02x", unsigned(c.components > 1 ? 0x10 + i : i) & 0xFF);
            second += digits;
        }
        EXPECT_EQ(hash->hashText(size_t(c.components > 1 ? 1 : 0)), second);
    }
}

TEST(SeiReader, ScalableNestingCarriesItsMessages)
{
    const std::vector<uint8_t> nesting = payloadOf([](BitWriter& w) {
        w.flag(false).flag(false).flag(true); // no subset, no op, all layers
        // The nesting payload pads with zero bits to a byte boundary before the nested messages.
        w.alignZero();
        // A nested recovery point of size 1: se(2) takes five bits, and the two flags plus a stop
        // bit fill the rest of the byte.
        w.u(6, 8).u(1, 8).se(2).flag(false).flag(true).flag(true).alignZero(); // recovery point
        // No display (type 135) with size 0; the body now ends aligned, so payloadOf adds no stop
        // bit.
        w.u(135, 8).u(0, 8); // no display
    });
    BitWriter unit;
    writeMessage(unit, 133, nesting);
    unit.trailingBits();
    const ParsedSei parsed = parseSei(unit, NAL_PREFIX_SEI);
    ASSERT_EQ(parsed.messages.size(), 1u);
    const auto* nested = dynamic_cast<const SEIScalableNesting*>(parsed.messages[0].get());
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->allLayersFlag);
    ASSERT_EQ(nested->nestedSEIs.size(), 2u);
    const auto* recovery = dynamic_cast<const SEIRecoveryPoint*>(nested->nestedSEIs[0].get());
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->recoveryPocCnt, 2);
    EXPECT_TRUE(recovery->brokenLinkFlag);
    EXPECT_EQ(nested->nestedSEIs[1]->payloadType(), SEI::NO_DISPLAY);
    // Framing lists only the outer nesting message, not the messages nested inside it.
    EXPECT_EQ(parsed.framing.size(), 1u);
}

TEST(SeiReader, CorpusCarriesOneHashPerPictureOfTheChosenKind)
{
    for (const CorpusStream& stream : loadCorpus()) {
        SCOPED_TRACE(stream.name);
        // A missing option reads as 0, meaning the stream has no hash and is skipped; 1 means MD5,
        // 2 means CRC and anything else the checksum.
        const int hashOption = stream.option("--hash", 0);
        if (hashOption == 0)
            continue;
        const HashType expected = hashOption == 1 ? HASHTYPE_MD5
            : hashOption == 2                     ? HASHTYPE_CRC
                                                  : HASHTYPE_CHECKSUM;
        SEIReader reader;
        reader.setNoteStream(nullptr);
        // The first SPS is passed to every parse, so picture timing messages, which are dropped
        // without an SPS, are kept.
        std::unique_ptr<TComSPS> sps = firstSps(stream.path);
        int hashes = 0;
        std::vector<uint32_t> picStructs;
        for (InputNALUnit& nal : readNalUnits(stream.path)) {
            if (nal.nalUnitType != NAL_PREFIX_SEI && nal.nalUnitType != NAL_SUFFIX_SEI)
                continue;
            SEIMessages messages;
            reader.parseSeiMessages(&nal.bitstream, messages, nal.nalUnitType, sps.get(), nullptr);
            for (const auto& message : messages) {
                if (const auto* hash = dynamic_cast<const SEIDecodedPictureHash*>(message.get())) {
                    hashes++;
                    EXPECT_EQ(hash->method, expected);
                    // 4:0:0 streams carry one hash component, all others three.
                    EXPECT_EQ(hash->pictureHash.size(), stream.chroma == 400 ? 1u : 3u);
                }
                if (const auto* timing = dynamic_cast<const SEIPictureTiming*>(message.get()))
                    picStructs.push_back(timing->picStruct);
            }
        }
        // Each frame carries exactly one decoded picture hash.
        EXPECT_EQ(hashes, stream.frames);
        if (stream.hasOption("--interlace")) {
            // Top field first: top and bottom fields alternate.
            ASSERT_GE(picStructs.size(), 2u);
            EXPECT_EQ(picStructs[0], 1u);
            EXPECT_EQ(picStructs[1], 2u);
        }
    }
}
