#pragma once

// The body of the wide stream kernels, written once over a vector type and compiled once per
// flavour: a flavour's .cpp file includes it inside its target region after defining CWideOps
// (the vector of width doubles and its operations, loads of floats widened to it among them), so
// every function here takes that target. The fractional filters take the bank's coefficient
// type (float or double) as a parameter.
// Everything is in an anonymous namespace, so the flavours' copies never meet at link time.
// Each output is one row applied with fused multiply-adds; a tap count that is not a multiple
// of the width ends in a partial vector whose missing lanes are zero.

#include "resampler/CDSPFracStepping.h"

#include <utility>

namespace ztv {
namespace {

constexpr int minWideTapCount = 6;
constexpr int wideTapCountVariants = 13; // 6 to 30, even

// One whole-ratio row in registers: the products and sums of applyWholeRowWide, in its order.
template <int TapCount>
struct CWholeRowWide
{
    using V = CWideOps::V;
    static constexpr int width = CWideOps::width;
    static constexpr int fullCount = TapCount / width;
    static constexpr int restCount = TapCount % width;
    static constexpr int vectorCount = fullCount + (restCount != 0 ? 1 : 0);

    __attribute__((always_inline)) explicit CWholeRowWide(const double* row)
    {
#pragma GCC unroll 8
        for (int q = 0; q < fullCount; ++q)
            taps[q] = CWideOps::load(row + q * width);
        if constexpr (restCount != 0)
            taps[fullCount] = CWideOps::template loadFirst<restCount>(row + fullCount * width);
    }

    __attribute__((always_inline)) double apply(const double* samples) const
    {
        // Two accumulators halve the chain of dependent additions.
        V sum0 = CWideOps::zero();
        V sum1 = CWideOps::zero();
#pragma GCC unroll 8
        for (int q = 0; q < fullCount; ++q) {
            V& sum = q % 2 == 0 ? sum0 : sum1;
            sum = CWideOps::fmadd(taps[q], CWideOps::load(samples + q * width), sum);
        }
        if constexpr (restCount != 0) {
            V& sum = fullCount % 2 == 0 ? sum0 : sum1;
            sum = CWideOps::fmadd(taps[fullCount], CWideOps::template loadFirst<restCount>(samples + fullCount * width), sum);
        }
        return CWideOps::sumLanes(CWideOps::add(sum0, sum1));
    }

    V taps[vectorCount];
};

template <int TapCount>
inline double applyWholeRowWide(const double* row, const double* samples)
{
    return CWholeRowWide<TapCount>(row).apply(samples);
}

inline CWideOps::V loadCoefficients(const double* source)
{
    return CWideOps::load(source);
}

inline CWideOps::V loadCoefficients(const float* source)
{
    return CWideOps::loadFloats(source);
}

template <int Count>
inline CWideOps::V loadFirstCoefficients(const double* source)
{
    return CWideOps::template loadFirst<Count>(source);
}

template <int Count>
inline CWideOps::V loadFirstCoefficients(const float* source)
{
    return CWideOps::template loadFirstFloats<Count>(source);
}

// The lanes of one output's sum, before they are added together.
template <int TapCount, typename Coefficient>
__attribute__((always_inline)) inline CWideOps::V accumulateFracRowWide(const double* row, const double* samples, double u)
{
    using V = CWideOps::V;
    constexpr int width = CWideOps::width;
    constexpr int fullCount = TapCount / width;
    constexpr int restCount = TapCount % width;
    const Coefficient* first = fracRowFirstOrder<Coefficient>(row, TapCount);
    const Coefficient* second = first + TapCount;
    const V offset = CWideOps::splat(u);
    const auto filterAt = [&](V value, V firstOrder, V secondOrder) {
        return CWideOps::fmadd(CWideOps::fmadd(secondOrder, offset, firstOrder), offset, value);
    };
    V sum0 = CWideOps::zero();
    V sum1 = CWideOps::zero();
#pragma GCC unroll 8
    for (int q = 0; q < fullCount; ++q) {
        const int j = q * width;
        const V filter =
            filterAt(CWideOps::load(row + j), loadCoefficients(first + j), loadCoefficients(second + j));
        V& sum = q % 2 == 0 ? sum0 : sum1;
        sum = CWideOps::fmadd(CWideOps::load(samples + j), filter, sum);
    }
    if constexpr (restCount != 0) {
        constexpr int j = fullCount * width;
        const V filter = filterAt(CWideOps::template loadFirst<restCount>(row + j),
                                  loadFirstCoefficients<restCount>(first + j),
                                  loadFirstCoefficients<restCount>(second + j));
        V& sum = fullCount % 2 == 0 ? sum0 : sum1;
        sum = CWideOps::fmadd(CWideOps::template loadFirst<restCount>(samples + j), filter, sum);
    }
    return CWideOps::add(sum0, sum1);
}

template <int TapCount, typename Coefficient>
inline double applyFracRowWide(const double* row, const double* samples, double u)
{
    return CWideOps::sumLanes(accumulateFracRowWide<TapCount, Coefficient>(row, samples, u));
}

// How many outputs ahead a group asks for the bank row it will need. In a conversion the other
// stages' transforms run between the interpolator's calls and push the bank (a third of a
// megabyte, read a random row per output) out of the second-level cache, so without the request
// each output waits for its row from further out. Measured in conversions to 48000.5 and 32000.5 Hz:
// 4 outran 0, 2 and 6 (about a sixth less interpolator time than 0); with the stage alone, whose
// bank stays in the second-level cache, the requests neither win nor lose much.
constexpr int fracRowPrefetchDistance = 4;
// A group ends at most at the run's capacity, and the run keeps a batch of slots past it.
static_assert(fracRowPrefetchDistance <= placeBatch);

// fracFilterGroupLength consecutive outputs of a run: the lanes of four outputs are folded
// together, four outputs per shuffle, in the order sumLanes adds one output's lanes, so an output
// has the same bits whichever of the two forms computes it (and so wherever the calls cut the
// stream). Every four is summed before any is folded: the folds wait on the sums' long chains,
// and issued after all of them they hold back nothing that could run meanwhile. Reads the row
// starts of fracRowPrefetchDistance outputs past the group (the run keeps them defined).
template <int TapCount, typename Coefficient>
inline void applyFracRowsWide(const double* table, const double* ring, const int* rowStarts, const int* windowStarts,
                              const double* offsets, double* output)
{
    static_assert(fracFilterGroupLength == 12);
    constexpr int cacheLineBytes = 64;
    constexpr int rowBytes = TapCount * int(sizeof(double) + 2 * sizeof(Coefficient));
    const auto at = [&](int i) __attribute__((always_inline)) {
        // Every line of the row; a row whose length is not a whole number of lines may end in one more.
        const char* ahead = reinterpret_cast<const char*>(table + rowStarts[i + fracRowPrefetchDistance]);
#pragma GCC unroll 8
        for (int offset = 0; offset < rowBytes; offset += cacheLineBytes)
            __builtin_prefetch(ahead + offset);
        if constexpr (rowBytes % cacheLineBytes != 0)
            __builtin_prefetch(ahead + rowBytes - 1);
        return accumulateFracRowWide<TapCount, Coefficient>(table + rowStarts[i], ring + windowStarts[i], offsets[i]);
    };
    const CWideOps::V a0 = at(0), a1 = at(1), a2 = at(2), a3 = at(3);
    const CWideOps::V b0 = at(4), b1 = at(5), b2 = at(6), b3 = at(7);
    const CWideOps::V c0 = at(8), c1 = at(9), c2 = at(10), c3 = at(11);
    CWideOps::sumLanes4(a0, a1, a2, a3, output);
    CWideOps::sumLanes4(b0, b1, b2, b3, output + 4);
    CWideOps::sumLanes4(c0, c1, c2, c3, output + 8);
}

template <int TapCount>
void runWideWholeStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    stepWholeStream<&applyWholeRowWide<TapCount>, CWholeRowWide<TapCount>>(table, ring, cursor, output);
}

template <int TapCount, typename Coefficient>
void runWideFracStream(const double* table, const double* ring, CDSPFracCursor& cursor, double*& output)
{
    stepFracStream<&applyFracRowWide<TapCount, Coefficient>, &applyFracRowsWide<TapCount, Coefficient>>(table, ring, cursor,
                                                                                                       output);
}

struct CWideKernelTables
{
    CDSPFracStreamKernel whole[wideTapCountVariants];
    CDSPFracStreamKernel frac[2][wideTapCountVariants]; // [0] double, [1] float coefficients
};

constexpr CWideKernelTables wideKernelTables = []<std::size_t... Index>(std::index_sequence<Index...>) {
    return CWideKernelTables{{&runWideWholeStream<minWideTapCount + 2 * int(Index)>...},
                             {{&runWideFracStream<minWideTapCount + 2 * int(Index), double>...},
                              {&runWideFracStream<minWideTapCount + 2 * int(Index), float>...}}};
}(std::make_index_sequence<wideTapCountVariants>());

inline int wideVariantIndex(int tapCount)
{
    return (tapCount - minWideTapCount) / 2;
}

} // namespace
} // namespace ztv
