#pragma once
// What the analysis views record of one picture while it decodes: the bits
// each coding unit took (prediction data and residual) with the CTU's own
// (SAO parameters, the end flag), and the decoding stages (the prediction
// and residual of every transform block, the picture before and after
// deblocking). Filled through null-guarded hooks in the slice data parse,
// the reconstruction and the loop filter driver; wavefront lanes write at
// once, each into its own CTUs and blocks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/TypeDef.h"

class TComDataCU;
class TComPic;
class TComPicYuv;
class TDecBinCABAC;

// Bits from the substream's start as the arithmetic decoder has taken them:
// bytes read less the look-ahead in its value register, plus the fraction
// the current interval stands for, log2(510 / range).
double cabacBitPosition(const TDecBinCABAC& engine);

struct CuBits {
    int x = 0, y = 0, size = 0; // luma samples
    double prediction = 0; // split flags before it, modes, motion, PCM samples
    double residual = 0; // the transform tree
    double total() const { return prediction + residual; }
};

struct CtuBits {
    bool parsed = false;
    uint32_t segmentStart = 0; // tile-scan address of its slice segment's first CTU
    bool firstOfSubstream = false;
    double start = 0; // the engine's initial read, on a substream's first CTU
    double sao = 0; // before its first coding unit
    double end = 0; // after its last (end_of_slice_segment_flag)
    std::vector<CuBits> cus;
    double total() const;

    // While the CTU is parsed: where the last coding unit ended and where
    // the current one's prediction data ended (negative: not yet).
    double mark = 0;
    double split = -1;
};

// Planes of one stage in the picture's geometry (components as present).
struct StagePlanes {
    int components = 0;
    int width[3] = {}, height[3] = {};
    std::vector<Pel> plane[3];

    void create(const TComPicYuv& like);
    void copyFrom(const TComPicYuv& source);
    bool empty() const { return components == 0; }
    Pel at(int comp, int x, int y) const { return plane[comp][size_t(y) * size_t(width[comp]) + size_t(x)]; }
};

class PictureAnalysis {
public:
    struct Options {
        bool bits = true;
        bool stages = false;
    };

    // Forgets what was recorded and sizes the records for the picture.
    void begin(const TComPic& picture, int poc, Options options);
    const TComPic* picture() const { return m_picture; }
    int poc() const { return m_poc; }
    const Options& options() const { return m_options; }

    // ---- hooks of the slice data parse (one lane per CTU) ---------------
    // Before the CTU's first coding unit (after its SAO parameters).
    void ctuDataStart(const TComDataCU& ctu, const TDecBinCABAC& engine);
    // Between a coding unit's prediction data and its transform tree.
    void predictionEnd(const TComDataCU& ctu, const TDecBinCABAC& engine);
    void cuEnd(const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, const TDecBinCABAC& engine);
    // After the CTU's end flag.
    void ctuEnd(const TComDataCU& ctu, const TDecBinCABAC& engine);

    // ---- hooks of the reconstruction and the loop filter driver ---------
    // A transform block about to get its residual: the prediction is in
    // the picture at (x, y) of component comp.
    void residualBlock(int comp, int x, int y, int size, const Pel* prediction, int predictionStride,
        const Pel* residual, int residualStride);
    void beforeDeblocking(const TComPic& picture);
    void afterDeblocking(const TComPic& picture);

    // ---- results --------------------------------------------------------
    // Per CTU, raster address.
    const std::vector<CtuBits>& ctus() const { return m_ctus; }
    double pictureBits() const;
    // The coding unit whose top-left sample is (x, y), or null.
    const CuBits* cuAt(int x, int y) const;

    // Empty until the picture reached the stage (or without stages).
    const StagePlanes& prediction() const { return m_prediction; }
    const StagePlanes& residual() const { return m_residual; }
    const StagePlanes& beforeDeblocking() const { return m_beforeDeblocking; }
    const StagePlanes& afterDeblocking() const { return m_afterDeblocking; }

private:
    const TComPic* m_picture = nullptr;
    int m_poc = 0;
    Options m_options;
    uint32_t m_ctuSize = 0;
    uint32_t m_widthInCtus = 0;
    std::vector<CtuBits> m_ctus;

    StagePlanes m_prediction;
    StagePlanes m_residual;
    std::vector<uint8_t> m_predicted[3]; // samples whose prediction a residual hook kept
    StagePlanes m_beforeDeblocking;
    StagePlanes m_afterDeblocking;
};
