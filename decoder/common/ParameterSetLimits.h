#pragma once
// Fixed sizes of the parameter set data model. Parsing never writes past
// them: counts read from a stream are clamped to these bounds, and parameter
// sets that cannot be represented are reported as rejected by the parser.

#include <cstdint>

constexpr int MAX_TLAYER = 7; // temporal sub-layers
constexpr int MAX_SUB_LAYER_PTL = 6; // sub-layer profile/level slots
constexpr int MAX_NUM_REF_PICS = 16; // pictures in one reference picture set
constexpr uint32_t MAX_DPB_SIZE = 16; // pictures in the decoded picture buffer
constexpr int MAX_NUM_SHORT_TERM_RPS = 64; // num_short_term_ref_pic_sets
constexpr int MAX_NUM_LONG_TERM_REF_PICS_SPS = 33;
constexpr int MAX_VPS_LAYER_SETS = 1024;
constexpr int MAX_VPS_LAYER_IDS = 1; // layer id 0 only
constexpr int MAX_CPB_CNT = 32;
constexpr int MAX_CHROMA_QP_OFFSET_ENTRIES = 7; // entry 0 is the null entry
constexpr int MAX_BIT_DEPTH = 16;
constexpr int MAX_LOG2_CTB_SIZE = 6;
constexpr int MAX_LOG2_TB_SIZE = 5;
constexpr int MAX_LOG2_POC_LSB = 16;
constexpr uint32_t MAX_PICTURE_DIMENSION = 16888; // largest width or height any level allows

enum ChannelType : int { CHANNEL_TYPE_LUMA = 0, CHANNEL_TYPE_CHROMA = 1, MAX_NUM_CHANNEL_TYPE = 2 };

// SubWidthC and SubHeightC by chroma_format_idc (4:0:0, 4:2:0, 4:2:2, 4:4:4).
constexpr int kSubWidthC[4] = { 1, 2, 2, 1 };
constexpr int kSubHeightC[4] = { 1, 2, 1, 1 };
