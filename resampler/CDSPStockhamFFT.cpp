// The passes carry their target themselves, as the rest of the library builds for the baseline
// processor; isAvailable checks the processor before an object is made.

#include "resampler/CDSPStockhamFFT.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include "resampler/CDSPTargetRegion.h"

#include <immintrin.h>
#include <utility> // before the target region: the standard library keeps the baseline target

ZTV_TARGET_REGION_BEGIN("avx2,fma")

namespace ztv {
namespace {

// Two complex numbers, (Re, Im, Re, Im).
using V = __m256d;

// The library builds at -O2, which neither unrolls the loops over a butterfly's registers nor
// inlines every helper: arrays of them would then live in memory.
#define ZTV_FFT_INLINE inline __attribute__((always_inline))

ZTV_FFT_INLINE V load(const double* source) { return _mm256_loadu_pd(source); }
ZTV_FFT_INLINE void store(double* target, V value) { _mm256_storeu_pd(target, value); }
ZTV_FFT_INLINE V swapParts(V v) { return _mm256_permute_pd(v, 0x5); }

// v·w, w given as its real part in every lane (wr) and its imaginary part (wi).
ZTV_FFT_INLINE V times(V v, V wr, V wi) { return _mm256_fmaddsub_pd(v, wr, _mm256_mul_pd(swapParts(v), wi)); }

// -i·v forward, i·v backward.
template <bool isForward>
ZTV_FFT_INLINE V timesQuarterTurn(V v)
{
    const V signs = isForward ? _mm256_setr_pd(0.0, -0.0, 0.0, -0.0) : _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
    return _mm256_xor_pd(swapParts(v), signs);
}

// v·e^(∓iπ/4) and v·e^(∓3iπ/4), the upper signs forward: a product and a multiply-add each.
template <bool isForward>
ZTV_FFT_INLINE V timesEighthTurn(V v, double scale)
{
    const V h = _mm256_set1_pd(scale);
    const V swapped = _mm256_mul_pd(swapParts(v), _mm256_set1_pd(0.70710678118654752440));
    return isForward ? _mm256_fmsubadd_pd(v, h, swapped) : _mm256_fmaddsub_pd(v, h, swapped);
}

// The radix-4 butterfly in place. The quarter turn folds into addsub and fmsubadd (the latter
// times one), which also moves an addition to the multiply-add units.
template <bool isForward>
ZTV_FFT_INLINE void butterfly4(V& a, V& b, V& c, V& d)
{
    const V one = _mm256_set1_pd(1.0);
    const V sum = _mm256_add_pd(a, c), difference = _mm256_sub_pd(a, c), outer = _mm256_add_pd(b, d);
    const V turned = swapParts(_mm256_sub_pd(b, d));
    a = _mm256_add_pd(sum, outer);
    c = _mm256_sub_pd(sum, outer);
    const V minusTurn = _mm256_fmsubadd_pd(difference, one, turned); // difference - i·(b - d)
    const V plusTurn = _mm256_addsub_pd(difference, turned);         // difference + i·(b - d)
    b = isForward ? minusTurn : plusTurn;
    d = isForward ? plusTurn : minusTurn;
}

// The radix-8 butterfly in place, outputs in natural order: two radix-4 ones on the sums and on
// the twiddled differences of the halves.
template <bool isForward>
ZTV_FFT_INLINE void butterfly8(V* x)
{
    constexpr double h = 0.70710678118654752440;
    V a0 = _mm256_add_pd(x[0], x[4]), b0 = _mm256_sub_pd(x[0], x[4]);
    V a1 = _mm256_add_pd(x[1], x[5]), b1 = timesEighthTurn<isForward>(_mm256_sub_pd(x[1], x[5]), h);
    V a2 = _mm256_add_pd(x[2], x[6]), b2 = timesQuarterTurn<isForward>(_mm256_sub_pd(x[2], x[6]));
    V a3 = _mm256_add_pd(x[3], x[7]), b3 = timesEighthTurn<isForward>(_mm256_sub_pd(x[3], x[7]), -h);
    butterfly4<isForward>(a0, a1, a2, a3);
    butterfly4<isForward>(b0, b1, b2, b3);
    x[0] = a0, x[2] = a1, x[4] = a2, x[6] = a3;
    x[1] = b0, x[3] = b1, x[5] = b2, x[7] = b3;
}

template <int Radix, bool isForward>
ZTV_FFT_INLINE void butterfly(V* v)
{
    if constexpr (Radix == 4)
        butterfly4<isForward>(v[0], v[1], v[2], v[3]);
    else
        butterfly8<isForward>(v);
}

// A pass of the transform of N numbers at stride S (n = N/S numbers a run, m = n/Radix):
//   y[q + S·(Radix·p + k)] = w^(kp) · sum over j of x[q + S·(p + j·m)] · e^(∓2πi·jk/Radix),
// w = e^(∓2πi/n). The first pass (S = 1, radix 4) runs across p and p + 1, its twiddles w^p and
// w^2p as (Re, Re, Re', Re') and (Im, Im, Im', Im') vectors for the two, w^3p formed from them;
// the others across q and q + 1 (two vectors a step, a cache line per stream), their twiddles
// (Re, Im) of w^kp, k = 1 to Radix - 1, for each p.
template <bool isForward, int N>
void firstPass(const double* __restrict x, double* __restrict y, const double* __restrict twiddles)
{
    constexpr int m = N / 4;
    for (int p = 0; p < m; p += 2) {
        V v0 = load(x + 2 * p), v1 = load(x + 2 * (p + m)), v2 = load(x + 2 * (p + 2 * m)), v3 = load(x + 2 * (p + 3 * m));
        butterfly4<isForward>(v0, v1, v2, v3);
        const double* t = twiddles + 8 * p;
        const V w1r = load(t), w1i = load(t + 4), w2r = load(t + 8), w2i = load(t + 12);
        const V w3r = _mm256_fmsub_pd(w2r, w1r, _mm256_mul_pd(w2i, w1i));
        const V w3i = _mm256_fmadd_pd(w2r, w1i, _mm256_mul_pd(w2i, w1r));
        v1 = times(v1, w1r, w1i);
        v2 = times(v2, w2r, w2i);
        v3 = times(v3, w3r, w3i);
        // Lane pair 0 to y[4p + k], lane pair 1 to y[4(p + 1) + k].
        double* o = y + 8 * p;
        store(o, _mm256_permute2f128_pd(v0, v1, 0x20));
        store(o + 4, _mm256_permute2f128_pd(v2, v3, 0x20));
        store(o + 8, _mm256_permute2f128_pd(v0, v1, 0x31));
        store(o + 12, _mm256_permute2f128_pd(v2, v3, 0x31));
    }
}

template <int Radix, bool isForward, int N, int S>
void laterPass(const double* __restrict x, double* __restrict y, const double* __restrict twiddles)
{
    static_assert(S >= 4 && S % 4 == 0);
    constexpr int m = N / S / Radix;
    for (int p = 0; p < m; ++p) {
        const double* t = twiddles + 2 * (Radix - 1) * p;
        const double* xp = x + 2 * S * p;
        double* yp = y + 2 * S * Radix * p;
        for (int q = 0; q < S; q += 4) {
            V v[Radix], u[Radix];
#pragma GCC unroll 8
            for (int j = 0; j < Radix; ++j)
                v[j] = load(xp + 2 * (q + S * j * m));
            butterfly<Radix, isForward>(v);
#pragma GCC unroll 8
            for (int j = 0; j < Radix; ++j)
                u[j] = load(xp + 2 * (q + S * j * m) + 4);
            butterfly<Radix, isForward>(u);
#pragma GCC unroll 8
            for (int k = 0; k < Radix; ++k) {
                double* o = yp + 2 * (q + S * k);
                // The last pass (m = 1) has no twiddles.
                if (m > 1 && k > 0) {
                    const V wr = _mm256_broadcast_sd(t + 2 * (k - 1)), wi = _mm256_broadcast_sd(t + 2 * (k - 1) + 1);
                    store(o, times(v[k], wr, wi));
                    store(o + 4, times(u[k], wr, wi));
                } else {
                    store(o, v[k]);
                    store(o + 4, u[k]);
                }
            }
        }
    }
}

// The passes of N numbers for the radices in their order, the first one 4.
template <bool isForward, int N, int S, int Radix, int... Rest>
void listPasses(CDSPStockhamFFT::CPassFunction* passes)
{
    if constexpr (S == 1) {
        static_assert(Radix == 4);
        *passes = &firstPass<isForward, N>;
    } else {
        *passes = &laterPass<Radix, isForward, N, S>;
    }
    if constexpr (sizeof...(Rest) > 0)
        listPasses<isForward, N, S * Radix, Rest...>(passes + 1);
}

// The fastest orders found for each length (each also keeps its streams' working set small).
constexpr int radices12[CDSPStockhamFFT::passCount] = {4, 8, 4, 4, 8};
constexpr int radices13[CDSPStockhamFFT::passCount] = {4, 8, 8, 4, 8};

template <bool isForward>
void listPassesOf(int order, CDSPStockhamFFT::CPassFunction* passes)
{
    if (order == 12)
        listPasses<isForward, 4096, 1, radices12[0], radices12[1], radices12[2], radices12[3], radices12[4]>(passes);
    else
        listPasses<isForward, 8192, 1, radices13[0], radices13[1], radices13[2], radices13[3], radices13[4]>(passes);
}

#undef ZTV_FFT_INLINE

} // namespace
} // namespace ztv

ZTV_TARGET_REGION_END

namespace ztv {

bool CDSPStockhamFFT::isProcessorCapable()
{
    static const bool hasAvx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return hasAvx2Fma;
}

CDSPStockhamFFT::CDSPStockhamFFT(int order)
    : order_(order)
    , length_(1 << order)
{
    assert(isAvailable(order));
    // cos(2πe/length) for e up to a quarter of the length, each in long double from the nearer
    // end of the quarter wave, rounded once: every root of the passes comes from these.
    const int quarter = length_ / 4;
    std::vector<double> cosines(std::size_t(quarter) + 1);
    for (int e = 0; e <= quarter; ++e) {
        const bool isNearStart = 2 * e <= quarter;
        const long double angle = 2.0L * 3.14159265358979323846264338327950288L * (isNearStart ? e : quarter - e) / length_;
        cosines[std::size_t(e)] = double(isNearStart ? std::cos(angle) : std::sin(angle));
    }
    makePasses(true, cosines, forward_);
    makePasses(false, cosines, backward_);
}

void CDSPStockhamFFT::makePasses(bool isForward, const std::vector<double>& cosines, CPasses& passes) const
{
    if (isForward)
        listPassesOf<true>(order_, passes.run);
    else
        listPassesOf<false>(order_, passes.run);
    const int* radices = order_ == 12 ? radices12 : radices13;

    // w^e = e^(∓2πi·e/n), n dividing the length: the length's root of exponent e·length/n, from
    // the quarter wave's cosines by symmetry.
    const double sign = isForward ? -1.0 : 1.0;
    const int quarter = length_ / 4;
    const auto root = [&](long exponent, int n, double& re, double& im) {
        const int e = int(exponent % n) * (length_ / n);
        const int q = e % quarter;
        const double c = cosines[std::size_t(q)], s = cosines[std::size_t(quarter - q)];
        const int quadrant = e / quarter;
        re = quadrant == 0 ? c : quadrant == 1 ? -s : quadrant == 2 ? -c : s;
        im = sign * (quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? -s : -c);
    };
    std::size_t counts[passCount];
    std::size_t total = 0;
    for (int i = 0, n = length_; i < passCount; n /= radices[i], ++i) {
        const std::size_t m = std::size_t(n / radices[i]);
        counts[i] = i == 0 ? 8 * m : 2 * std::size_t(radices[i] - 1) * m;
        total += counts[i];
    }
    passes.twiddleBlock.allocate(total);
    double* t = passes.twiddleBlock.data();
    for (int i = 0, n = length_; i < passCount; n /= radices[i], t += counts[i], ++i) {
        passes.twiddles[i] = t;
        const int radix = radices[i], m = n / radix;
        if (i == 0) {
            // w^p and w^2p of p and p + 1: (Re, Re, Re', Re'), (Im, Im, Im', Im') each.
            for (int p = 0; p < m; p += 2) {
                for (int power = 1; power <= 2; ++power) {
                    double* d = t + 8 * p + 8 * (power - 1);
                    root(long(power) * p, n, d[0], d[4]);
                    root(long(power) * (p + 1), n, d[2], d[6]);
                    d[1] = d[0], d[3] = d[2], d[5] = d[4], d[7] = d[6];
                }
            }
        } else {
            for (int p = 0; p < m; ++p)
                for (int k = 1; k < radix; ++k)
                    root(long(k) * p, n, t[2 * ((radix - 1) * p + k - 1)], t[2 * ((radix - 1) * p + k - 1) + 1]);
        }
    }
}

std::size_t CDSPStockhamFFT::scratchDoubleCount(int order)
{
    return (std::size_t(2) << order) + 4096 / sizeof(double);
}

void CDSPStockhamFFT::execute(const CPasses& passes, const double* in, double* out, double* scratch) const
{
    // The scratch half a page from out modulo 4 KiB: the streams of a pass, a power of two apart,
    // then fall into other first-level cache sets in the two buffers.
    const auto outOffset = reinterpret_cast<std::uintptr_t>(out) & 4095;
    const auto scratchOffset = reinterpret_cast<std::uintptr_t>(scratch) & 4095;
    double* between = reinterpret_cast<double*>(reinterpret_cast<char*>(scratch) +
                                                ((outOffset + 2048 - scratchOffset) & 4095 & ~std::uintptr_t(7)));
    const double* source = in;
    for (int i = 0; i < passCount; ++i) {
        double* target = (passCount - 1 - i) % 2 == 0 ? out : between;
        passes.run[i](source, target, passes.twiddles[i]);
        source = target;
    }
}

void CDSPStockhamFFT::forward(const double* in, double* out, double* scratch) const
{
    execute(forward_, in, out, scratch);
}

void CDSPStockhamFFT::backward(const double* in, double* out, double* scratch) const
{
    execute(backward_, in, out, scratch);
}

bool CDSPStockhamFFT::isAvailable(int order)
{
    return order >= minOrder && order <= maxOrder && isProcessorCapable();
}

} // namespace ztv

#else

namespace ztv {

bool CDSPStockhamFFT::isProcessorCapable() { return false; }
bool CDSPStockhamFFT::isAvailable(int) { return false; }
CDSPStockhamFFT::CDSPStockhamFFT(int order) : order_(order), length_(1 << order) { assert(false); }
void CDSPStockhamFFT::makePasses(bool, const std::vector<double>&, CPasses&) const {}
std::size_t CDSPStockhamFFT::scratchDoubleCount(int order) { return std::size_t(2) << order; }
void CDSPStockhamFFT::execute(const CPasses&, const double*, double*, double*) const {}
void CDSPStockhamFFT::forward(const double*, double*, double*) const {}
void CDSPStockhamFFT::backward(const double*, double*, double*) const {}

} // namespace ztv

#endif
