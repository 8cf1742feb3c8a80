#pragma once
// The coding units, prediction units and transform units of a decoded
// picture as flat rows: position and size in luma samples, modes, QP and
// motion, and the bits of CUs. Read from the CTU arrays of a picture decoded
// with syntax capture on (the display motion and the parsed prediction mode)
// and, for the bits, with an AnalysisCapture that recorded it. One CU row, then
// its PU rows, then its TU rows, CUs in CTU and z-scan order.

#include <cstdint>
#include <string>
#include <vector>

class TComPic;

enum class BlockKind { Cu, Pu, Tu };

struct BlockRow {
    BlockKind kind = BlockKind::Cu;
    int ctu = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int depth = 0; // coding depth for CUs and PUs, transform depth for TUs
    int predMode = 0; // 0 inter, 1 intra
    bool skip = false;
    bool transquantBypass = false;
    bool pcm = false; // PCM samples: no TU rows
    int partMode = 0; // PartMode 0..7
    int qp = 0;
    int intraLuma = -1; // intra PUs and TUs, and the CU's first
    int intraChroma = -1;
    int merge = -1; // inter PUs: 1 merged (or skipped), 0 coded motion
    int refIdx[2] = { -1, -1 }; // inter PUs; -1 for a list not used
    int mvHor[2] = {}, mvVer[2] = {}; // quarter samples
    int cbf[3] = { -1, -1, -1 }; // TUs: coded block flags of Y, Cb, Cr (-1 without chroma)
    // CUs of a picture whose bits were counted: prediction data and residual
    // (negative: not counted).
    double bitsPrediction = -1, bitsResidual = -1;
    bool hasBits() const { return bitsPrediction >= 0; }
    double bits() const { return bitsPrediction + bitsResidual; }
};

std::vector<BlockRow> listBlocks(const TComPic& picture);

// "CU", "PU", "TU"; "INTRA", "INTER", "SKIP"; "2Nx2N"...; "SKIP", "MERGE", "AMVP".
const char* blockKindName(BlockKind kind);
const char* predictionName(const BlockRow& row);
const char* interLabel(const BlockRow& row);

// The column names, in order.
const std::vector<std::string>& blockColumns();
// The fields of a row under those names; empty where a column does not apply.
std::vector<std::string> blockFields(const BlockRow& row);
// The table as CSV: the header, then one line per row.
std::string blocksCsv(const std::vector<BlockRow>& rows);
