/*
 * Scans a stream one unit at a time. UnitSource cuts the Annex B byte stream into units with their
 * file offsets. StreamScanner::addUnit parses each unit into a NalInfo and, for slices, grows the
 * current PictureInfo. xAddSei collects SEI into a pending timing record that is attached to the
 * next picture that starts. finish, called after the last unit, assigns output indices. Pictures,
 * timing and sequence counters are shared state, so units must be fed in file order.
 */
#include "streaminfo/StreamScan.h"

#include <algorithm>
#include <fstream>

#include "dec/AnnexBReader.h"

char PictureInfo::mainSliceType() const
{
    // B outranks P, and P outranks I. Any B slice makes the picture 'B'.
    if (sliceTypes.find('B') != std::string::npos)
        return 'B';
    if (sliceTypes.find('P') != std::string::npos)
        return 'P';
    return 'I';
}

// Pictures are listed in decoding order with non-decreasing sequence numbers. That order lets the
// search stop at the first picture of a later sequence.
int pictureIndexOf(const std::vector<PictureInfo>& pictures, uint32_t sequence, int32_t poc)
{
    for (const PictureInfo& p : pictures) {
        if (p.sequence == sequence && p.poc == poc)
            return int(p.decodeIndex);
        if (p.sequence > sequence)
            break;
    }
    return -1;
}

namespace {

char sliceLetter(SliceType type) { return type == B_SLICE ? 'B' : type == P_SLICE ? 'P' : 'I'; }

void addUnique(std::vector<int32_t>& list, int32_t value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

const std::vector<CpbRemovalDelays>& hrdDelays(const SEIBufferingPeriod& period)
{
    // NAL HRD delays are preferred, and VCL delays are used when the NAL list is empty.
    return period.nalDelays.empty() ? period.vclDelays : period.nalDelays;
}

} // namespace

void StreamScanner::addUnit(uint64_t offset, const std::vector<uint8_t>& bytes)
{
    NalInfo info;
    info.index = uint32_t(m_nals.size());
    info.offset = offset;
    info.size = uint32_t(bytes.size());

    InputNALUnit nal;
    nal.bitstream.payload() = bytes;
    parseNalUnit(nal);
    info.type = nal.nalUnitType;
    info.layer = nal.layerId;
    info.temporalId = nal.temporalId;

    // An end-of-sequence unit makes a following CRA start a new coded video sequence.
    if (nal.nalUnitType == NAL_EOS)
        m_endOfSequence = true;
    UnitSyntax syntax = m_reader.read(nal);
    xAddSei(syntax);
    info.isSlice = syntax.isSlice;
    if (syntax.isSlice && syntax.withinModel) {
        info.sliceParsed = true;
        info.slice = syntax.slice;
        const SliceFields& s = syntax.slice;
        // A new picture starts at a first slice segment, or at any slice when none exists yet.
        if (s.firstSliceSegmentInPic || m_pictures.empty()) {
            PictureInfo picture;
            picture.decodeIndex = uint32_t(m_pictures.size());
            picture.poc = s.poc;
            picture.nalType = nal.nalUnitType;
            picture.temporalId = nal.temporalId;
            picture.firstNal = info.index;
            const bool startsSequence
                = isIdrOrBla(nal.nalUnitType) || (nal.nalUnitType == NAL_CRA && m_endOfSequence);
            // The counter is bumped only once a picture already exists, so the first picture is
            // always sequence 0. m_endOfSequence starts as true, so a leading CRA also counts as
            // starting a sequence.
            if (startsSequence && !m_pictures.empty())
                m_sequence++;
            m_endOfSequence = false;
            picture.sequence = m_sequence;
            m_pictures.push_back(picture);
            // Timing is pushed together with each picture, which keeps m_timing index-aligned with
            // m_pictures. SEI seen since the previous picture belongs to this one.
            m_timing.push_back(m_pending);
            m_pending = PictureTiming();
        }
        PictureInfo& picture = m_pictures.back();
        picture.sliceTypes += sliceLetter(s.sliceType);
        // Each slice overwrites the lists, so they end up as those of the picture's last slice
        // segment.
        picture.refs[0] = s.refs[0];
        picture.refs[1] = s.refs[1];
        for (int list = 0; list < 2; list++) {
            for (int32_t poc : s.refs[list])
                addUnique(picture.usedPocs, poc);
        }
        for (int32_t poc : s.rpsPocs)
            addUnique(picture.rpsOnlyPocs, poc);
        // POCs that any slice references are removed from the set-only list. A POC first seen only
        // in the set and later referenced by another slice moves out here.
        picture.rpsOnlyPocs.erase(std::remove_if(picture.rpsOnlyPocs.begin(), picture.rpsOnlyPocs.end(),
                                      [&](int32_t poc) {
                                          return std::find(
                                                     picture.usedPocs.begin(), picture.usedPocs.end(), poc)
                                              != picture.usedPocs.end();
                                      }),
            picture.rpsOnlyPocs.end());
    }
    // Bytes are added for every VCL slice unit, including ones whose header was not parsed within
    // the model. Those bytes go to the most recent picture.
    if (isVclNalUnitType(info.type) && !m_pictures.empty() && info.isSlice) {
        m_pictures.back().bytes += info.size;
        info.picture = int32_t(m_pictures.size() - 1);
    }
    m_nals.push_back(std::move(info));
}

void StreamScanner::xAddSei(const UnitSyntax& syntax)
{
    // Only the first message carrying at least two light levels is kept.
    if (m_contentLightLevels.empty() && syntax.contentLightLevels.size() >= 2)
        m_contentLightLevels.assign(syntax.contentLightLevels.begin(), syntax.contentLightLevels.begin() + 2);
    for (const SeiEntry& entry : syntax.sei) {
        if (std::find(m_seiTypes.begin(), m_seiTypes.end(), entry.payloadType) == m_seiTypes.end())
            m_seiTypes.push_back(entry.payloadType);
        // A message without a parsed body is counted in the types only.
        if (!entry.message)
            continue;
        if (const auto* period = dynamic_cast<const SEIBufferingPeriod*>(entry.message.get())) {
            m_pending.bufferingPeriod = true;
            m_pending.concatenation = period->concatenationFlag;
            const std::vector<CpbRemovalDelays>& delays = hrdDelays(*period);
            if (!delays.empty()) {
                m_pending.initialCpbRemovalDelay = delays[0].initialCpbRemovalDelay;
                m_pending.initialCpbRemovalOffset = delays[0].initialCpbRemovalOffset;
            }
        } else if (const auto* timing = dynamic_cast<const SEIPictureTiming*>(entry.message.get())) {
            m_pending.pictureTiming = true;
            m_pending.auCpbRemovalDelay = timing->auCpbRemovalDelay;
        } else if (entry.payloadType == SEI::MASTERING_DISPLAY_COLOUR_VOLUME) {
            // Mastering display messages are stored by shared pointer, up to 16 of them.
            if (m_hdrMessages.size() < 16)
                m_hdrMessages.push_back(entry.message);
        }
    }
}

void StreamScanner::finish()
{
    std::vector<uint32_t> order(m_pictures.size());
    for (uint32_t i = 0; i < order.size(); i++)
        order[i] = i;
    // Sorting by sequence, then POC, gives output order. The stable sort keeps equal keys in
    // decoding order, and calling finish again recomputes every index.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const PictureInfo& pa = m_pictures[a];
        const PictureInfo& pb = m_pictures[b];
        return pa.sequence != pb.sequence ? pa.sequence < pb.sequence : pa.poc < pb.poc;
    });
    for (uint32_t i = 0; i < order.size(); i++)
        m_pictures[order[i]].outputIndex = int32_t(i);
}

struct UnitSource::Reader {
    explicit Reader(std::istream& stream)
        : reader(stream)
    {
    }
    AnnexBReader reader;
    uint64_t consumed = 0;
};

UnitSource::UnitSource(std::istream& stream)
    : m_stream(stream)
    , m_reader(std::make_unique<Reader>(stream))
{
}

UnitSource::~UnitSource() = default;

bool UnitSource::next(uint64_t& offset, std::vector<uint8_t>& bytes)
{
    while (!m_ended) {
        bytes.clear();
        ByteStreamStats stats;
        m_ended = m_reader->reader.nextNalUnit(bytes, stats);
        // The unit's offset skips the zero and start code bytes before its payload. consumed then
        // advances past the payload and the trailing zeros. For example, consumed 100 with 4
        // prefix bytes, a 20-byte payload and 2 trailing zeros gives offset 104 and consumed 126.
        offset = m_reader->consumed + stats.leadingZeroBytes + stats.zeroBytes + stats.startCodeBytes;
        m_reader->consumed = offset + stats.payloadBytes + stats.trailingZeroBytes;
        // A unit read on the call that reports the end is still returned. Empty units are skipped,
        // and the loop continues until data arrives or the stream ends.
        if (!bytes.empty())
            return true;
    }
    return false;
}

void scanStream(std::istream& stream, StreamScanner& scanner)
{
    UnitSource source(stream);
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    while (source.next(offset, bytes))
        scanner.addUnit(offset, bytes);
    // finish runs once every unit has been added, so output indices cover all pictures.
    scanner.finish();
}

bool scanFile(const std::string& path, StreamScanner& scanner)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    scanStream(stream, scanner);
    return true;
}
