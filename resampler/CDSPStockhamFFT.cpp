// The passes carry their target themselves, as the rest of the library builds for the baseline
// processor; isAvailable checks the processor before an object is made.

#include "resampler/CDSPStockhamFFT.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include "resampler/CDSPTargetRegion.h"

#include <immintrin.h>
#include <iterator> // before the target region: the standard library keeps the baseline target
#include <utility>

namespace ztv {
namespace {

// The fastest radices found for each length: two passes of radix 16 and 32 for 2^9 and of radix
// 32 for 2^10, whose inputs and outputs leave no room in registers for more; five of radix 4 and
// 8 for the longer lengths, each keeping its streams' working set small.
struct CRadices
{
    int order;
    int passCount;
    int radix[CDSPStockhamFFT::maxPassCount];
};
constexpr CRadices radicesOfOrders[] = {{9, 2, {16, 32}}, {10, 2, {32, 32}}, {12, 5, {4, 8, 4, 4, 8}}, {13, 5, {4, 8, 8, 4, 8}}};

const CRadices* radicesOf(int order)
{
    for (const CRadices& r : radicesOfOrders)
        if (r.order == order)
            return &r;
    return nullptr;
}

struct CRoot
{
    double re, im;
};

// e^(2πi·e/n) from cosines, the quarter wave cos(2πj/n) for j = 0 to n/4, by symmetry. Constant
// where e and the cosines are, as in the butterflies.
constexpr CRoot rootFromQuarterWave(const double* cosines, int n, int e)
{
    const int quarter = n / 4, q = e % quarter, quadrant = e / quarter;
    const double c = cosines[q], s = cosines[quarter - q];
    return {quadrant == 0 ? c : quadrant == 1 ? -s : quadrant == 2 ? -c : s,
            quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? -s : -c};
}

} // namespace
} // namespace ztv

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

// cos(2πe/32) for e = 0 to 8: the quarter wave the constant roots of the radix-16 and radix-32
// butterflies come from, written out so that they are constants at every optimisation level.
constexpr double cosinesOf32[9] = {1.0,
                                   0.98078528040323044912618223613424,
                                   0.92387953251128675612818318939679,
                                   0.83146961230254523707878837761791,
                                   0.70710678118654752440084436210485,
                                   0.55557023301960222474283081394853,
                                   0.38268343236508977172845998403040,
                                   0.19509032201612826784828486847702,
                                   0.0};

// v·e^(∓2πi·e/Radix), e known when the butterflies are unrolled: the quarter and eighth turns
// without a general product.
template <bool isForward, int Radix>
ZTV_FFT_INLINE V rotate(V v, int e)
{
    static_assert(32 % Radix == 0);
    e %= Radix;
    if (e == 0)
        return v;
    if (8 * e % Radix == 0) {
        switch (8 * e / Radix) {
        case 1: return timesEighthTurn<isForward>(v, 0.70710678118654752440);
        case 2: return timesQuarterTurn<isForward>(v);
        case 3: return timesEighthTurn<isForward>(v, -0.70710678118654752440);
        case 4: return _mm256_sub_pd(_mm256_setzero_pd(), v);
        case 5: return timesEighthTurn<!isForward>(v, -0.70710678118654752440);
        case 6: return timesQuarterTurn<!isForward>(v);
        default: return timesEighthTurn<!isForward>(v, 0.70710678118654752440);
        }
    }
    const CRoot w = rootFromQuarterWave(cosinesOf32, 32, e * (32 / Radix));
    return times(v, _mm256_set1_pd(w.re), _mm256_set1_pd(isForward ? -w.im : w.im));
}

template <int Radix, bool isForward>
ZTV_FFT_INLINE void butterfly(V* v)
{
    static_assert(Radix == 4 || Radix == 8);
    if constexpr (Radix == 4)
        butterfly4<isForward>(v[0], v[1], v[2], v[3]);
    else
        butterfly8<isForward>(v);
}

// The transform of Radix numbers, read by load(j) and handed to store(k, value) as each output is
// ready, so that neither the inputs nor the outputs of a large radix wait in registers (they
// would be spilled). Radices 16 and 32 run as 4 × Radix/4: radix-4 butterflies on the numbers
// Radix/4 apart, the constant roots of Radix, then butterflies of Radix/4 on neighbours.
template <int Radix, bool isForward, class Load, class Store>
ZTV_FFT_INLINE void transform(const Load& load, const Store& store)
{
    if constexpr (Radix <= 8) {
        V v[Radix];
#pragma GCC unroll 8
        for (int j = 0; j < Radix; ++j)
            v[j] = load(j);
        butterfly<Radix, isForward>(v);
#pragma GCC unroll 8
        for (int k = 0; k < Radix; ++k)
            store(k, v[k]);
    } else {
        constexpr int b = Radix / 4;
        V t[Radix];
#pragma GCC unroll 32
        for (int j2 = 0; j2 < b; ++j2) {
            V u[4];
#pragma GCC unroll 4
            for (int j1 = 0; j1 < 4; ++j1)
                u[j1] = load(j2 + b * j1);
            butterfly4<isForward>(u[0], u[1], u[2], u[3]);
#pragma GCC unroll 4
            for (int k1 = 0; k1 < 4; ++k1)
                t[j2 + b * k1] = rotate<isForward, Radix>(u[k1], j2 * k1);
        }
#pragma GCC unroll 4
        for (int k1 = 0; k1 < 4; ++k1) {
            butterfly<b, isForward>(t + b * k1);
#pragma GCC unroll 32
            for (int k2 = 0; k2 < b; ++k2)
                store(k1 + 4 * k2, t[b * k1 + k2]);
        }
    }
}

// A pass of the transform of N numbers at stride S (n = N/S numbers a run, m = n/Radix):
//   y[q + S·(Radix·p + k)] = w^(kp) · sum over j of x[q + S·(p + j·m)] · e^(∓2πi·jk/Radix),
// w = e^(∓2πi/n). The first pass (S = 1) runs across p and p + 1, its twiddles w^kp as
// (Re, Re, Re', Re') and (Im, Im, Im', Im') vectors for the two, k = 1 to Radix - 2, the last one
// formed from w^p and w^(Radix-2)p (a quarter of the table at radix 4, the largest table of a
// transform); it writes the halves of two neighbouring outputs as whole vectors up to radix 8
// and each half where it belongs beyond. The others run across q and q + 1 (two such steps at a
// time up to radix 8, a cache line per stream), their twiddles (Re, Im) of w^kp for each p.
// Input j·m to j·m + m - 1, the pass's j-th row, lies from row(j) on.
template <int Radix, bool isForward, int N, class Row>
ZTV_FFT_INLINE void runFirstPass(const Row& row, double* __restrict y, const double* __restrict twiddles)
{
    constexpr int m = N / Radix;
    for (int p = 0; p < m; p += 2) {
        const double* t = twiddles + 4 * (Radix - 2) * p;
        V even = _mm256_setzero_pd();
        transform<Radix, isForward>([&](int j) { return load(row(j) + 2 * p); },
                                    [&](int k, V v) {
                                        if (k == Radix - 1) {
                                            const V w1r = load(t), w1i = load(t + 4);
                                            const V wr = load(t + 8 * (k - 2)), wi = load(t + 8 * (k - 2) + 4);
                                            v = times(v, _mm256_fmsub_pd(wr, w1r, _mm256_mul_pd(wi, w1i)),
                                                      _mm256_fmadd_pd(wr, w1i, _mm256_mul_pd(wi, w1r)));
                                        } else if (k > 0) {
                                            v = times(v, load(t + 8 * (k - 1)), load(t + 8 * (k - 1) + 4));
                                        }
                                        if constexpr (Radix <= 8) {
                                            // The outputs come in order: two make whole vectors.
                                            if (k % 2 == 0) {
                                                even = v;
                                            } else {
                                                store(y + 2 * (Radix * p + k - 1), _mm256_permute2f128_pd(even, v, 0x20));
                                                store(y + 2 * (Radix * (p + 1) + k - 1), _mm256_permute2f128_pd(even, v, 0x31));
                                            }
                                        } else {
                                            _mm_storeu_pd(y + 2 * (Radix * p + k), _mm256_castpd256_pd128(v));
                                            _mm_storeu_pd(y + 2 * (Radix * (p + 1) + k), _mm256_extractf128_pd(v, 1));
                                        }
                                    });
    }
}

template <int Radix, bool isForward, int N>
void firstPass(const double* __restrict x, double* __restrict y, const double* __restrict twiddles)
{
    runFirstPass<Radix, isForward, N>([&](int j) { return x + 2 * j * (N / Radix); }, y, twiddles);
}

// Row j lies in quarter j / (Radix / 4): four base pointers, no more registers than that.
template <int Radix, bool isForward, int N>
void firstPassFromQuarters(const double* const* __restrict quarters, double* __restrict y,
                           const double* __restrict twiddles)
{
    static_assert(Radix % 4 == 0);
    const double* const q[4] = {quarters[0], quarters[1], quarters[2], quarters[3]};
    runFirstPass<Radix, isForward, N>([&](int j) { return q[j / (Radix / 4)] + 2 * (j % (Radix / 4)) * (N / Radix); },
                                      y, twiddles);
}

template <int Radix, bool isForward, int N, int S>
ZTV_FFT_INLINE void runLaterPass(const double* x, double* y, const double* twiddles)
{
    constexpr int m = N / S / Radix;
    constexpr int sets = Radix <= 8 ? 2 : 1;
    static_assert(S % (2 * sets) == 0);
    for (int p = 0; p < m; ++p) {
        const double* t = twiddles + 2 * (Radix - 1) * p;
        const double* xp = x + 2 * S * p;
        double* yp = y + 2 * S * Radix * p;
        for (int q = 0; q < S; q += 2 * sets) {
#pragma GCC unroll 2
            for (int set = 0; set < sets; ++set) {
                const int column = 2 * q + 4 * set;
                transform<Radix, isForward>([&](int j) { return load(xp + column + 2 * S * j * m); },
                                            [&](int k, V v) {
                                                if (m > 1 && k > 0)
                                                    v = times(v, _mm256_broadcast_sd(t + 2 * (k - 1)), _mm256_broadcast_sd(t + 2 * (k - 1) + 1));
                                                store(yp + column + 2 * S * k, v);
                                            });
            }
        }
    }
}

template <int Radix, bool isForward, int N, int S>
void laterPass(const double* __restrict x, double* __restrict y, const double* __restrict twiddles)
{
    runLaterPass<Radix, isForward, N, S>(x, y, twiddles);
}

// The last pass (m = 1, no twiddles) reads each number of a butterfly before it writes any and
// writes them where it read them, so it runs in place: x may be y.
template <int Radix, bool isForward, int N, int S>
void lastPass(const double* x, double* y, const double* twiddles)
{
    static_assert(N / S == Radix);
    runLaterPass<Radix, isForward, N, S>(x, y, twiddles);
}

// The passes of N numbers for the radices in their order.
template <bool isForward, int N, int S, int Radix, int... Rest>
void listPasses(CDSPStockhamFFT::CPassFunction* passes, CDSPStockhamFFT::CQuartersPassFunction* firstFromQuarters)
{
    if constexpr (S == 1) {
        *passes = &firstPass<Radix, isForward, N>;
        if constexpr (isForward)
            *firstFromQuarters = &firstPassFromQuarters<Radix, isForward, N>;
    } else if constexpr (sizeof...(Rest) == 0) {
        *passes = &lastPass<Radix, isForward, N, S>;
    } else {
        *passes = &laterPass<Radix, isForward, N, S>;
    }
    if constexpr (sizeof...(Rest) > 0)
        listPasses<isForward, N, S * Radix, Rest...>(passes + 1, firstFromQuarters);
}

template <bool isForward, int index, int... passIndices>
void listPassesOfIndex(CDSPStockhamFFT::CPassFunction* passes, CDSPStockhamFFT::CQuartersPassFunction* firstFromQuarters,
                       std::integer_sequence<int, passIndices...>)
{
    constexpr CRadices r = radicesOfOrders[index];
    listPasses<isForward, 1 << r.order, 1, r.radix[passIndices]...>(passes, firstFromQuarters);
}

template <bool isForward, int index = 0>
void listPassesOf(int order, CDSPStockhamFFT::CPassFunction* passes, CDSPStockhamFFT::CQuartersPassFunction* firstFromQuarters)
{
    constexpr CRadices r = radicesOfOrders[index];
    if (order == r.order)
        listPassesOfIndex<isForward, index>(passes, firstFromQuarters, std::make_integer_sequence<int, r.passCount>());
    else if constexpr (index + 1 < std::size(radicesOfOrders))
        listPassesOf<isForward, index + 1>(order, passes, firstFromQuarters);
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
    , passCount_(radicesOf(order)->passCount)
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
        listPassesOf<true>(order_, passes.run, &passes.firstFromQuarters);
    else
        listPassesOf<false>(order_, passes.run, &passes.firstFromQuarters);
    const int* radices = radicesOf(order_)->radix;

    // w^e = e^(∓2πi·e/n), n dividing the length: the length's root of exponent e·length/n, from
    // the quarter wave's cosines by symmetry.
    const double sign = isForward ? -1.0 : 1.0;
    const auto root = [&](long exponent, int n, double& re, double& im) {
        const CRoot w = rootFromQuarterWave(cosines.data(), length_, int(exponent % n) * (length_ / n));
        re = w.re;
        im = sign * w.im;
    };
    std::size_t counts[maxPassCount];
    std::size_t total = 0;
    for (int i = 0, n = length_; i < passCount_; n /= radices[i], ++i) {
        const std::size_t m = std::size_t(n / radices[i]);
        counts[i] = i == 0 ? 4 * std::size_t(radices[i] - 2) * m : 2 * std::size_t(radices[i] - 1) * m;
        total += counts[i];
    }
    passes.twiddleBlock.allocate(total);
    double* t = passes.twiddleBlock.data();
    for (int i = 0, n = length_; i < passCount_; n /= radices[i], t += counts[i], ++i) {
        passes.twiddles[i] = t;
        const int radix = radices[i], m = n / radix;
        if (i == 0) {
            // w^kp of p and p + 1 but the last: (Re, Re, Re', Re'), (Im, Im, Im', Im') each.
            for (int p = 0; p < m; p += 2) {
                for (int k = 1; k < radix - 1; ++k) {
                    double* d = t + 4 * (radix - 2) * p + 8 * (k - 1);
                    root(long(k) * p, n, d[0], d[4]);
                    root(long(k) * (p + 1), n, d[2], d[6]);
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

void CDSPStockhamFFT::execute(const CPasses& passes, const double* in, const double* const* quarters, double* out,
                              double* scratch) const
{
    // The scratch half a page from out modulo 4 KiB: the streams of a pass, a power of two apart,
    // then fall into other first-level cache sets in the two buffers.
    const auto outOffset = reinterpret_cast<std::uintptr_t>(out) & 4095;
    const auto scratchOffset = reinterpret_cast<std::uintptr_t>(scratch) & 4095;
    double* between = reinterpret_cast<double*>(reinterpret_cast<char*>(scratch) +
                                                ((outOffset + 2048 - scratchOffset) & 4095 & ~std::uintptr_t(7)));
    // The passes before the last alternate between the two so that the one before the last
    // writes out; the last runs in place there.
    const double* source = in;
    for (int i = 0; i + 1 < passCount_; ++i) {
        double* target = (passCount_ - 2 - i) % 2 == 0 ? out : between;
        if (i == 0 && quarters != nullptr)
            passes.firstFromQuarters(quarters, target, passes.twiddles[0]);
        else
            passes.run[i](source, target, passes.twiddles[i]);
        source = target;
    }
    passes.run[passCount_ - 1](out, out, passes.twiddles[passCount_ - 1]);
}

void CDSPStockhamFFT::forward(const double* in, double* out, double* scratch) const
{
    execute(forward_, in, nullptr, out, scratch);
}

void CDSPStockhamFFT::forward(const double* const* quarters, double* out, double* scratch) const
{
    execute(forward_, nullptr, quarters, out, scratch);
}

void CDSPStockhamFFT::backward(const double* in, double* out, double* scratch) const
{
    execute(backward_, in, nullptr, out, scratch);
}

bool CDSPStockhamFFT::hasOrder(int order)
{
    return radicesOf(order) != nullptr;
}

bool CDSPStockhamFFT::isAvailable(int order)
{
    return hasOrder(order) && isProcessorCapable();
}

} // namespace ztv

#else

namespace ztv {

bool CDSPStockhamFFT::isProcessorCapable() { return false; }
bool CDSPStockhamFFT::hasOrder(int) { return false; }
bool CDSPStockhamFFT::isAvailable(int) { return false; }
CDSPStockhamFFT::CDSPStockhamFFT(int order) : order_(order), length_(1 << order), passCount_(0) { assert(false); }
void CDSPStockhamFFT::makePasses(bool, const std::vector<double>&, CPasses&) const {}
std::size_t CDSPStockhamFFT::scratchDoubleCount(int order) { return std::size_t(2) << order; }
void CDSPStockhamFFT::execute(const CPasses&, const double*, const double* const*, double*, double*) const {}
void CDSPStockhamFFT::forward(const double*, double*, double*) const {}
void CDSPStockhamFFT::forward(const double* const*, double*, double*) const {}
void CDSPStockhamFFT::backward(const double*, double*, double*) const {}

} // namespace ztv

#endif
