// Processor level detection, the ZENTRAVE_CPU cap and table initialisation.

#include "dsp/DspContext.h"

#include <cstdlib>
#include <cstring>

namespace {
// The top level needs both AVX2 and FMA. Only x86 builds probe the processor; all other builds get
// C.
DspLevel detectMachineLevel()
{
#if defined(ZENTRAVE_DSP_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return DspLevel::Avx2;
    if (__builtin_cpu_supports("sse4.1"))
        return DspLevel::Sse4;
#endif
    return DspLevel::C;
}

DspLevel detectCappedLevel()
{
    const DspLevel machine = dspMachineLevel();
    const char* cap = std::getenv("ZENTRAVE_CPU");
    DspLevel wanted = machine;
    if (cap && std::strcmp(cap, "c") == 0)
        wanted = DspLevel::C;
    else if (cap && std::strcmp(cap, "sse4") == 0)
        wanted = DspLevel::Sse4;
    else if (cap && std::strcmp(cap, "avx2") == 0)
        wanted = DspLevel::Avx2;
    // The cap can only lower the level, relying on the enum order C < Sse4 < Avx2; e.g.
    // ZENTRAVE_CPU=avx2 on an SSE4.1-only machine still gives Sse4.
    return int(wanted) < int(machine) ? wanted : machine;
}
} // namespace

const char* dspLevelName(DspLevel level)
{
    switch (level) {
    case DspLevel::Sse4:
        return "sse4";
    case DspLevel::Avx2:
        return "avx2";
    default:
        return "c";
    }
}

DspLevel dspMachineLevel()
{
    // A function-local static is initialised once, thread-safely, so detection and the environment
    // read run only on the first call.
    static const DspLevel level = detectMachineLevel();
    return level;
}

DspLevel dspCpuLevel()
{
    static const DspLevel level = detectCappedLevel();
    return level;
}

void dspInit(DspContext& dsp, DspLevel level)
{
    // A request above the machine is lowered, never raised; the SIMD initialisers then overwrite
    // the C entries level by level.
    if (int(level) > int(dspMachineLevel()))
        level = dspMachineLevel();
    dspInitC(dsp);
#if defined(ZENTRAVE_DSP_X86)
    if (int(level) >= int(DspLevel::Sse4))
        dspInitSse4(dsp);
    if (int(level) >= int(DspLevel::Avx2))
        dspInitAvx2(dsp);
#endif
    dsp.level = level;
}

const DspContext& dspDefault()
{
    static const DspContext table = [] {
        DspContext dsp;
        dspInit(dsp, dspCpuLevel());
        return dsp;
    }();
    return table;
}
