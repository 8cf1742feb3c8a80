/*
 * Turns NAL units into decoded pictures: parameter sets are stored, SEI is queued or attached to
 * the current picture, and slice segments are parsed, checked for random access skipping, lost
 * first segments and missing references, and then have their slice data decoded. The first segment
 * of a picture may keep decoding on one of two slots while later units are read, so a queue of
 * pending pictures is kept. Each queued picture is retired oldest first, and its held report
 * records are replayed in decoding order around its completion. Spare picture buffers and row
 * filter planes can be made ahead on the thread pool. Motion compression of a picture is deferred
 * while a picture still decoding reads it as collocated.
 */
#include "dec/TDecTop.h"

#include <algorithm>
#include <new>
#include <string>

#include "common/TComMotionDerivation.h"
#include "dec/Concealment.h"
#include "dec/TDecReferencePictures.h"
#include "threading/ThreadPool.h"

namespace {

// Odd types up to 15 and all types 16..23 count as reference: type 1 does, type 0 does not.
bool isReferenceNalType(uint32_t type) { return (type <= 15 && (type & 1)) || (type >= 16 && type <= 23); }

// Types 10..15 and 22..31 are not handled as slices here; they reach the switch default and, being
// below 32, are reported as reserved VCL units.
bool isSliceNalType(uint32_t type) { return type <= 9 || (type >= 16 && type <= 21); }

} // namespace

// Each slot's CABAC engine, SBAC, entropy front, CU decoder and slice decoder are linked to each
// other by pointer, so a slot must stay where it is; every slice decoder also shares one report.
TDecTop::TDecTop()
    : m_pictures(&m_sliceAccess)
{
    for (SliceSlot& slot : m_slots) {
        slot.sbac.setEngine(&slot.cabac);
        slot.entropyFront.setSbac(&slot.sbac);
        slot.cuDecoder.setEntropyFront(&slot.entropyFront);
        slot.sliceDecoder.setDecoders(&slot.sbac, &slot.cuDecoder);
        slot.sliceDecoder.setReport(&m_report);
        // Lets a slice decoder retire every pending picture from inside its own work.
        slot.sliceDecoder.setFinishEarlier([this] { finishPending(); });
    }
    // A finished picture's buffer is taken over only once the pictures
    // still decoding are done with what they may conceal from it.
    m_pictures.setBeforeReuse([this](const TComPic& pic) {
        // Taking a buffer over drops it from the deferred motion list, so its motion is never
        // compressed afterwards; finishPending() with no argument retires every pending picture,
        // not just the one concealing from it.
        m_deferredMotion.erase(
            std::remove(m_deferredMotion.begin(), m_deferredMotion.end(), &pic), m_deferredMotion.end());
        for (const Pending& pending : m_pending)
            if (pending.finished && pending.concealmentSource == &pic) {
                finishPending();
                break;
            }
    });
    // A kept buffer (the list emptied at an IDR picture while the picture
    // before it decodes) that picture reads stays kept until it is finished.
    m_pictures.setInUse([this](const TComPic& pic) { return xPendingUses(pic); });
    m_gop.setReport(&m_report);
    m_parameterSets.setReport(&m_report);
    m_seiReader.setNoteSink(
        [this](const std::string& text) { m_report.log(LogChannel::Note, "%s", text.c_str()); });
}

TDecTop::~TDecTop() { destroy(); }

// Pending pictures and ahead jobs run on the current pool, so they are drained before it is
// replaced; a count of 1 or less removes the pool, and a pool of the same size is kept.
void TDecTop::setThreadCount(int count)
{
    finishPending();
    xJoinAhead();
    if (count <= 1)
        m_pool.reset();
    else if (!m_pool || m_pool->size() != count)
        m_pool.reset(new ThreadPool(count));
    for (SliceSlot& slot : m_slots)
        slot.sliceDecoder.setThreadPool(m_pool.get());
    m_gop.setThreadPool(m_pool.get());
}

// Sums the verdict of every slot into a member, so the returned reference changes at the next
// call.
const ParseVerdict& TDecTop::parseVerdict() const
{
    m_verdictSum = ParseVerdict();
    for (const SliceSlot& slot : m_slots)
        m_verdictSum += slot.sliceDecoder.verdict();
    return m_verdictSum;
}

// With no argument every pending picture is retired. Otherwise they are retired oldest first up to
// and including upTo: with A, B, C pending and upTo B, A and B go and C stays. An upTo that is not
// pending retires nothing.
void TDecTop::finishPending(const TComPic* upTo)
{
    if (upTo && std::none_of(m_pending.begin(), m_pending.end(), [upTo](const Pending& pending) {
            return pending.pic == upTo;
        }))
        return;
    while (!m_pending.empty()) {
        const bool last = m_pending.front().pic == upTo;
        xRetireOldest();
        if (last)
            break;
    }
}

void TDecTop::xRetireOldest()
{
    // Copied, because pop_front below destroys the queued entry.
    const Pending pending = m_pending.front();
    const DecodeRecord saved = m_report.location();
    // Records made while retiring go out at once instead of joining the held ones.
    m_report.setHeld(false);
    // Its records where one thread makes them: after its slice header, and
    // the finishing ones where finishPicture was called.
    m_report.setLocation(pending.launchLocation);
    m_slots[pending.slot].sliceDecoder.join();
    size_t released = 0;
    if (pending.finished) {
        // Records held before finishPicture was called belong before the completion records, so
        // they are released first.
        m_report.releaseHeld(pending.finishMark);
        released = pending.finishMark;
        m_report.setLocation(pending.finishLocation);
        // Finished as it stood then: its log line shows the mark it had.
        TComSlice* slice = pending.pic->currentSlice();
        // The mark the slice had when finishPicture ran is put back during completion and the
        // current one restored after, since marking may have changed it meanwhile.
        const bool referenced = slice && slice->referenced;
        if (slice)
            slice->referenced = pending.referenced;
        xCompletePicture(*pending.pic, pending.slot, pending.concealmentSource, true);
        if (slice)
            slice->referenced = referenced;
    }
    m_pending.pop_front();
    pending.pic->setInFlight(false);
    // Held counts are positions in the held records, so the earlier release is subtracted.
    // Example: finishMark 3 and a next launchMark of 7 release 3 and then 4, released becomes 7,
    // and that launchMark drops to 0.
    const size_t upTo = m_pending.empty() ? m_report.heldCount() : m_pending.front().launchMark - released;
    m_report.releaseHeld(upTo);
    released += upTo;
    for (Pending& later : m_pending) {
        later.launchMark -= released;
        if (later.finished)
            later.finishMark -= released;
    }
    // Records stay held only while some picture is still decoding.
    m_report.setHeld(!m_pending.empty());
    m_report.setLocation(saved);
    // Retiring may leave no reader of a deferred picture's motion.
    xCompressDeferredMotion();
}

void TDecTop::xCompressDeferredMotion()
{
    // The index only moves on when a picture is kept, because erase shifts the later ones down.
    for (size_t i = 0; i < m_deferredMotion.size();) {
        TComPic* pic = m_deferredMotion[i];
        if (xPendingReadsMotionOf(*pic)) {
            i++;
            continue;
        }
        pic->compressMotion();
        m_deferredMotion.erase(m_deferredMotion.begin() + ptrdiff_t(i));
    }
}

bool TDecTop::xPendingReadsMotionOf(const TComPic& pic) const
{
    // A picture counts as read when another picture has a non-intra slice with TMVP enabled whose
    // collocated picture is this one.
    auto reads = [&pic](const TComPic* reader) {
        if (!reader || reader == &pic)
            return false;
        for (uint32_t i = 0; i < reader->sliceCount(); i++) {
            const TComSlice* slice = reader->slice(i);
            if (slice && slice->enableTMVPFlag && !slice->isIntra() && collocatedPicture(*slice) == &pic)
                return true;
        }
        return false;
    };
    return reads(m_sliceDataPic)
        || std::any_of(
            m_pending.begin(), m_pending.end(), [&](const Pending& pending) { return reads(pending.pic); });
}

bool TDecTop::xMakesAhead() const
{
    // Ahead work needs frame overlap, input that is not ending, a pool of more than one thread, no
    // analysis and no syntax capture.
    return m_frameOverlap && !m_inputEnding && m_pool && m_pool->size() > 1 && !m_analysis
        && !m_pictures.syntaxCapture();
}

void TDecTop::xMakeRowFilterPlanesAhead(const TComSPS& sps, const TComPPS& pps)
{
    // Planes are made ahead at most once, and never for tiled pictures.
    if (m_planesMade || !xMakesAhead() || pps.tilesEnabledFlag)
        return;
    m_planesMade = true;
    // The first picture's slot makes its planes at once; the other slot's
    // are made while it decodes.
    const int slot = m_pending.empty() ? 1 : m_pending.back().slot;
    m_stopAhead.store(false);
    // The SPS is copied into the job, so it does not depend on the caller's object living on.
    m_planesJob = m_pool->submitChore([this, slot, sps = std::make_shared<TComSPS>(sps)] {
        try {
            // m_stopAhead lets xJoinAhead cut the job short.
            m_gop.prepareRowFilters(slot, *sps, &m_stopAhead);
        } catch (const std::bad_alloc&) {
            // The planes are then made when first needed.
        }
    });
}

void TDecTop::xMakeBufferAhead(const TComSPS& sps, const TComPPS& pps, uint32_t temporalId)
{
    // At most one buffer job runs at a time, and one is started only while the list expects more
    // buffers for this SPS and temporal layer.
    if (m_aheadJob || !xMakesAhead() || m_pictures.buffersToCome(sps, temporalId) == 0)
        return;
    auto sets = std::make_shared<std::pair<TComSPS, TComPPS>>(sps, pps);
    const bool capture = m_pictures.syntaxCapture();
    m_stopAhead.store(false);
    m_aheadJob = m_pool->submitChore([this, sets, capture] {
        // Memory that cannot be had now is asked for again by the picture
        // that needs the buffer.
        try {
            std::unique_ptr<TComPic> pic(new TComPic);
            if (!pic->create(sets->first, sets->second, &m_sliceAccess, capture, &m_pictures.unitStorage()))
                return;
            // The picture is kept only when touchPages returns true; otherwise it is freed when
            // pic goes out of scope.
            if (pic->reconstruction()->touchPages(&m_stopAhead))
                m_aheadPicture = std::move(pic);
        } catch (const std::bad_alloc&) {
        }
    });
}

void TDecTop::xTakeBufferAhead()
{
    if (!m_aheadJob)
        return;
    // Waits until the job has ended, so m_aheadPicture is not written while it is taken.
    m_pool->wait(m_aheadJob);
    m_aheadJob.reset();
    if (m_aheadPicture) {
        m_pictures.addSpare(std::move(m_aheadPicture));
        m_buffersMadeAhead++;
    }
}

void TDecTop::xJoinAhead()
{
    // Work not started is dropped and work under way cut short: nothing may
    // need it.
    m_stopAhead.store(true);
    // A job withdrawn before it started made nothing; otherwise xTakeBufferAhead waits for it and
    // keeps any picture it made.
    if (m_aheadJob && m_pool->withdraw(m_aheadJob))
        m_aheadJob.reset();
    xTakeBufferAhead();
    // The planes job is waited for unless it could be withdrawn.
    if (m_planesJob && !m_pool->withdraw(m_planesJob))
        m_pool->wait(m_planesJob);
    m_planesJob.reset();
}

void TDecTop::endOfInput()
{
    // From here xMakesAhead is false, so no new ahead work starts.
    m_inputEnding = true;
    if (m_pool)
        xJoinAhead();
}

bool TDecTop::xPendingUses(const TComPic& pic) const
{
    for (const Pending& pending : m_pending) {
        // A picture is in use when it is pending itself, is a pending picture's concealment
        // source, appears in any reference list of a pending slice, or is a pending slice's
        // collocated picture.
        if (pending.pic == &pic || pending.concealmentSource == &pic)
            return true;
        for (uint32_t i = 0; i < pending.pic->sliceCount(); i++) {
            const TComSlice* slice = pending.pic->slice(i);
            if (!slice)
                continue;
            for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
                for (int idx = 0; idx < slice->numRefIdx[list] && idx < MAX_REF_LIST_SIZE; idx++)
                    if (slice->refPicList[list][idx] == &pic)
                        return true;
            if (slice->enableTMVPFlag && !slice->isIntra() && collocatedPicture(*slice) == &pic)
                return true;
        }
    }
    return false;
}

int TDecTop::threadCount() const { return m_pool ? m_pool->size() : 1; }

void TDecTop::create()
{
    m_inputEnding = false;
    m_slicePilot.reset(new TComSlice);
    m_sliceIdx = 0;
}

void TDecTop::init() { m_gop.init(); }

void TDecTop::destroy()
{
    finishPending();
    xJoinAhead();
    m_prefixSeiQueue.clear();
    m_pendingSei.clear();
    m_slicePilot.reset();
}

// A buffer made ahead is added as a spare before the list is released, so the release covers it
// too.
void TDecTop::releasePictures()
{
    finishPending();
    xTakeBufferAhead();
    m_pictures.release();
    m_currentPic = nullptr;
    m_pictureOpen = false;
}

void TDecTop::xFatal(const char* message)
{
    m_report.log(LogChannel::Note, "%s", message);
    std::string text(message);
    // Trailing newlines are kept for the log line but stripped from the error text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    m_report.error(text);
    // From now on decodeNalUnit returns false for every unit without reading it.
    m_fatalError = true;
}

// Returns true only when xDecodeSlice meets the first segment of a new picture while one is open;
// that segment is then not decoded.
bool TDecTop::decodeNalUnit(InputNALUnit& nal, int& skipCount, int& /*lastDisplayedPoc*/)
{
    if (m_fatalError)
        return false;
    if (nal.layerId > 0) {
        m_report.log(LogChannel::Warning,
            "Warning: found NAL unit with nuh_layer_id equal to %d. Ignoring.\n", int(nal.layerId));
        return false;
    }
    if (nal.cabacZeroWords)
        m_report.log(
            LogChannel::Note, "\nDetected %d instances of cabac_zero_word\n", int(nal.cabacZeroWords));
    // Every parse below reads this unit's bitstream.
    m_cavlc.setBitstream(&nal.bitstream);

    const uint32_t type = nal.nalUnitType;
    if (isSliceNalType(type))
        return xDecodeSlice(nal, skipCount);

    switch (type) {
    case NAL_VPS:
    case NAL_SPS:
    case NAL_PPS:
        xParseParameterSet(nal);
        break;
    case NAL_AUD:
        m_cavlc.readFixedLength(3); // pic_type
        m_cavlc.readTrailingBits();
        m_report.log(LogChannel::Note, "Note: found NAL_UNIT_ACCESS_UNIT_DELIMITER\n");
        break;
    case NAL_EOS:
    case NAL_EOB: // the next picture starts a new bitstream, so a new sequence too
        xResetSequenceState();
        break;
    case NAL_FD: {
        // ff_byte payload up to the trailing bits.
        uint32_t count = 0;
        // Bytes are counted only while more than 8 bits remain, so the last byte, which holds the
        // trailing bits, is never counted: FF FF 80 gives 2.
        while (nal.bitstream.bitsLeft() > 8 && nal.bitstream.peekBits(8) == 0xFF) {
            nal.bitstream.readBits(8);
            count++;
        }
        m_report.log(LogChannel::Note, "Note: found NAL_UNIT_FILLER_DATA with %u bytes payload.\n", count);
        break;
    }
    case NAL_PREFIX_SEI:
        // Stored as a copy of the unit.
        m_prefixSeiQueue.push_back(std::make_unique<InputNALUnit>(nal));
        break;
    case NAL_SUFFIX_SEI:
        // Suffix SEI messages join the current picture's messages.
        if (m_currentPic) {
            SEIMessages messages;
            m_seiReader.parseSeiMessages(
                &nal.bitstream, messages, type, m_parameterSets.activeSequenceParameterSet(), nullptr);
            for (auto& message : messages)
                m_currentPic->seiMessages().push_back(std::move(message));
        } else {
            m_report.log(LogChannel::Note, "Note: received suffix SEI but no picture currently active.\n");
            m_report.warning("suffix SEI without a picture");
        }
        break;
    default:
        if (type < 32) {
            m_report.log(LogChannel::Note, "Note: found reserved VCL NAL unit.\n");
            // Queued prefix SEI belongs to this VCL unit, which is not decoded, so it is dropped.
            xDiscardPrefixSei();
        } else if (type <= 47) {
            m_report.log(LogChannel::Note, "Note: found reserved NAL unit.\n");
        } else {
            m_report.log(LogChannel::Note, "Note: found unspecified NAL unit.\n");
        }
        break;
    }
    return false;
}

void TDecTop::xResetSequenceState()
{
    m_associatedIrapType = NO_IRAP_TYPE;
    m_irapPoc = 0;
    // 2147483647 marks that no random access point has been seen; xIsRandomAccessSkipPicture tests
    // for it.
    m_randomAccessPoc = 2147483647;
    m_prevPoc = 2147483647;
    m_prevSliceSkipped = false;
    m_skippedPoc = 0;
}

void TDecTop::restart()
{
    finishPending();
    xResetSequenceState();
    m_prevTid0Poc = 0;
    m_craNoRaslOutputFlag = false;
    m_prefixSeiQueue.clear();
    m_pendingSei.clear();
    // Ahead work may start again after a seek.
    m_inputEnding = false; // a seek: more input follows
    firstSliceInPicture = true;
    firstSliceInSequence = true;
}

void TDecTop::xDiscardPrefixSei()
{
    while (!m_prefixSeiQueue.empty()) {
        m_report.log(LogChannel::Note, "Discarding Prefix SEI associated with unknown VCL NAL unit.\n");
        m_prefixSeiQueue.pop_front();
    }
}

void TDecTop::xParseParameterSet(InputNALUnit& nal)
{
    const std::vector<uint8_t>& bytes = nal.bitstream.payload();
    m_anyParameterSet = true;
    // Errors raised by a parameter set carry no POC.
    m_report.clearPoc();
    switch (nal.nalUnitType) {
    case NAL_VPS: {
        auto vps = std::make_unique<TComVPS>();
        const bool withinModel = m_cavlc.parseVideoParameterSet(vps.get());
        // The VPS record is kept even when the set itself is rejected.
        m_vpsRecord = vps->record;
        if (withinModel)
            m_parameterSets.storeVideoParameterSet(std::move(vps), bytes);
        else
            m_report.error("VPS " + std::to_string(vps->vpsId) + " has values out of range; ignored");
        break;
    }
    case NAL_SPS: {
        auto sps = std::make_unique<TComSPS>();
        if (m_cavlc.parseSequenceParameterSet(sps.get()))
            m_parameterSets.storeSequenceParameterSet(std::move(sps), bytes);
        else
            m_report.error("SPS " + std::to_string(sps->spsId) + " has values out of range; ignored");
        break;
    }
    default: {
        auto pps = std::make_unique<TComPPS>();
        if (m_cavlc.parsePictureParameterSet(pps.get()))
            m_parameterSets.storePictureParameterSet(std::move(pps), bytes);
        else
            m_report.error("PPS " + std::to_string(pps->ppsId) + " has values out of range; ignored");
        break;
    }
    }
}

void TDecTop::xUpdatePreviousTid0Poc(const TComSlice& slice, uint32_t temporalId)
{
    const uint32_t type = slice.nalUnitType;
    // Only temporal layer 0 reference pictures that are not RASL_R or RADL_R set the POC passed to
    // the slice header parser.
    if (temporalId == 0 && isReferenceNalType(type) && type != NAL_RASL_R && type != NAL_RADL_R)
        m_prevTid0Poc = slice.poc;
}

bool TDecTop::xIsRandomAccessSkipPicture(int& skipCount)
{
    // Example: a stream starting at a CRA with POC 16 sets m_randomAccessPoc to 16; a later RASL
    // with POC 12 is skipped, and a RADL with POC 14 is decoded.
    const TComSlice& slice = *m_slicePilot;
    const uint32_t type = slice.nalUnitType;
    if (skipCount > 0) {
        // A requested skip count is used up before any other test.
        skipCount--;
        return true;
    }
    if (m_randomAccessPoc == 2147483647) {
        if (type == NAL_CRA || slice.isBLA()) {
            m_randomAccessPoc = slice.poc;
        } else if (slice.isIDR()) {
            // After an IDR no RASL picture is below this value, so none is skipped by the test
            // below.
            m_randomAccessPoc = -2147483647;
        } else {
            // Pictures before the first random access point are skipped, and the warning is given
            // only once.
            if (!m_skipWarningShown) {
                m_report.log(LogChannel::Note,
                    "\nWarning: this is not a valid random access point and the data is discarded until "
                    "the first CRA picture");
                m_report.warning("pictures before the first random access point skipped");
                m_skipWarningShown = true;
            }
            return true;
        }
    } else if (slice.poc < m_randomAccessPoc && slice.isRASL()) {
        return true;
    }
    // RASL pictures that precede an associated BLA picture in POC are skipped as well.
    if (m_associatedIrapType >= NAL_BLA_W_LP && m_associatedIrapType <= NAL_BLA_N_LP && slice.poc < m_irapPoc
        && slice.isRASL()) {
        return true;
    }
    return false;
}

bool TDecTop::xDecodeSlice(InputNALUnit& nal, int& skipCount)
{
    // A later segment of a picture whose slice data still runs: the segment
    // before it ends first (its slice is copied below). A new picture's
    // first segment leaves it running.
    if (!firstSliceInPicture && !m_pending.empty() && nal.bitstream.bitsLeft() > 0
        && nal.bitstream.peekBits(1) == 0)
        finishPending();
    TComSlice& pilot = *m_slicePilot;
    pilot.initSlice();
    // A later segment starts from a copy of the previous slice's header, which a dependent segment
    // does not repeat.
    if (firstSliceInPicture)
        m_sliceIdx = 0;
    else if (m_currentPic && m_currentPic->slice(m_sliceIdx - 1))
        pilot.copySliceInfo(*m_currentPic->slice(m_sliceIdx - 1));
    pilot.sliceIndex = m_sliceIdx;
    pilot.nalUnitType = nal.nalUnitType;
    const uint32_t type = nal.nalUnitType;
    // Even types up to 8 are sub-layer non-reference pictures.
    pilot.temporalIdNonReference = type == 0 || type == 2 || type == 4 || type == 6 || type == 8;
    pilot.referenced = true;

    m_report.clearPoc();
    if (!m_cavlc.parseSliceSegmentHeader(&pilot, &m_parameterSets, m_prevTid0Poc)) {
        m_report.log(
            LogChannel::Warning, "Warning: slice segment refers to a missing parameter set; skipped.\n");
        const TComPPS* pps = m_parameterSets.findPictureParameterSet(pilot.ppsId);
        m_report.error(pps ? "slice refers to SPS " + std::to_string(pps->spsId) + ", never received"
                           : "slice refers to PPS " + std::to_string(pilot.ppsId) + ", never received");
        // A dependent segment that follows takes this POC (see below).
        m_prevSliceSkipped = true;
        m_skippedPoc = pilot.poc;
        return false;
    }

    if (pilot.dependentSliceSegmentFlag && m_prevSliceSkipped)
        pilot.poc = m_skippedPoc;
    xUpdatePreviousTid0Poc(pilot, nal.temporalId);
    pilot.irapPoc = m_irapPoc;
    pilot.associatedIrapType = m_associatedIrapType;

    // Output of prior pictures and NoRaslOutputFlag at IRAP pictures.
    if (type >= NAL_BLA_W_LP && type <= NAL_CRA) {
        // IDR and BLA always set it; a CRA sets it only when it starts a sequence.
        const bool noRaslOutputFlag = type != NAL_CRA || firstSliceInSequence;
        // The first slice of the bitstream, or a CRA that does not start a sequence, outputs prior
        // pictures; a CRA starting a later sequence does not.
        if (m_firstSliceInBitstream || !noRaslOutputFlag)
            pilot.noOutputOfPriorPicsFlag = false;
        else if (type == NAL_CRA)
            pilot.noOutputOfPriorPicsFlag = true;
        if (type == NAL_CRA)
            m_craNoRaslOutputFlag = noRaslOutputFlag;
    }
    if (pilot.isIRAP() && pilot.noOutputOfPriorPicsFlag) {
        // applyNoOutputOfPriorPics later clears output for every other picture in the list.
        m_noOutputPoc = pilot.poc;
        noOutputOfPriorPicsPending = true;
    } else {
        noOutputOfPriorPicsPending = false;
    }

    // RASL pictures of a CRA that started a sequence are not output.
    if (pilot.isRASL() && m_craNoRaslOutputFlag)
        pilot.picOutputFlag = false;
    if (type == NAL_CRA && m_craNoRaslOutputFlag && pilot.sps) {
        // The POC keeps only its LSBs: with bitsForPOC 8, maxLsb is 256 and POC 300 becomes 44;
        // the previous layer-0 POC is then taken again from the new value.
        const int32_t maxLsb = int32_t(1u << pilot.sps->bitsForPOC);
        pilot.poc &= maxLsb - 1;
        xUpdatePreviousTid0Poc(pilot, nal.temporalId);
    }

    m_report.setPoc(pilot.poc);
    if (xIsRandomAccessSkipPicture(skipCount)) {
        m_prevSliceSkipped = true;
        m_skippedPoc = pilot.poc;
        return false;
    }
    m_prevSliceSkipped = false;

    // An independent segment with a new POC and a nonzero address, outside the first picture of a
    // sequence, means the picture's first segment was lost.
    if (!pilot.dependentSliceSegmentFlag && pilot.poc != m_prevPoc && !firstSliceInSequence
        && pilot.sliceSegmentAddress != 0) {
        m_report.log(LogChannel::Note, "Warning, the first slice of a picture might have been lost!\n");
        m_report.error("the first slice segment of the picture is missing");
    }

    // A new picture starts while another is in progress.
    if (!pilot.dependentSliceSegmentFlag && pilot.sliceSegmentAddress == 0 && !firstSliceInPicture) {
        // Returns true and decodes nothing; m_prevPoc already holds the new POC.
        if (m_prevPoc >= m_randomAccessPoc) {
            m_prevPoc = pilot.poc;
            return true;
        }
        m_prevPoc = pilot.poc;
    }

    // Substitute pictures for lost references (at most one per entry of the set).
    for (int attempt = 0; attempt < MAX_NUM_REF_PICS; attempt++) {
        const int32_t lost
            = findMissingReferences(m_pictures, pilot, true, m_randomAccessPoc, false, &m_report);
        if (lost <= 0)
            break;
        finishPending();
        m_report.error("reference picture POC " + std::to_string(lost - 1) + " is missing");
        if (!xCreateSubstitutePicture(lost - 1))
            break;
    }

    if (!pilot.dependentSliceSegmentFlag)
        m_prevPoc = pilot.poc;

    // A later segment must belong to the picture's parameter sets and lie inside it.
    if (!firstSliceInPicture && m_currentPic) {
        const uint32_t ctus = m_currentPic->picSym().ctuCount();
        if (pilot.ppsId != m_currentPic->pps().ppsId || pilot.addresses.sliceSegmentStart >= ctus
            || pilot.addresses.sliceSegmentEnd > ctus || pilot.addresses.sliceStart >= ctus
            || pilot.addresses.sliceEnd > ctus) {
            m_report.error("slice segment does not fit its picture (PPS " + std::to_string(pilot.ppsId)
                + ", address " + std::to_string(pilot.addresses.sliceSegmentStart) + "); skipped");
            return false;
        }
    }

    if (!xActivateForSlice(nal.temporalId))
        return false;
    firstSliceInSequence = false;
    m_firstSliceInBitstream = false;
    m_anyPictureDecoded = true;

    TComSlice* slice = m_currentPic->slice(m_sliceIdx);
    if (!slice) {
        m_report.error(
            "slice segment " + std::to_string(m_sliceIdx) + " of the picture cannot be held; skipped");
        return false;
    }
    const TComPicSym& sym = m_currentPic->picSym();
    // Converted from raster to tile scan. A dependent segment keeps the slice start and end copied
    // from the previous segment, which were already converted.
    slice->addresses.sliceSegmentStart = sym.ctuRsToTs(slice->addresses.sliceSegmentStart);
    slice->addresses.sliceSegmentEnd = sym.ctuRsToTs(slice->addresses.sliceSegmentEnd);
    if (!slice->dependentSliceSegmentFlag) {
        slice->addresses.sliceStart = sym.ctuRsToTs(slice->addresses.sliceStart);
        slice->addresses.sliceEnd = sym.ctuRsToTs(slice->addresses.sliceEnd);
    }
    m_currentPic->setTemporalLayer(nal.temporalId);

    if (!slice->dependentSliceSegmentFlag) {
        noteIrapPoc(*slice, m_irapPoc, m_associatedIrapType);
        buildReferenceLists(m_pictures, *slice, true);
        // A picture still decoding that publishes no rows (a sub-layer
        // non-reference one) is finished before another predicts from it.
        bool waitForReference = false;
        for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
            for (int idx = 0; idx < slice->numRefIdx[list] && idx < MAX_REF_LIST_SIZE; idx++) {
                const TComPic* ref = slice->refPicList[list][idx];
                // A reference that is still decoding but publishes no rows cannot be waited on row
                // by row.
                waitForReference = waitForReference || (ref && ref->inFlight() && !ref->publishing());
            }
        if (waitForReference) {
            finishPending();
            // The lists are built again once the pending pictures are finished.
            buildReferenceLists(m_pictures, *slice, true);
        }
        // A B slice whose list 1 is empty gets a copy of list 0.
        if (slice->isInterB() && slice->numRefIdx[REF_PIC_LIST_1] == 0) {
            const int count = slice->numRefIdx[REF_PIC_LIST_0];
            slice->numRefIdx[REF_PIC_LIST_1] = count;
            for (int i = 0; i < MAX_REF_LIST_SIZE; i++) {
                slice->refPicList[REF_PIC_LIST_1][i] = slice->refPicList[REF_PIC_LIST_0][i];
                slice->isUsedAsLongTerm[REF_PIC_LIST_1][i] = slice->isUsedAsLongTerm[REF_PIC_LIST_0][i];
            }
        }
        storeReferencePocs(*slice);
        if (!slice->isIntra())
            slice->checkLDC = referencesPrecede(*slice);
    }

    m_currentPic->setCurrentSliceIdx(m_sliceIdx);

    // Slice data: the CTUs of the segment are parsed and reconstructed here.
    xDecodeSliceData(nal);

    firstSliceInPicture = false;
    m_sliceIdx++;
    return false;
}

void TDecTop::xDecodeSliceData(InputNALUnit& nal)
{
    // The first segment of a picture may run in the background while the
    // units after it are read; anything else waits for the pictures still
    // decoding.
    const bool background = m_frameOverlap && m_pool && m_sliceIdx == 0 && !m_currentPic->analysis()
        && !m_pictures.syntaxCapture();
    if (!background)
        finishPending();
    const TComPicSym& sym = m_currentPic->picSym();
    if (firstSliceInPicture) {
        // Slots alternate: slot 0 when nothing is pending, otherwise the slot the last pending
        // picture does not use; the CU decoder is sized for this picture's CTUs and chroma format.
        m_slot = m_pending.empty() ? 0 : 1 - m_pending.back().slot;
        m_slots[m_slot].cuDecoder.create(sym.totalDepth() + 1, sym.ctuWidth(), sym.ctuHeight(),
            ChromaFormat(m_currentPic->sps().chromaFormatIdc));
    }
    SliceSlot& slot = m_slots[m_slot];
    // Pictures finished from inside (see TDecSlice::setFinishEarlier) keep
    // the motion this one reads.
    m_sliceDataPic = m_currentPic;
    m_gop.decodeSliceSegmentData(nal.bitstream, *m_currentPic, slot.sliceDecoder, m_slot, background);
    m_sliceDataPic = nullptr;
    // The data was decoded here, so the slot's SBAC lets go of this unit's bitstream.
    if (!slot.sliceDecoder.running()) {
        slot.sbac.setBitstream(nullptr);
        return;
    }
    Pending pending;
    pending.pic = m_currentPic;
    pending.slot = m_slot;
    pending.launchLocation = m_report.location();
    // Records held from now on belong to this picture, after those of the pictures before it.
    pending.launchMark = m_report.heldCount();
    m_currentPic->setInFlight(true);
    if (!m_pending.empty())
        m_overlapped++;
    m_pending.push_back(pending);
    m_report.setHeld(true);
    // The picture before runs on while this one starts; it is finished now
    // (the caller's thread takes rows of either meanwhile).
    while (m_pending.size() > 1)
        xRetireOldest();
}

void TDecTop::xCompletePicture(TComPic& pic, int slot, const TComPic* source, bool keepOutputFlag)
{
    // Stale CTUs are reset before concealment, so every CTU left undecoded is filled from source
    // and counted, as in "3 of 510 CTUs not decoded".
    pic.picSym().resetStaleCtus();
    const uint32_t concealed = concealCtus(pic, m_slots[slot].sliceDecoder.ctusDecoded(), source);
    if (concealed) {
        const TComSlice* first = pic.slice(0);
        if (first)
            m_report.setPoc(first->poc);
        m_report.clearCtu();
        m_report.error(std::to_string(concealed) + " of " + std::to_string(pic.picSym().ctuCount())
            + " CTUs not decoded; concealed");
    }
    const bool neededForOutput = pic.isNeededForOutput();
    const bool motionRead = xPendingReadsMotionOf(pic);
    // Its motion stays uncompressed while a picture still decoding reads it as collocated.
    if (motionRead)
        m_deferredMotion.push_back(&pic);
    m_gop.completePicture(pic, slot, motionRead);
    // Completion may change the output flag; when retiring, the value set at finishPicture time is
    // restored.
    if (keepOutputFlag)
        pic.setNeededForOutput(neededForOutput);
}

void TDecTop::finishPicture(int& poc, PictureList*& list)
{
    // A stream that ends after a rejected first slice leaves the finished
    // picture current; its unit arrays may already be released.
    if (!m_currentPic || !m_pictureOpen)
        return;
    m_pictureOpen = false;
    // The picture is still decoding in the background: its state is only recorded now, and
    // xRetireOldest completes it later.
    if (!m_pending.empty() && m_pending.back().pic == m_currentPic && !m_pending.back().finished) {
        // Finished when it is done decoding; its records then come first.
        Pending& pending = m_pending.back();
        pending.finished = true;
        pending.finishLocation = m_report.location();
        pending.finishMark = m_report.heldCount();
        const TComSlice* current = m_currentPic->currentSlice();
        pending.referenced = current && current->referenced;
        pending.concealmentSource = concealmentSource(m_pictures, *m_currentPic);
        const TComSlice* first = m_currentPic->slice(0);
        // Set here and restored by xCompletePicture's keepOutputFlag when the picture is retired.
        m_currentPic->setNeededForOutput(first && first->picOutputFlag);
    } else {
        // Otherwise every pending picture is retired and this one is completed at once.
        finishPending();
        xCompletePicture(*m_currentPic, m_slot, concealmentSource(m_pictures, *m_currentPic), false);
        xCompressDeferredMotion();
    }
    m_pictures.sortByPoc();
    const TComSlice* last = m_currentPic->currentSlice();
    // The POC of the picture's last slice, or 0 when it has none.
    poc = last ? last->poc : 0;
    list = &m_pictures;
    // The next slice segment starts a new picture.
    firstSliceInPicture = true;
}

void TDecTop::applyNoOutputOfPriorPics(PictureList* list)
{
    if (!list || !noOutputOfPriorPicsPending)
        return;
    // Every picture except the IRAP picture with m_noOutputPoc stops being needed for output.
    for (const auto& pic : *list) {
        if (pic->poc() != m_noOutputPoc)
            pic->setNeededForOutput(false);
    }
}

void TDecTop::finishStream()
{
    // Reports only when no picture was decoded and no fatal error was raised; the message names
    // the first cause that applies.
    if (m_anyPictureDecoded || m_fatalError)
        return;
    m_report.clearPoc();
    if (!m_anyParameterSet)
        m_report.error("the stream holds no parameter sets: nothing can be decoded");
    else if (m_skipWarningShown)
        m_report.error("the stream holds no random access point (IRAP picture): nothing can be decoded");
    else
        m_report.error("no picture of the stream could be decoded");
}
