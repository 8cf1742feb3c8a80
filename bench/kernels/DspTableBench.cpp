// The entries of the kernel tables at every level the machine has (C, SSE4.1,
// AVX2), on square blocks of 8 to 64 samples of 8-bit content:
// dsp/LEVEL/KERNEL/SIZE.

#include "common/InterTables.h"
#include "dsp/DspContext.h"

#include "RandomPlane.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
using bench::kStride;
using bench::randomPlane;
// Bit depth passed to the MC and SAO kernels; it matches the 0..255 range of the samples plane.
const int kBitDepth = 8;

// One call of a kernel on a size x size block.
using Kernel = std::function<void(const DspContext& dsp, int size)>;

// Planes shared by every entry. Inputs are read through at(), 8 rows and 8 columns into a 96x96
// plane, so a 64-sample block ends at column 71 and leaves margin for filter taps on each side.
// Outputs are written packed with stride size.
struct Buffers {
    std::vector<Pel> samples = randomPlane(0, 255);
    std::vector<Pel> steps = randomPlane(60, 70); // smooth: every SAO category occurs
    std::vector<Pel> inter0 = randomPlane(-8000, 8000);
    std::vector<Pel> inter1 = randomPlane(-8000, 8000);
    std::vector<Pel> residual = randomPlane(-40, 40);
    // Sized as a whole plane, so a packed output of any registered size fits: 64 * 64 = 4096 of
    // 9216 samples.
    std::vector<Pel> out = std::vector<Pel>(size_t(kStride) * kStride);
    std::vector<Pel> out2 = std::vector<Pel>(size_t(kStride) * kStride);
    const Pel* at(const std::vector<Pel>& p) const { return p.data() + 8 * kStride + 8; }
};
Buffers& buffers()
{
    // A function-local static is built on the first kernel call, after registration at static
    // initialisation has finished. All levels and kernels then share the same planes.
    static Buffers b;
    return b;
}

// Each call builds a fresh list of name and call pairs. The calls capture only plain values, so
// copies of them stay valid after the list is gone.
std::vector<std::pair<std::string, Kernel>> kernels()
{
    std::vector<std::pair<std::string, Kernel>> list;
    const char* kinds[] = { "copy", "h", "v", "hv" };
    // Covers both tap sets, put kinds 1 to 3 (h, v, hv) and both intermediate settings: 2 * 3 * 2
    // = 12 entries, named as in mc_put_chroma_v_intermediate.
    for (int taps : { MC_LUMA, MC_CHROMA })
        for (int kind = 1; kind < 4; kind++)
            for (int intermediate = 0; intermediate < 2; intermediate++)
                list.push_back({ std::string("mc_put_") + (taps == MC_LUMA ? "luma_" : "chroma_")
                        + kinds[kind] + (intermediate ? "_intermediate" : "_final"),
                    [=](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        // One fixed filter phase per tap set, used for both directions, so every
                        // kind filters with the same coefficients.
                        const int8_t* filter = taps == MC_LUMA ? g_lumaFilter[2] : g_chromaFilter[3];
                        dsp.mc.put[taps][kind][intermediate](b.out.data(), size, b.at(b.samples), kStride,
                            size, size, filter, filter, kBitDepth);
                    } });
    // Averages the two intermediate-range planes into an 8-bit block.
    list.push_back({ "mc_avg_bi", [](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        dsp.mc.avgBi(b.at(b.inter0), kStride, b.at(b.inter1), kStride, b.out.data(), size,
                            size, size, kBitDepth);
                    } });
    list.push_back({ "mc_weight_bi", [](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        // The weights are 45/32 and 21/32, since both use log2Denom 5; the second
                        // list also carries an offset of -3.
                        WeightParams wp0, wp1;
                        wp0.weight = 45;
                        wp0.log2Denom = wp1.log2Denom = 5;
                        wp1.weight = 21;
                        wp1.offset = -3;
                        dsp.mc.weightBi(b.at(b.inter0), kStride, b.at(b.inter1), kStride, b.out.data(), size,
                            size, size, wp0, wp1, kBitDepth);
                    } });
    // Reads out as one input and the residual plane as the other, and writes out2. The 255 is the
    // top of the 8-bit sample range.
    list.push_back({ "itx_add_residual", [](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        dsp.itx.addResidual(b.out.data(), size, b.at(b.residual), kStride, b.out2.data(),
                            size, size, size, 255);
                    } });
    list.push_back({ "sao_edge_135", [](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        // Indexed by edge category; category 0 gets no offset.
                        const int offsetVal[5] = { 0, 3, 1, -1, -3 };
                        SaoNeighbours all;
                        // All neighbours are marked available, so no border row or column of the
                        // block is left unfiltered.
                        all.left = all.right = all.above = all.below = true;
                        all.aboveLeft = all.aboveRight = all.belowLeft = all.belowRight = true;
                        dsp.sao.edge(b.at(b.steps), kStride, b.out.data(), size, size, size, 2, offsetVal,
                            kBitDepth, all, nullptr, 0);
                    } });
    list.push_back({ "sao_band", [](const DspContext& dsp, int size) {
                        Buffers& b = buffers();
                        // Only bands 7 to 10 carry offsets; samples in any other band get 0 added.
                        int bandOffset[kSaoBands] = {};
                        bandOffset[7] = 2;
                        bandOffset[8] = 1;
                        bandOffset[9] = -1;
                        bandOffset[10] = -2;
                        dsp.sao.band(b.at(b.samples), kStride, b.out.data(), size, size, size, bandOffset,
                            kBitDepth, nullptr, 0);
                    } });
    return list;
}

int registerAll()
{
    // Static because the registered lambdas keep pointers into it after registerAll returns. It is
    // filled completely before any pointer is taken.
    static std::vector<DspContext> tables;
    tables.reserve(3);
    // One table per level from 0 up to the machine's level, each initialised for exactly that
    // level.
    for (int level = 0; level <= int(dspMachineLevel()); level++) {
        tables.emplace_back();
        dspInit(tables.back(), DspLevel(level));
    }
    for (const DspContext& dsp : tables)
        for (const auto& [name, kernel] : kernels()) {
            const DspContext* table = &dsp;
            // Copies the call so each registered lambda owns its own kernel.
            const Kernel call = kernel;
            benchmark::RegisterBenchmark((std::string("dsp/") + dspLevelName(dsp.level) + "/" + name).c_str(),
                [table, call](benchmark::State& state) {
                    const int size = int(state.range(0));
                    for (auto _ : state) {
                        call(*table, size);
                        // Keeps the compiler from dropping the kernel's writes as unused.
                        benchmark::DoNotOptimize(buffers().out.data());
                    }
                })
                ->RangeMultiplier(2)
                ->Range(8, 64);
        }
    return 0;
}
// Registration happens while this file's statics are initialised, before the benchmark runner
// starts.
const int kRegistered = registerAll();
} // namespace
