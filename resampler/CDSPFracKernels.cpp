/*
 * Picks the stream kernel that an interpolator runs, given a tap count, a kind of arithmetic and,
 * for fractional streams, a coefficient type. The scalar and two-wide kernels are instantiated
 * here for each supported tap count and kept in a constant table; the wide x86 ones come from
 * their own accessors. A caller first finds a flavour the processor can run, then selects with it,
 * so the choice costs one indirect call per stream run and none per output.
 */
#include "resampler/CDSPFracKernels.h"

#include "resampler/CDSPFracKernelsX86.h"
#include "resampler/CDSPFracStepping.h"

#include <cassert>
#include <utility>

namespace ztv {
namespace {

// The two-wide whole-row filter loads four taps before its loop, so it could not go below four.
constexpr int minTapCount = 6;
constexpr int maxTapCount = 30;
constexpr int tapCountVariants = (maxTapCount - minTapCount) / 2 + 1;

// The filter is a template argument rather than a runtime pointer, so the compiler can inline it
// into the stepping loop.
template <double (*Filter)(const double*, const double*)>
void runWholeStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    stepWholeStream<Filter>(table, ring, cursor, output);
}

template <double (*Filter)(const double*, const double*, double)>
void runFracStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    stepFracStream<Filter>(table, ring, cursor, output);
}

struct CKernelTables
{
    CDSPFracStreamKernel wholeScalar[tapCountVariants];
    CDSPFracStreamKernel fracScalar[2][tapCountVariants]; // [0] double, [1] float coefficients
    CDSPFracStreamKernel whole[tapCountVariants];
    CDSPFracStreamKernel frac[2][tapCountVariants];
};

// Entry i serves 6 + 2i taps, so the 13 entries end at 30. The initialisers follow the member
// order of the struct; all entries share one pointer type, so a swapped pair would still compile.
constexpr CKernelTables kernelTables = []<std::size_t... Index>(std::index_sequence<Index...>) {
    return CKernelTables{{&runWholeStream<&applyWholeRowScalar<minTapCount + 2 * int(Index)>>...},
                         {{&runFracStream<&applyFracRowScalar<minTapCount + 2 * int(Index), double>>...},
                          {&runFracStream<&applyFracRowScalar<minTapCount + 2 * int(Index), float>>...}},
                         {&runWholeStream<&applyWholeRow<minTapCount + 2 * int(Index)>>...},
                         {{&runFracStream<&applyFracRow<minTapCount + 2 * int(Index), double>>...},
                          {&runFracStream<&applyFracRow<minTapCount + 2 * int(Index), float>>...}}};
}(std::make_index_sequence<tapCountVariants>());

bool isProcessorCapable(CDSPFracKernelFlavour flavour)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    // The AVX-512 kernels are compiled with AVX2 and FMA enabled too, so all three features are
    // required.
    static const bool hasAvx512 = hasAvx2Fma && __builtin_cpu_supports("avx512f");
    switch (flavour) {
    case CDSPFracKernelFlavour::avx2Fma:
        return hasAvx2Fma;
    case CDSPFracKernelFlavour::avx512:
        return hasAvx512;
    default:
        return true;
    }
#else
    // Elsewhere the wide accessors return null, so their flavours must be refused here.
    return flavour == CDSPFracKernelFlavour::scalar || flavour == CDSPFracKernelFlavour::twoWide;
#endif
}

int variantIndex(int tapCount)
{
    // For example, 24 taps give (24 - 6) / 2 = 9.
    assert(tapCount >= minTapCount && tapCount <= maxTapCount && tapCount % 2 == 0);
    return (tapCount - minTapCount) / 2;
}

} // namespace

bool isFracKernelFlavourSupported(CDSPFracKernelFlavour flavour)
{
    return isProcessorCapable(flavour);
}

CDSPFracKernelFlavour fastestFracKernelFlavour()
{
    // Ordered widest first, as the first supported flavour wins.
    for (const CDSPFracKernelFlavour flavour : {CDSPFracKernelFlavour::avx512, CDSPFracKernelFlavour::avx2Fma})
        if (isFracKernelFlavourSupported(flavour))
            return flavour;
    return CDSPFracKernelFlavour::twoWide;
}

CDSPFracStreamKernel selectWholeStreamKernel(int tapCount, CDSPFracKernelFlavour flavour)
{
    assert(isFracKernelFlavourSupported(flavour));
    // Computed before the switch, so the assertion on the tap count also covers the wide flavours,
    // whose own index function has none.
    const int index = variantIndex(tapCount);
    switch (flavour) {
    case CDSPFracKernelFlavour::scalar:
        return kernelTables.wholeScalar[index];
    case CDSPFracKernelFlavour::twoWide:
        return kernelTables.whole[index];
    case CDSPFracKernelFlavour::avx2Fma:
        return avx2FmaWholeStreamKernel(tapCount);
    case CDSPFracKernelFlavour::avx512:
        return avx512WholeStreamKernel(tapCount);
    }
    return nullptr;
}

CDSPFracStreamKernel selectFracStreamKernel(int tapCount, CDSPFracKernelFlavour flavour, bool hasFloatCoefficients)
{
    assert(isFracKernelFlavourSupported(flavour));
    const int index = variantIndex(tapCount);
    switch (flavour) {
    case CDSPFracKernelFlavour::scalar:
        // The flag converts to 0 or 1, matching the double and float halves of the table.
        return kernelTables.fracScalar[hasFloatCoefficients][index];
    case CDSPFracKernelFlavour::twoWide:
        return kernelTables.frac[hasFloatCoefficients][index];
    case CDSPFracKernelFlavour::avx2Fma:
        return avx2FmaFracStreamKernel(tapCount, hasFloatCoefficients);
    case CDSPFracKernelFlavour::avx512:
        return avx512FracStreamKernel(tapCount, hasFloatCoefficients);
    }
    return nullptr;
}

} // namespace ztv
