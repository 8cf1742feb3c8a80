#pragma once
// The decoding core's entry point: takes one NAL unit at a time, keeps the
// state that spans NAL units (random access, picture boundaries, POC history,
// output of prior pictures), starts pictures and finishes them on request.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "common/PictureList.h"
#include "common/SEIMessages.h"
#include "common/TComSlice.h"
#include "common/TComSliceAccess.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/SEIReader.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecCavlc.h"
#include "dec/TDecCu.h"
#include "dec/TDecEntropyFront.h"
#include "dec/TDecGop.h"
#include "dec/TDecSbac.h"
#include "dec/TDecSlice.h"
#include "report/DecodeReport.h"

class AnalysisCapture;
class ThreadPool;

class TDecTop {
public:
    TDecTop();
    virtual ~TDecTop();

    void create();
    void init();
    void destroy();
    void releasePictures();

    // True when the unit starts a new picture and was not consumed: finish the
    // current picture and present the same unit again. lastDisplayedPoc is
    // left as it is (skipped pictures do not move the output bookkeeping).
    bool decodeNalUnit(InputNALUnit& nal, int& skipCount, int& lastDisplayedPoc);
    // Forgets what spans pictures (random access point, POC history, pending
    // SEI) before decoding resumes at a random access point elsewhere in the
    // stream: the next picture starts a new coded video sequence, so the RASL
    // pictures of a CRA picture there are skipped.
    void restart();
    // Finishes the current picture; poc receives the POC of its last slice and
    // list the picture list (unchanged when there is no current picture).
    void finishPicture(int& poc, PictureList*& list);
    void applyNoOutputOfPriorPics(PictureList* list);

    // A condition the core cannot decode past (bit depth above 12, extended
    // precision, a parameter set replaced within a picture). Its message has
    // been logged and recorded; nothing more of the stream is decoded.
    bool fatalError() const { return m_fatalError; }
    void setDecodedPictureHashCheck(int setting) { m_gop.setHashCheck(setting); }
    // Records the syntax captures and display motion the window reads (off
    // unless asked; see PictureList::setSyntaxCapture).
    void setSyntaxCapture(bool on) { m_pictures.setSyntaxCapture(on); }
    // Bits and decoding stages of the pictures it wants (null: none); set
    // between pictures.
    void setAnalysisCapture(AnalysisCapture* capture) { m_analysis = capture; }
    // Threads this decoder decodes a picture with (wavefront rows, loop
    // filter bands); 1 (the default) decodes on the calling thread only.
    void setThreadCount(int count);
    int threadCount() const;
    // With two threads or more: a picture's slice data may still be decoding
    // while the units that follow it are read and the next picture starts
    // (its rows wait for the reference rows they need). Records and log
    // lines come out in the order one thread gives. The owner then calls
    // finishPending before it reads a picture's samples or records (see
    // finishPending); off by default.
    void setFrameOverlap(bool on) { m_frameOverlap = on; }
    // Finishes the pictures still decoding (all of them, or up to the given
    // one when it is among them).
    void finishPending(const TComPic* upTo = nullptr);
    // Pictures that started while the previous one was still decoding.
    uint64_t overlappedPictures() const { return m_overlapped; }
    // Picture buffers a pool member made ahead of the pictures that took them.
    uint64_t buffersMadeAhead() const { return m_buffersMadeAhead; }

    // Problems found so far and the log sink; the owner locates each NAL unit
    // (report().enterNalUnit) before handing it over.
    DecodeReport& report() { return m_report; }
    const DecodeReport& report() const { return m_report; }
    // The units handed over from now on are the last: no buffer is made
    // ahead for a picture after them.
    void setInputEnding() { m_inputEnding = true; }
    // Nothing follows the units handed over so far: besides, buffers not yet
    // begun ahead of later pictures are not made.
    void endOfInput();
    // At the end of the stream: records that nothing could be decoded, and why.
    void finishStream();
    bool anyPictureDecoded() const { return m_anyPictureDecoded; }
    // Pictures with more luma samples than this are refused (besides the
    // decoder's own cap), e.g. to keep fuzzing fast.
    void setPictureSampleLimit(uint64_t samples) { m_pictureSampleLimit = samples; }

    bool firstSliceInPicture = true;
    bool firstSliceInSequence = true;
    bool noOutputOfPriorPicsPending = false;

    // For inspection and tests.
    PictureList& pictureList() { return m_pictures; }
    ParameterSetManager& parameterSets() { return m_parameterSets; }
    // Rows of the last VPS this decoder parsed (kept even when the VPS itself
    // was not stored); what the window's VPS table shows.
    const SyntaxRecord& vpsRecord() const { return m_vpsRecord; }
    TComPic* currentPicture() const { return m_currentPic; }
    // How exactly the slice segments decoded so far ended.
    const ParseVerdict& parseVerdict() const;
    // Forgets the current picture without touching the list (the list was
    // flushed by the owner).
    void dropCurrentPicture()
    {
        m_currentPic = nullptr;
        m_pictureOpen = false;
    }

private:
    bool xDecodeSlice(InputNALUnit& nal, int& skipCount);
    bool xIsRandomAccessSkipPicture(int& skipCount);
    // After an end of sequence or of bitstream.
    void xResetSequenceState();
    void xUpdatePreviousTid0Poc(const TComSlice& slice, uint32_t temporalId);
    void xParseParameterSet(InputNALUnit& nal);
    void xDiscardPrefixSei();

    // First slice segment of a picture (or a later one): parameter sets,
    // picture buffer, per-picture set-up.
    bool xActivateForSlice(uint32_t temporalId);
    void xParsePrefixSei(const TComSPS* sps, SEIMessages& target);
    void xSetFieldFlags(TComPic& pic, const SEIMessages& messages);
    bool xCreateSubstitutePicture(int32_t lostPoc);
    void xFatal(const char* message);
    // Parses (and reconstructs) the CTUs of the current slice segment.
    void xDecodeSliceData(InputNALUnit& nal);
    // Concealment and the filters, motion and flags of a decoded picture.
    void xCompletePicture(TComPic& pic, int slot, const TComPic* concealmentSource, bool keepOutputFlag);
    // Finishes the oldest pending picture (its slice data joined, and the
    // rest when it was finished in the meantime).
    void xRetireOldest();
    // Whether a pending picture is the picture or reads it (references,
    // collocated motion, concealment source).
    bool xPendingUses(const TComPic& pic) const;
    // Whether a pending picture reads the picture's collocated motion.
    bool xPendingReadsMotionOf(const TComPic& pic) const;
    // Compresses (or releases) the motion of finished pictures no pending
    // picture reads any more.
    void xCompressDeferredMotion();
    // Buffers made ahead: only while pictures overlap, by a pool member with
    // nothing else to do. The row filters' planes at the first picture of a
    // wavefront stream, and one picture buffer at a time while the list
    // still grows.
    bool xMakesAhead() const;
    void xMakeRowFilterPlanesAhead(const TComSPS& sps, const TComPPS& pps);
    void xMakeBufferAhead(const TComSPS& sps, const TComPPS& pps, uint32_t temporalId);
    // The buffer made ahead goes to the list (waited for when being made).
    void xTakeBufferAhead();
    // Both kinds of work ahead finished or dropped when not begun, before
    // the pool changes or goes and at the end of the input.
    void xJoinAhead();

    DecodeReport m_report;
    TComSliceAccess m_sliceAccess;
    ParameterSetManager m_parameterSets;
    PictureList m_pictures;
    TDecCavlc m_cavlc;
    SEIReader m_seiReader;
    TDecGop m_gop;
    // Slice data decoders, one per picture decoded at the same time.
    struct SliceSlot {
        TDecBinCABAC cabac;
        TDecSbac sbac;
        TDecEntropyFront entropyFront;
        TDecCu cuDecoder;
        TDecSlice sliceDecoder;
    };
    SliceSlot m_slots[TDecGop::kSlots];
    int m_slot = 0; // the current picture's
    mutable ParseVerdict m_verdictSum;

    // Pictures whose slice data runs on the pool, oldest first.
    struct Pending {
        TComPic* pic = nullptr;
        int slot = 0;
        DecodeRecord launchLocation; // where its records are located
        size_t launchMark = 0; // held report entries made before the launch
        bool finished = false; // finishPicture has passed it
        DecodeRecord finishLocation;
        size_t finishMark = 0;
        bool referenced = false; // its slice's mark then (later pictures change it)
        const TComPic* concealmentSource = nullptr; // as chosen then, if it is to conceal
    };
    std::deque<Pending> m_pending;
    // Finished pictures whose motion a pending picture was reading.
    std::vector<TComPic*> m_deferredMotion;
    const TComPic* m_sliceDataPic = nullptr; // whose slice data is being decoded
    bool m_frameOverlap = false;
    bool m_inputEnding = false;
    uint64_t m_overlapped = 0;

    std::unique_ptr<TComSlice> m_slicePilot;
    TComPic* m_currentPic = nullptr;
    // The current picture was activated and not finished yet: it is finished once.
    bool m_pictureOpen = false;
    uint32_t m_sliceIdx = 0;

    uint32_t m_associatedIrapType = NO_IRAP_TYPE;
    int32_t m_irapPoc = 0;
    int32_t m_randomAccessPoc = 2147483647;
    int32_t m_prevPoc = 2147483647;
    int32_t m_prevTid0Poc = 0;
    bool m_prevSliceSkipped = false;
    int32_t m_skippedPoc = 0;
    bool m_firstSliceInBitstream = true;
    int32_t m_noOutputPoc = -1;
    bool m_craNoRaslOutputFlag = false;
    bool m_skipWarningShown = false;
    bool m_fatalError = false;
    bool m_anyParameterSet = false;
    const TComSPS* m_levelWarnedSps = nullptr;
    uint64_t m_pictureSampleLimit = 0; // 0: the decoder's cap only
    bool m_anyPictureDecoded = false;

    std::unique_ptr<ThreadPool> m_pool;
    AnalysisCapture* m_analysis = nullptr;
    ThreadPool::JobHandle m_aheadJob;
    std::unique_ptr<TComPic> m_aheadPicture; // made by m_aheadJob
    uint64_t m_buffersMadeAhead = 0;
    ThreadPool::JobHandle m_planesJob;
    bool m_planesMade = false;
    // Set when the work ahead is no longer wanted.
    std::atomic<bool> m_stopAhead { false };

    SyntaxRecord m_vpsRecord;
    std::deque<std::unique_ptr<InputNALUnit>> m_prefixSeiQueue;
    SEIMessages m_pendingSei;
};
