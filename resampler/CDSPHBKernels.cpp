#include "resampler/CDSPHBKernels.h"

#include "resampler/CDSPDouble2.h"

#include <cassert>
#include <utility>

namespace ztv {
namespace {

// The interpolated value of one window. The vector twin below does the same operations in
// the same order per lane, so both flavours give the same bits.
template <int N>
__attribute__((always_inline)) inline double symmetricSum(const double* window, const double* coeffs)
{
    double sum = coeffs[0] * (window[N - 1] + window[N]);
#pragma GCC unroll 16
    for (int k = 1; k < N; ++k)
        sum += coeffs[k] * (window[N - 1 - k] + window[N + k]);
    return sum;
}

// The coefficients, each in every lane of V, held for a whole kernel call.
template <typename V, int N>
struct CSplatCoeffs
{
    __attribute__((always_inline)) explicit CSplatCoeffs(const double* coeffs)
    {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k)
            value[k] = V{} + coeffs[k];
    }
    V value[N];
};

template <typename V>
__attribute__((always_inline)) inline V loadLanes(const double* source)
{
    V value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

template <typename V>
__attribute__((always_inline)) inline void storeLanes(double* target, V value)
{
    std::memcpy(target, &value, sizeof(value));
}

// The interpolated values of the windows at window, window + 1, ..., one per lane.
template <typename V, int N>
__attribute__((always_inline)) inline V symmetricSumLanes(const double* window, const CSplatCoeffs<V, N>& coeffs)
{
    V sum = coeffs.value[0] * (loadLanes<V>(window + N - 1) + loadLanes<V>(window + N));
#pragma GCC unroll 16
    for (int k = 1; k < N; ++k)
        sum += coeffs.value[k] * (loadLanes<V>(window + N - 1 - k) + loadLanes<V>(window + N + k));
    return sum;
}

// Inlined into the lanes' forms: a call out of the AVX2 form would leave the upper halves of
// the vector registers in use when the plain code runs.
template <int N>
__attribute__((always_inline)) inline void upsampleScalar(const double* window, const double* coeffs, double* output, int pairCount)
{
    for (int i = 0; i < pairCount; ++i, ++window, output += 2) {
        output[0] = window[N - 1];
        output[1] = symmetricSum<N>(window, coeffs);
    }
}

// The pairs of lanes-wide runs of windows, the rest by the scalar twin. Each lane does the
// scalar twin's operations in its order (no fused multiply-adds: the forms' targets have none).
template <typename V, int N>
__attribute__((always_inline)) inline void upsampleLanes(const double* window, const double* coeffs, double* output,
                                                          int pairCount)
{
    constexpr int width = sizeof(V) / sizeof(double);
    const CSplatCoeffs<V, N> splat(coeffs);
    int i = 0;
    for (; i + width <= pairCount; i += width, window += width, output += 2 * width) {
        const V centre = loadLanes<V>(window + N - 1);
        const V sum = symmetricSumLanes<V, N>(window, splat);
        if constexpr (width == 2) {
            storeLanes(output, __builtin_shufflevector(centre, sum, 0, 2));
            storeLanes(output + 2, __builtin_shufflevector(centre, sum, 1, 3));
        } else {
            static_assert(width == 4);
            storeLanes(output, __builtin_shufflevector(centre, sum, 0, 4, 1, 5));
            storeLanes(output + 4, __builtin_shufflevector(centre, sum, 2, 6, 3, 7));
        }
    }
    upsampleScalar<N>(window, coeffs, output, pairCount - i);
}

template <int N>
__attribute__((always_inline)) inline void downsampleScalar(const double* evenCentre, const double* oddWindow, const double* coeffs, double* output,
                      int outputCount)
{
    for (int i = 0; i < outputCount; ++i)
        output[i] = evenCentre[i] + symmetricSum<N>(oddWindow + i, coeffs);
}

template <typename V, int N>
__attribute__((always_inline)) inline void downsampleLanes(const double* evenCentre, const double* oddWindow,
                                                            const double* coeffs, double* output, int outputCount)
{
    constexpr int width = sizeof(V) / sizeof(double);
    const CSplatCoeffs<V, N> splat(coeffs);
    int i = 0;
    for (; i + width <= outputCount; i += width)
        storeLanes(output + i, loadLanes<V>(evenCentre + i) + symmetricSumLanes<V, N>(oddWindow + i, splat));
    downsampleScalar<N>(evenCentre + i, oddWindow + i, coeffs, output + i, outputCount - i);
}

template <int N>
void upsampleVector(const double* window, const double* coeffs, double* output, int pairCount)
{
    upsampleLanes<CDSPDouble2, N>(window, coeffs, output, pairCount);
}

template <int N>
void downsampleVector(const double* evenCentre, const double* oddWindow, const double* coeffs, double* output,
                      int outputCount)
{
    downsampleLanes<CDSPDouble2, N>(evenCentre, oddWindow, coeffs, output, outputCount);
}

// Four lanes where the processor has AVX2 (chosen when a stage is built). AVX2 alone brings no
// fused multiply-add, so the compiler cannot fuse the lanes' products and sums either.
#if defined(__x86_64__) || defined(__i386__)
#define ZTV_HB_AVX2_TARGET __attribute__((target("avx2")))
bool isAvx2Capable()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
}
#else
#define ZTV_HB_AVX2_TARGET
bool isAvx2Capable()
{
    return false;
}
#endif

template <int N>
ZTV_HB_AVX2_TARGET void upsampleAvx2(const double* window, const double* coeffs, double* output, int pairCount)
{
    upsampleLanes<CDSPDouble4, N>(window, coeffs, output, pairCount);
}

template <int N>
ZTV_HB_AVX2_TARGET void downsampleAvx2(const double* evenCentre, const double* oddWindow, const double* coeffs,
                                       double* output, int outputCount)
{
    downsampleLanes<CDSPDouble4, N>(evenCentre, oddWindow, coeffs, output, outputCount);
}

#undef ZTV_HB_AVX2_TARGET

template <std::size_t... Index>
constexpr auto makeUpKernels(std::index_sequence<Index...>)
{
    struct Table {
        CDSPHBUpKernel scalar[sizeof...(Index)];
        CDSPHBUpKernel vector[sizeof...(Index)];
        CDSPHBUpKernel avx2[sizeof...(Index)];
    };
    return Table{{&upsampleScalar<int(Index) + 1>...}, {&upsampleVector<int(Index) + 1>...},
                 {&upsampleAvx2<int(Index) + 1>...}};
}

template <std::size_t... Index>
constexpr auto makeDownKernels(std::index_sequence<Index...>)
{
    struct Table {
        CDSPHBDownKernel scalar[sizeof...(Index)];
        CDSPHBDownKernel vector[sizeof...(Index)];
        CDSPHBDownKernel avx2[sizeof...(Index)];
    };
    return Table{{&downsampleScalar<int(Index) + 1>...}, {&downsampleVector<int(Index) + 1>...},
                 {&downsampleAvx2<int(Index) + 1>...}};
}

constexpr auto upKernels = makeUpKernels(std::make_index_sequence<maxHBCoeffCount>());
constexpr auto downKernels = makeDownKernels(std::make_index_sequence<maxHBCoeffCount>());

} // namespace

CDSPHBUpKernel selectHBUpKernel(int coeffCount, CDSPKernelFlavour flavour)
{
    assert(coeffCount >= 1 && coeffCount <= maxHBCoeffCount);
    const auto& table = flavour == CDSPKernelFlavour::scalar ? upKernels.scalar
                        : isAvx2Capable()                   ? upKernels.avx2
                                                            : upKernels.vector;
    return table[coeffCount - 1];
}

CDSPHBDownKernel selectHBDownKernel(int coeffCount, CDSPKernelFlavour flavour)
{
    assert(coeffCount >= 1 && coeffCount <= maxHBCoeffCount);
    const auto& table = flavour == CDSPKernelFlavour::scalar ? downKernels.scalar
                        : isAvx2Capable()                     ? downKernels.avx2
                                                              : downKernels.vector;
    return table[coeffCount - 1];
}

} // namespace ztv
