/*
 * Chroma format enums and per-component subsampling shifts. Luma, 4:4:4 and 4:0:0 use shift 0;
 * 4:2:2 chroma shifts x by 1; 4:2:0 chroma shifts both x and y.
 */
#pragma once
// Chroma sampling formats and the per-component subsampling shifts.

#include <cstdint>

enum ChromaFormat : int { CHROMA_400 = 0, CHROMA_420 = 1, CHROMA_422 = 2, CHROMA_444 = 3 };

enum ComponentID : int { COMPONENT_Y = 0, COMPONENT_Cb = 1, COMPONENT_Cr = 2, MAX_NUM_COMPONENT = 3 };

inline int componentShiftX(ChromaFormat format, int comp)
{
    return (comp == COMPONENT_Y || format == CHROMA_444 || format == CHROMA_400) ? 0 : 1;
}

inline int componentShiftY(ChromaFormat format, int comp)
{
    return (comp == COMPONENT_Y || format != CHROMA_420) ? 0 : 1;
}

inline int validComponentCount(ChromaFormat format) { return format == CHROMA_400 ? 1 : 3; }
