// SSE4.1 entries of the kernel tables (built with -msse4.1).

#include "dsp/DspContext.h"

#include "common/IntraPrediction.h"
#include "common/IntraTables.h"
#include "common/InverseTransform.h"
#include "common/LoopFilterTables.h"

#include <immintrin.h>

namespace {
struct V128;
using VMain = V128;
#include "dsp/SimdKernels.h"
} // namespace

void dspInitSse4(DspContext& dsp) { fillTable(dsp); }
