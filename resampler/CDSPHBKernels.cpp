#include "resampler/CDSPHBKernels.h"

#include "resampler/CDSPDouble2.h"

#include <cassert>
#include <utility>

namespace ztv {
namespace {

// The interpolated value of one window. The vector twin below does the same operations in
// the same order per lane, so both flavours give the same bits.
template <int N>
inline double symmetricSum(const double* window, const double* coeffs)
{
    double sum = coeffs[0] * (window[N - 1] + window[N]);
#pragma GCC unroll 16
    for (int k = 1; k < N; ++k)
        sum += coeffs[k] * (window[N - 1 - k] + window[N + k]);
    return sum;
}

// The coefficients, each in both lanes, held for a whole kernel call.
template <int N>
struct CSplatCoeffs
{
    explicit CSplatCoeffs(const double* coeffs)
    {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k)
            value[k] = splatDouble2(coeffs[k]);
    }
    CDSPDouble2 value[N];
};

// The interpolated values of the windows at window and window + 1, one per lane.
template <int N>
inline CDSPDouble2 symmetricSum2(const double* window, const CSplatCoeffs<N>& coeffs)
{
    CDSPDouble2 sum = coeffs.value[0] * (loadDouble2(window + N - 1) + loadDouble2(window + N));
#pragma GCC unroll 16
    for (int k = 1; k < N; ++k)
        sum += coeffs.value[k] * (loadDouble2(window + N - 1 - k) + loadDouble2(window + N + k));
    return sum;
}

template <int N>
void upsampleScalar(const double* window, const double* coeffs, double* output, int pairCount)
{
    for (int i = 0; i < pairCount; ++i, ++window, output += 2) {
        output[0] = window[N - 1];
        output[1] = symmetricSum<N>(window, coeffs);
    }
}

template <int N>
void upsampleVector(const double* window, const double* coeffs, double* output, int pairCount)
{
    const CSplatCoeffs<N> splat(coeffs);
    int i = 0;
    for (; i + 2 <= pairCount; i += 2, window += 2, output += 4) {
        const CDSPDouble2 centre = loadDouble2(window + N - 1);
        const CDSPDouble2 sum = symmetricSum2<N>(window, splat);
        storeDouble2(output, __builtin_shufflevector(centre, sum, 0, 2));
        storeDouble2(output + 2, __builtin_shufflevector(centre, sum, 1, 3));
    }
    upsampleScalar<N>(window, coeffs, output, pairCount - i);
}

template <int N>
void downsampleScalar(const double* evenCentre, const double* oddWindow, const double* coeffs, double* output,
                      int outputCount)
{
    for (int i = 0; i < outputCount; ++i)
        output[i] = evenCentre[i] + symmetricSum<N>(oddWindow + i, coeffs);
}

template <int N>
void downsampleVector(const double* evenCentre, const double* oddWindow, const double* coeffs, double* output,
                      int outputCount)
{
    const CSplatCoeffs<N> splat(coeffs);
    int i = 0;
    for (; i + 2 <= outputCount; i += 2)
        storeDouble2(output + i, loadDouble2(evenCentre + i) + symmetricSum2<N>(oddWindow + i, splat));
    downsampleScalar<N>(evenCentre + i, oddWindow + i, coeffs, output + i, outputCount - i);
}

template <std::size_t... Index>
constexpr auto makeUpKernels(std::index_sequence<Index...>)
{
    struct Table {
        CDSPHBUpKernel scalar[sizeof...(Index)];
        CDSPHBUpKernel vector[sizeof...(Index)];
    };
    return Table{{&upsampleScalar<int(Index) + 1>...}, {&upsampleVector<int(Index) + 1>...}};
}

template <std::size_t... Index>
constexpr auto makeDownKernels(std::index_sequence<Index...>)
{
    struct Table {
        CDSPHBDownKernel scalar[sizeof...(Index)];
        CDSPHBDownKernel vector[sizeof...(Index)];
    };
    return Table{{&downsampleScalar<int(Index) + 1>...}, {&downsampleVector<int(Index) + 1>...}};
}

constexpr auto upKernels = makeUpKernels(std::make_index_sequence<maxHBCoeffCount>());
constexpr auto downKernels = makeDownKernels(std::make_index_sequence<maxHBCoeffCount>());

} // namespace

CDSPHBUpKernel selectHBUpKernel(int coeffCount, CDSPKernelFlavour flavour)
{
    assert(coeffCount >= 1 && coeffCount <= maxHBCoeffCount);
    const auto& table = flavour == CDSPKernelFlavour::vector ? upKernels.vector : upKernels.scalar;
    return table[coeffCount - 1];
}

CDSPHBDownKernel selectHBDownKernel(int coeffCount, CDSPKernelFlavour flavour)
{
    assert(coeffCount >= 1 && coeffCount <= maxHBCoeffCount);
    const auto& table = flavour == CDSPKernelFlavour::vector ? downKernels.vector : downKernels.scalar;
    return table[coeffCount - 1];
}

} // namespace ztv
