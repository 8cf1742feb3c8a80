// Setting a picture up for its slice segments, and substitute pictures for
// lost references.

#include <string>

#include "analysis/AnalysisCapture.h"
#include "dec/PictureLimits.h"
#include "dec/TDecReferencePictures.h"
#include "dec/TDecTop.h"

// Sets each slice segment up for decoding. For a picture's first segment it finds and activates
// the parameter sets, checks the picture against the decoder's limits, takes a picture buffer,
// marks references and copies the pilot slice into slice 0. A later segment gets a new slice
// object copied from the pilot. Prefix SEI units queued before a segment are parsed with the
// active SPS; all their messages go to a new picture, and only decoding unit info goes to a later
// segment. A lost reference is replaced by a substitute picture, filled from the closest picture
// when one has samples.
void TDecTop::xParsePrefixSei(const TComSPS* sps, SEIMessages& target)
{
    // Drains the queue oldest first, so the messages keep bitstream order; each unit is released
    // after parsing and the queue ends empty.
    while (!m_prefixSeiQueue.empty()) {
        std::unique_ptr<InputNALUnit> nal = std::move(m_prefixSeiQueue.front());
        m_prefixSeiQueue.pop_front();
        m_seiReader.parseSeiMessages(&nal->bitstream, target, nal->nalUnitType, sps, nullptr);
    }
}

void TDecTop::xSetFieldFlags(TComPic& pic, const SEIMessages& messages)
{
    bool field = false, topField = false;
    // Only the first picture timing message counts; with none, both flags are cleared and the
    // picture is treated as a frame.
    for (const auto& message : messages) {
        if (message->payloadType() != SEI::PICTURE_TIMING)
            continue;
        const uint32_t picStruct = static_cast<const SEIPictureTiming&>(*message).picStruct;
        // In pic_struct, 1, 9 and 11 are top fields and 2, 10 and 12 are bottom fields; any other
        // value, e.g. 0 for a frame, clears both flags.
        field = picStruct == 1 || picStruct == 2 || (picStruct >= 9 && picStruct <= 12);
        topField = picStruct == 1 || picStruct == 9 || picStruct == 11;
        break;
    }
    pic.setField(field);
    pic.setTopField(topField);
}

bool TDecTop::xActivateForSlice(uint32_t temporalId)
{
    TComSlice& pilot = *m_slicePilot;

    // A later segment reuses the picture's parameter sets; a set re-sent with other content since
    // the picture began cannot be applied mid-picture, so it is fatal.
    if (!firstSliceInPicture) {
        // A later slice segment of the current picture.
        if (!m_currentPic)
            return false;
        TComSlice* slice = m_currentPic->allocateNewSlice();
        if (!slice)
            return false;
        slice->copySliceInfo(pilot);
        slice->record = pilot.record;
        slice->sps = &m_currentPic->sps();
        slice->pps = &m_currentPic->pps();

        if (m_parameterSets.spsMap().isChanged(m_currentPic->sps().spsId)) {
            xFatal("Error - a new SPS has been decoded while processing a picture\n");
            return false;
        }
        if (m_parameterSets.ppsMap().isChanged(m_currentPic->pps().ppsId)) {
            xFatal("Error - a new PPS has been decoded while processing a picture\n");
            return false;
        }
        xParsePrefixSei(m_parameterSets.activeSequenceParameterSet(), m_pendingSei);
        // SEI arriving between segments of one picture keeps only its decoding unit info messages;
        // the clear below drops the rest.
        for (auto& message : m_pendingSei) {
            if (message->payloadType() == SEI::DECODING_UNIT_INFO)
                m_currentPic->seiMessages().push_back(std::move(message));
        }
        m_pendingSei.clear();
        return true;
    }

    TComPPS* pps = m_parameterSets.findPictureParameterSet(pilot.ppsId);
    TComSPS* sps = pps ? m_parameterSets.findSequenceParameterSet(pps->spsId) : nullptr;
    if (!pps || !sps)
        return false; // the header parse already refused such a slice
    if (!ppsFitsSps(*pps, *sps)) {
        m_report.log(LogChannel::Warning, "Warning: PPS %d does not fit SPS %d; slice skipped.\n", pps->ppsId,
            sps->spsId);
        m_report.error(
            "PPS " + std::to_string(pps->ppsId) + " does not fit SPS " + std::to_string(sps->spsId));
        return false;
    }
    // Clearing the changed marks here sets the baseline that later segments of this picture are
    // compared against by the isChanged tests above.
    m_parameterSets.ppsMap().clearChanged(pps->ppsId);
    m_parameterSets.spsMap().clearChanged(sps->spsId);

    // A failed activation is reported, but the picture is still set up with the sets found above.
    if (!m_parameterSets.activatePictureParameterSet(pilot.ppsId, pilot.isIRAP())) {
        m_report.log(LogChannel::Note, "Parameter set activation failed!");
        m_report.error("parameter set activation failed");
    }

    // Parsed after activation, so the prefix SEI is read with the SPS this picture uses.
    xParsePrefixSei(m_parameterSets.activeSequenceParameterSet(), m_pendingSei);

    if (sps->rangeExtension.extendedPrecisionProcessingFlag || sps->bitDepths[0] > 12
        || sps->bitDepths[1] > 12) {
        xFatal("High bit depth support must be enabled at compile-time in order to decode this bitstream\n");
        return false;
    }

    PictureLimitCheck limits = checkPictureLimits(*sps);
    // The caller's limit is applied only when checkPictureLimits has not already refused. The
    // product is taken in 64 bits; e.g. 1920x1080 is 2073600 luma samples, which a limit of
    // 2000000 refuses.
    if (limits.refusal.empty() && m_pictureSampleLimit
        && uint64_t(sps->picWidthInLumaSamples) * sps->picHeightInLumaSamples > m_pictureSampleLimit)
        limits.refusal = "picture size exceeds the limit set for this decoder";
    if (!limits.refusal.empty()) {
        m_report.error(limits.refusal);
        return false;
    }
    // The level warning is given once for each SPS object, not once per picture.
    if (!limits.warning.empty() && m_levelWarnedSps != sps) {
        m_report.warning(limits.warning);
        m_levelWarnedSps = sps;
    }
    // A buffer made ahead goes to the list before obtainBuffer runs, so it can be taken now; the
    // next one is begun only after this picture has its buffer.
    xTakeBufferAhead();
    xMakeRowFilterPlanesAhead(*sps, *pps);
    TComPic* pic = m_pictures.obtainBuffer(*sps, *pps, temporalId);
    if (!pic) {
        m_report.log(LogChannel::Warning,
            "Warning: picture size of SPS %d cannot be decoded; slice skipped.\n", sps->spsId);
        m_report.error("picture size of SPS " + std::to_string(sps->spsId) + " cannot be decoded");
        return false;
    }
    xMakeBufferAhead(*sps, *pps, temporalId);
    m_currentPic = pic;
    m_pictureOpen = true;
    pic->setConcealed(false);
    pic->setAnalysis(m_analysis ? m_analysis->beginPicture(*pic, pilot.poc) : nullptr);

    // The last argument is true only for a CRA picture decoded with NoRaslOutputFlag set.
    markReferencePictures(m_pictures, pilot, pilot.isCRA() && m_craNoRaslOutputFlag);

    // The pilot becomes the picture's slice 0; the picture's slice object
    // becomes the next pilot.
    TComSlice* slice = pic->slice(0);
    slice->copySliceInfo(pilot);
    slice->record = pilot.record;
    slice->sps = &pic->sps();
    slice->pps = &pic->pps();
    m_sliceIdx = 0;

    // Field flags are read from this picture's prefix SEI before the messages are moved into the
    // picture.
    xSetFieldFlags(*pic, m_pendingSei);
    for (auto& message : m_pendingSei)
        pic->seiMessages().push_back(std::move(message));
    m_pendingSei.clear();
    return true;
}

bool TDecTop::xCreateSubstitutePicture(int32_t lostPoc)
{
    m_report.log(LogChannel::Note, "\ninserting lost poc : %d\n", lostPoc);
    // The substitute takes the geometry of the slice that misses it.
    const TComSPS* sps = m_slicePilot->sps ? m_slicePilot->sps : m_parameterSets.firstSequenceParameterSet();
    const TComPPS* pps = m_slicePilot->pps ? m_slicePilot->pps : m_parameterSets.firstPictureParameterSet();
    if (!sps || !pps || !checkPictureLimits(*sps).refusal.empty())
        return false;
    TComPic* pic = m_pictures.obtainBuffer(*sps, *pps, 0);
    if (!pic)
        return false;

    // The picture closest to the lost POC is chosen, given the current POC as well; without one,
    // the substitute's samples stay as obtainBuffer left them.
    TComPic* source = findClosestPicture(m_pictures, lostPoc, m_slicePilot->poc);
    if (source && source != pic && source->reconstruction() && pic->reconstruction()) {
        m_report.log(
            LogChannel::Note, "copying picture %d to %d (%d)\n", source->poc(), lostPoc, m_slicePilot->poc);
        source->reconstruction()->copyTo(*pic->reconstruction());
    }

    pic->setCurrentSliceIdx(0);
    // Every CTU is initialised so that prediction and motion reads from the substitute find
    // defined data.
    for (uint32_t addr = 0; addr < pic->picSym().ctuCount(); addr++)
        pic->picSym().initCtu(*pic, addr);
    TComSlice* slice = pic->slice(0);
    slice->referenced = true;
    slice->poc = lostPoc;
    // The substitute counts as a reference and as the latest temporal-level-0 picture for later
    // POC derivation.
    m_prevTid0Poc = lostPoc;
    pic->setReconstructed(true);
    pic->setNeededForOutput(false); // a stand-in for references, not a picture of the stream
    // The maximum int means no random access POC is known yet; the substitute then takes that
    // role.
    if (m_randomAccessPoc == 2147483647)
        m_randomAccessPoc = lostPoc;
    return true;
}
