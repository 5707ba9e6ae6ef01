#include "resampler/CDSPBlockConvolver.h"

#include "resampler/CDSPDouble2.h"
#include "resampler/CDSPLowPassKernel.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace ztv {

namespace {

// log2(x) when x is a power of two (0 for 1), else -1.
int powerOfTwoShift(int x)
{
    if (x <= 0 || (x & (x - 1)) != 0)
        return -1;
    int shift = 0;
    while ((1 << shift) < x)
        ++shift;
    return shift;
}

// A power-of-two up factor runs the forward transform at the input rate.
int forwardOrderOf(const CDSPLowPassKernel* kernel, int up)
{
    const int upShift = powerOfTwoShift(up);
    return kernel->order() + 1 - (upShift > 0 ? upShift : 0);
}

void copyDoubles(double* dst, const double* src, int count)
{
    std::memcpy(dst, src, std::size_t(count) * sizeof(double));
}

// Complex numbers as (Re, Im) lane pairs in vectors of bins<V> of them: two for AVX2, four for
// AVX-512 and the plain form (which the compiler splits), so that every shuffle below stays
// within the registers of the vector unit that runs it. The helpers are inlined into the
// per-vector-unit forms, so no vector crosses a call and GCC's note on the vector ABI (given where
// the forms are emitted, at the end of the file) does not apply. Every lane rounds as the
// scalar forms do, whatever the width, so the two- and four-bin forms give the same bits (the
// AVX-512 form fuses multiply-adds, so its last bit may differ from theirs).
#pragma GCC diagnostic ignored "-Wpsabi"

#define ZTV_INLINE inline __attribute__((always_inline))

template <class V>
constexpr int bins = int(sizeof(V) / (2 * sizeof(double)));

template <class V>
ZTV_INLINE V loadBins(const double* source)
{
    V value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

template <class V>
ZTV_INLINE void storeBins(double* target, V value)
{
    std::memcpy(target, &value, sizeof value);
}

// The shuffles of each width.
template <class V>
struct CBinLanes;

template <>
struct CBinLanes<CDSPDouble4>
{
    using Reals = CDSPDouble2; // one slot a bin
    static ZTV_INLINE CDSPDouble4 alternating(double even, double odd) { return CDSPDouble4{even, odd, even, odd}; }
    // The complex numbers in reverse order, for runs read or written backwards.
    static ZTV_INLINE CDSPDouble4 reversed(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 2, 3, 0, 1); }
    // Re and Im of each complex number swapped.
    static ZTV_INLINE CDSPDouble4 swapped(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 1, 0, 3, 2); }
    // Each number's real part, or imaginary part, in both of its lanes.
    static ZTV_INLINE CDSPDouble4 realParts(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 0, 0, 2, 2); }
    static ZTV_INLINE CDSPDouble4 imaginaryParts(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 1, 1, 3, 3); }
    // One slot a bin spread into both lanes of each.
    static ZTV_INLINE CDSPDouble4 spread(Reals r) { return __builtin_shufflevector(r, r, 0, 0, 1, 1); }
    // For split form (see CSplit): the even and the odd slots of a and b, the real and the
    // imaginary parts of the four numbers they hold, or, back from split form, the first two and
    // the last two numbers interleaved; the lanes in reverse order; four reals in memory order
    // put in the lanes of their numbers, or of the numbers read backwards.
    static ZTV_INLINE CDSPDouble4 evens(CDSPDouble4 a, CDSPDouble4 b)
    {
        return __builtin_shufflevector(a, b, 0, 4, 2, 6);
    }
    static ZTV_INLINE CDSPDouble4 odds(CDSPDouble4 a, CDSPDouble4 b)
    {
        return __builtin_shufflevector(a, b, 1, 5, 3, 7);
    }
    static ZTV_INLINE CDSPDouble4 lanesReversed(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 3, 2, 1, 0); }
    static ZTV_INLINE CDSPDouble4 ordered(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 0, 2, 1, 3); }
    static ZTV_INLINE CDSPDouble4 orderedBackwards(CDSPDouble4 a) { return __builtin_shufflevector(a, a, 3, 1, 2, 0); }
};

template <>
struct CBinLanes<CDSPDouble8>
{
    using Reals = CDSPDouble4;
    static ZTV_INLINE CDSPDouble8 alternating(double even, double odd)
    {
        return CDSPDouble8{even, odd, even, odd, even, odd, even, odd};
    }
    static ZTV_INLINE CDSPDouble8 reversed(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 6, 7, 4, 5, 2, 3, 0, 1);
    }
    static ZTV_INLINE CDSPDouble8 swapped(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6);
    }
    static ZTV_INLINE CDSPDouble8 realParts(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 0, 0, 2, 2, 4, 4, 6, 6);
    }
    static ZTV_INLINE CDSPDouble8 imaginaryParts(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 1, 1, 3, 3, 5, 5, 7, 7);
    }
    static ZTV_INLINE CDSPDouble8 spread(Reals r) { return __builtin_shufflevector(r, r, 0, 0, 1, 1, 2, 2, 3, 3); }
    static ZTV_INLINE CDSPDouble8 evens(CDSPDouble8 a, CDSPDouble8 b)
    {
        return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
    }
    static ZTV_INLINE CDSPDouble8 odds(CDSPDouble8 a, CDSPDouble8 b)
    {
        return __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
    }
    static ZTV_INLINE CDSPDouble8 lanesReversed(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    static ZTV_INLINE CDSPDouble8 ordered(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 0, 4, 1, 5, 2, 6, 3, 7);
    }
    static ZTV_INLINE CDSPDouble8 orderedBackwards(CDSPDouble8 a)
    {
        return __builtin_shufflevector(a, a, 7, 3, 6, 2, 5, 1, 4, 0);
    }
};

template <class V>
ZTV_INLINE V reversed(V a)
{
    return CBinLanes<V>::reversed(a);
}

template <class V>
ZTV_INLINE V swapped(V a)
{
    return CBinLanes<V>::swapped(a);
}

template <class V>
ZTV_INLINE V conjugated(V a)
{
    return a * CBinLanes<V>::alternating(1.0, -1.0);
}

// -i·t·d and i·conj(t)·d for twiddles t given as their doubled real and imaginary parts: one
// shuffle each. The scalar forms below round alike, lane by lane.
template <class V>
ZTV_INLINE V minusITimes(V d, V re, V im)
{
    return im * d + re * CBinLanes<V>::alternating(1.0, -1.0) * swapped(d);
}

template <class V>
ZTV_INLINE V iConjugateTimes(V d, V re, V im)
{
    return im * d + re * CBinLanes<V>::alternating(-1.0, 1.0) * swapped(d);
}

// a·b per lane pair, for the complex bins of a minimum-phase kernel.
template <class V>
ZTV_INLINE V complexProduct(V a, V b)
{
    return a * CBinLanes<V>::realParts(b)
        + swapped(a) * CBinLanes<V>::alternating(-1.0, 1.0) * CBinLanes<V>::imaginaryParts(b);
}

// Bins of a kernel spectrum times as many complex numbers: a real factor for a linear kernel
// (its real parts in both lanes of each bin).
template <class V>
ZTV_INLINE V timesKernel(V x, V kernel, bool isLinear)
{
    return isLinear ? kernel * x : complexProduct(x, kernel);
}

// Bins f/2 + 1 to f - 1 of the doubled block's spectrum, conjugates of the f-point spectrum's
// bins f - j, times the kernel's: bins<V> at a time, the source read backwards. Negating the
// imaginary slot first keeps each product what it was.
template <class V>
ZTV_INLINE void multiplyMirroredBinsIn(const double* source, const double* kernelSpectrum, double* target, int f)
{
    constexpr int n = bins<V>;
    int j = f / 2 + 1;
    for (; j + n <= f; j += n) {
        const V product = reversed(loadBins<V>(source + 2 * (f - j - (n - 1)))) * CBinLanes<V>::alternating(1.0, -1.0)
            * loadBins<V>(kernelSpectrum + 2 * j);
        storeBins(target + 2 * j, product);
    }
    const CDSPDouble2 conjugate{1.0, -1.0};
    for (; j < f; ++j)
        storeDouble2(target + 2 * j,
                     loadDouble2(source + 2 * (f - j)) * conjugate * loadDouble2(kernelSpectrum + 2 * j));
}

struct CComplex
{
    double re, im;
};

inline CComplex operator+(CComplex a, CComplex b) { return {a.re + b.re, a.im + b.im}; }
inline CComplex operator-(CComplex a, CComplex b) { return {a.re - b.re, a.im - b.im}; }
inline CComplex conj(CComplex a) { return {a.re, -a.im}; }
inline CComplex half(CComplex a) { return {0.5 * a.re, 0.5 * a.im}; }

inline CComplex minusITimes(CComplex d, double re, double im)
{
    return {im * d.re + re * d.im, im * d.im + -re * d.re};
}

inline CComplex iConjugateTimes(CComplex d, double re, double im)
{
    return {im * d.re + -re * d.im, im * d.im + re * d.re};
}

inline CComplex binAt(const double* bins, int k)
{
    return {bins[2 * k], bins[2 * k + 1]};
}

// Groups of lanes<V> complex numbers in split form: their real parts in one vector and their
// imaginary parts in another, so that the products need no shuffle. The group's numbers sit in
// the lanes in the order the unpacking shuffles leave them (for 4 lanes bins 0, 2, 1, 3), the
// same order for every operand; a group read or written backwards has its lanes reversed.
template <class V>
constexpr int lanes = int(sizeof(V) / sizeof(double));

template <class V>
struct CSplit
{
    V re, im;
};

// The lanes<V> complex numbers from source on (interleaved Re, Im), or read backwards.
template <class V>
ZTV_INLINE CSplit<V> loadSplit(const double* source)
{
    const V a = loadBins<V>(source), b = loadBins<V>(source + lanes<V>);
    return {CBinLanes<V>::evens(a, b), CBinLanes<V>::odds(a, b)};
}

template <class V>
ZTV_INLINE CSplit<V> loadSplitBackwards(const double* source)
{
    const CSplit<V> x = loadSplit<V>(source);
    return {CBinLanes<V>::lanesReversed(x.re), CBinLanes<V>::lanesReversed(x.im)};
}

template <class V>
ZTV_INLINE void storeSplit(double* target, CSplit<V> x)
{
    storeBins(target, CBinLanes<V>::evens(x.re, x.im));
    storeBins(target + lanes<V>, CBinLanes<V>::odds(x.re, x.im));
}

template <class V>
ZTV_INLINE void storeSplitBackwards(double* target, CSplit<V> x)
{
    storeSplit(target, CSplit<V>{CBinLanes<V>::lanesReversed(x.re), CBinLanes<V>::lanesReversed(x.im)});
}

// A kernel's bins as the paired products read them: a linear kernel's from its table of real
// parts, one slot a bin, a minimum-phase kernel's from its packed spectrum.
struct CKernelBins
{
    const double* spectrum;
    const double* reals;
    bool isLinear;
    explicit CKernelBins(const CDSPLowPassKernel& kernel)
        : spectrum(kernel.spectrum()), reals(kernel.binReals()), isLinear(kernel.isLinear())
    {
    }
    // Bins k to k + bins<V> - 1, a linear kernel's real parts spread into both lanes of each bin.
    template <class V>
    ZTV_INLINE V at(int k) const
    {
        if (!isLinear)
            return loadBins<V>(spectrum + 2 * k);
        typename CBinLanes<V>::Reals r;
        std::memcpy(&r, reals + k, sizeof r);
        return CBinLanes<V>::spread(r);
    }
    // Bins k to k + lanes<V> - 1 in split form, or read backwards from k + lanes<V> - 1; a linear
    // kernel's real parts only.
    template <class V>
    ZTV_INLINE CSplit<V> split(int k, bool isBackwards) const
    {
        if (!isLinear)
            return isBackwards ? loadSplitBackwards<V>(spectrum + 2 * k) : loadSplit<V>(spectrum + 2 * k);
        const V r = loadBins<V>(reals + k);
        return {isBackwards ? CBinLanes<V>::orderedBackwards(r) : CBinLanes<V>::ordered(r), V{}};
    }
    // Bin k times x (bin 0 is real in either layout).
    CComplex times(CComplex x, int k) const
    {
        if (isLinear)
            return {reals[k] * x.re, reals[k] * x.im};
        if (k == 0)
            return {spectrum[0] * x.re, spectrum[0] * x.im};
        const CComplex h = binAt(spectrum, k);
        return {x.re * h.re + -x.im * h.im, x.im * h.re + x.re * h.im};
    }
};

// Twice bin k of a real block's spectrum from the transform of its samples taken in pairs:
// a = z(k), b = conj z(length/2 - k), t = the block length's twiddle k.
inline CComplex splitRealBin(CComplex a, CComplex b, double re, double im)
{
    return (a + b) + minusITimes(a - b, re, im);
}

template <class V>
ZTV_INLINE V splitRealBins(V a, V b, V re, V im)
{
    return (a + b) + minusITimes(a - b, re, im);
}

// The twiddles of a paired transform, t(k) as (Re, Im) pairs: the scalar products take a part,
// the vector ones twiddles k to k + bins<V> - 1 with the real or the imaginary part in both lanes
// of each.
struct CTwiddles
{
    const double* pairs;
    explicit CTwiddles(const CDSPFFTObject& fft) : pairs(fft.twiddles()) {}
    double re(int k) const { return pairs[2 * k]; }
    double im(int k) const { return pairs[2 * k + 1]; }
    template <class V>
    ZTV_INLINE V reals(int k) const
    {
        return CBinLanes<V>::realParts(loadBins<V>(pairs + 2 * k));
    }
    template <class V>
    ZTV_INLINE V imaginaries(int k) const
    {
        return CBinLanes<V>::imaginaryParts(loadBins<V>(pairs + 2 * k));
    }
};

// Half of bin k of the block's real spectrum, split from the h complex bins of z (t the block
// length's twiddles), times the kernel's bin k.
ZTV_INLINE CComplex decimatedBin(const double* z, const CKernelBins& kernel, CTwiddles t, int h, int k)
{
    const CComplex x = splitRealBin(binAt(z, k), conj(binAt(z, (h - k) & (h - 1))), t.re(k), t.im(k));
    return kernel.times(half(x), k);
}

// w(k) = s + i·conj u(k)·d, and where isPair w(q - k) = conj(s - i·conj u(k)·d) as u(q - k) =
// -conj u(k), with s, d = a ± conj b for a = Y(k), b = Y(q - k). For k = q/2 both are one bin,
// which takes the second.
ZTV_INLINE void foldDecimatedBins(CComplex a, CComplex b, CTwiddles u, int k, int q, bool isPair, double* w)
{
    const CComplex s = a + conj(b), p = iConjugateTimes(a - conj(b), u.re(k), u.im(k));
    const CComplex low = s + p, high = conj(s - p);
    w[2 * k] = low.re;
    w[2 * k + 1] = low.im;
    if (isPair) {
        w[2 * (q - k)] = high.re;
        w[2 * (q - k) + 1] = high.im;
    }
}

// Bins k and q - k of the decimating product for k from begin to end - 1, a pair at a time: the
// bins the groups of lanes leave over. A function of the plain form, out of line, so that no
// vector unit's form fuses its multiply-adds (they round as the scalar forms do on every
// processor) and its loop is compiled as one, the products inlined.
__attribute__((noinline)) void decimateSingleBins(const double* z, CKernelBins kernel, CTwiddles t, CTwiddles u, int h,
                                                  int q, int begin, int end, double* w)
{
    for (int k = begin; k < end; ++k)
        foldDecimatedBins(decimatedBin(z, kernel, t, h, k), decimatedBin(z, kernel, t, h, q - k), u, k, q, true, w);
}

// The bins (xr, xi) times the kernel's bins k in split form (a linear kernel's real parts only),
// rounding as CKernelBins::times does.
template <class V>
ZTV_INLINE CSplit<V> timesKernelBins(V xr, V xi, CSplit<V> k, bool isLinear)
{
    if (isLinear)
        return CSplit<V>{k.re * xr, k.re * xi};
    return CSplit<V>{xr * k.re - xi * k.im, xi * k.re + xr * k.im};
}

// foldDecimatedBins for lanes<V> products at once: a, Y(k) to Y(k + lanes<V> - 1), and b, the
// bins q - k down to q - k - lanes<V> + 1, which go to w from bin mirror = q - k - lanes<V> + 1 on.
template <class V>
ZTV_INLINE void foldDecimatedGroups(CSplit<V> a, CSplit<V> b, CTwiddles u, int k, int mirror, double* w)
{
    const V sr = a.re + b.re, si = a.im - b.im, dr = a.re - b.re, di = a.im + b.im;
    const CSplit<V> uk = loadSplit<V>(u.pairs + 2 * k);
    const V pr = uk.im * dr - uk.re * di, pi = uk.im * di + uk.re * dr;
    storeSplit(w + 2 * k, CSplit<V>{sr + pr, si + pi});
    storeSplitBackwards(w + 2 * mirror, CSplit<V>{sr - pr, -(si - pi)});
}

// The decimating product on the half-length complex spectra. z holds the forward transform of
// the block's samples taken in pairs (f/2 complex bins), w receives q bins (w may be z: each
// step writes only bins it has read, and none that a later step reads), whose backward
// transform gives the 2q output-rate samples in pairs: the real spectrum X is split from z,
// multiplied by the kernel's for bins 0 to q, and folded at once into the spectrum of the output
// taken in pairs (w(k) = s + i·conj u(k)·d with s, d = Y(k) ± conj Y(q - k)); the bins from q on
// are dropped as in the truncated product. t: the forward length's twiddles, u: the inverse
// length's. Bins k and q - k are made together from the four bins of z they need, lanes<V> of
// each at a time in split form; every lane rounds as the scalar form does, operation for
// operation (a sum with a negated term as a difference, which rounds alike).
template <class V>
ZTV_INLINE void decimatePairedSpectrumIn(const double* z, CKernelBins kernel, CTwiddles t, CTwiddles u, int f, int q,
                                         double* w)
{
    constexpr int n = lanes<V>;
    const int h = f / 2; // complex bins of z
    // Half the real bins from a = z(j) and b = z(h - j), t(j) = (re, im), times the kernel's bins:
    // splitRealBin, half and CKernelBins::times.
    const auto kernelProduct = [&](CSplit<V> a, CSplit<V> b, V re, V im, CSplit<V> k) __attribute__((always_inline)) {
        const V dr = a.re - b.re, di = a.im + b.im;
        const V xr = 0.5 * ((a.re + b.re) + (im * dr + re * di));
        const V xi = 0.5 * ((a.im - b.im) + (im * di - re * dr));
        return timesKernelBins(xr, xi, k, kernel.isLinear);
    };

    // Bin 0 and bin q are real here, as the real inverse transform takes them; w(q) is not kept.
    foldDecimatedBins({decimatedBin(z, kernel, t, h, 0).re, 0.0}, {decimatedBin(z, kernel, t, h, q).re, 0.0}, u, 0, q,
                      false, w);
    // The groups start at bin n, aligned as the bins are; the bins before are made one by one.
    int k = std::min(n, q / 2 + 1);
    decimateSingleBins(z, kernel, t, u, h, q, 1, k, w);
    // Halving, t(q - k) = -i·conj t(k): the same table entries, which the table holds bit for bit.
    const bool isHalving = 4 * q == f;
    for (; k + n <= q / 2; k += n) {
        // X(k + j) from z(k + j) and z(h - k - j); X(q - k - j) from z(q - k - j) and z(h - q + k + j).
        const int mirror = q - k - (n - 1);
        const CSplit<V> lowT = loadSplit<V>(t.pairs + 2 * k);
        const CSplit<V> highT = isHalving ? CSplit<V>{-lowT.im, -lowT.re} : loadSplitBackwards<V>(t.pairs + 2 * mirror);
        const CSplit<V> a = kernelProduct(loadSplit<V>(z + 2 * k), loadSplitBackwards<V>(z + 2 * (h - k - (n - 1))),
                                          lowT.re, lowT.im, kernel.split<V>(k, false));
        const CSplit<V> b = kernelProduct(loadSplitBackwards<V>(z + 2 * mirror), loadSplit<V>(z + 2 * (h - q + k)),
                                          highT.re, highT.im, kernel.split<V>(mirror, true));
        foldDecimatedGroups(a, b, u, k, mirror, w);
    }
    decimateSingleBins(z, kernel, t, u, h, q, k, q / 2 + 1, w);
}

// X(k) = E(k) + t(k)·O(k) for the spectra e and o of the block's even and odd samples, times
// the kernel's bin k.
ZTV_INLINE CComplex halvedBin(const double* e, const double* o, const CKernelBins& kernel, CTwiddles t, int k)
{
    const CComplex odd = binAt(o, k);
    const double re = t.re(k), im = t.im(k);
    return kernel.times(binAt(e, k) + CComplex{odd.re * re - odd.im * im, odd.re * im + odd.im * re}, k);
}

// Bins k and q - k of the halved product for k from begin to end - 1, out of line for the reason
// decimateSingleBins is.
__attribute__((noinline)) void foldHalvedSingleBins(const double* e, const double* o, CKernelBins kernel, CTwiddles t,
                                                    CTwiddles u, int q, int begin, int end, double* w)
{
    for (int k = begin; k < end; ++k)
        foldDecimatedBins(halvedBin(e, o, kernel, t, k), halvedBin(e, o, kernel, t, q - k), u, k, q, 2 * k != q, w);
}

// The decimating product from the spectra e and o of the block's even and odd samples (bins 0
// to q each, t the block length's twiddles), folded into the q bins of w as
// decimatePairedSpectrum folds its products (u the inverse length's twiddles; w may be e: each
// step writes only bins it has read). Bins k and q - k together, lanes<V> of each at a time in
// split form, every lane rounding as the scalar form does, operation for operation.
template <class V>
ZTV_INLINE void foldHalvedSpectrumIn(const double* e, const double* o, CKernelBins kernel, CTwiddles t, CTwiddles u,
                                     int q, double* w)
{
    constexpr int n = lanes<V>;
    // halvedBin on lanes: x, y the even and odd bins, c the twiddles, h the kernel's bins.
    const auto product = [&](CSplit<V> x, CSplit<V> y, CSplit<V> c, CSplit<V> h) __attribute__((always_inline)) {
        const V xr = x.re + (y.re * c.re - y.im * c.im);
        const V xi = x.im + (y.re * c.im + y.im * c.re);
        return timesKernelBins(xr, xi, h, kernel.isLinear);
    };

    // Bin 0 and bin q are real here, as the real inverse transform takes them; w(q) is not kept.
    foldDecimatedBins({halvedBin(e, o, kernel, t, 0).re, 0.0}, {halvedBin(e, o, kernel, t, q).re, 0.0}, u, 0, q,
                      false, w);
    // The groups start at bin n, aligned as the bins are; the bins before are made one by one.
    int k = std::min(n, q / 2 + 1);
    foldHalvedSingleBins(e, o, kernel, t, u, q, 1, k, w);
    for (; k + n <= q / 2; k += n) {
        const int mirror = q - k - (n - 1);
        const CSplit<V> a = product(loadSplit<V>(e + 2 * k), loadSplit<V>(o + 2 * k), loadSplit<V>(t.pairs + 2 * k),
                                    kernel.split<V>(k, false));
        const CSplit<V> b = product(loadSplitBackwards<V>(e + 2 * mirror), loadSplitBackwards<V>(o + 2 * mirror),
                                    loadSplitBackwards<V>(t.pairs + 2 * mirror), kernel.split<V>(mirror, true));
        foldDecimatedGroups(a, b, u, k, mirror, w);
    }
    foldHalvedSingleBins(e, o, kernel, t, u, q, k, q / 2 + 1, w);
}

// The product for a kernel whose stop band covers the upper half of the inverse transform's
// band, folded at once into the spectrum of the n-sample result taken in pairs: with bins from
// n/4 on dropped (180 dB down, as in the truncated product), w(k) = Y(k)·(1 + i·conj t(k)) and
// w(n/2 - k) = conj Y(k)·(1 + i·t(k)), t the n-point twiddles. z holds the forward transform of
// the block's samples taken in pairs, from which the real bins 0 to n/4 are split: n samples
// (then w may be z), or, when isDoubled, the n/2 samples before one zero was put after each
// (the forward spectrum is the block's own, bins k and n/4 - k split together, tf its
// twiddles). bins<V> bins at a time in vector lanes; each lane rounds as the scalar form does.
template <class V>
ZTV_INLINE void foldBandLimitedSpectrumIn(const double* z, bool isDoubled, CKernelBins kernel, CTwiddles tf,
                                          CTwiddles t, int n, double* w)
{
    constexpr int m = bins<V>;
    const int h = n / 2, q = n / 4;
    const auto realBin = [&](int k) __attribute__((always_inline)) {
        if (!isDoubled)
            return half(splitRealBin(binAt(z, k), conj(binAt(z, (h - k) & (h - 1))), tf.re(k), tf.im(k)));
        // X(k) = (s + m) / 2 and X(q - k) = conj(s - m) / 2 for k up to q/2, where tf reaches.
        const int j = 2 * k <= q ? k : q - k;
        const CComplex a = binAt(z, j), b = conj(binAt(z, (q - j) & (q - 1)));
        const CComplex s = a + b, m = minusITimes(a - b, tf.re(j), tf.im(j));
        return j == k ? half(s + m) : half(conj(s - m));
    };
    const auto product = [&](int k) { return kernel.times(realBin(k), k); };
    // w(n/2 - k) = conj(Y(k) - i·conj t(k)·Y(k)).
    const auto fold = [&](int k, CComplex y) {
        const CComplex p = iConjugateTimes(y, t.re(k), t.im(k));
        const CComplex low = y + p, high = conj(y - p);
        w[2 * k] = low.re;
        w[2 * k + 1] = low.im;
        w[2 * (h - k)] = high.re;
        w[2 * (h - k) + 1] = high.im;
    };
    // The same for the real bins k to k + m - 1, in ascending lanes.
    const auto foldSome = [&](V x, int k) __attribute__((always_inline))
    {
        const V y = timesKernel(x, kernel.at<V>(k), kernel.isLinear);
        const V p = iConjugateTimes(y, t.reals<V>(k), t.imaginaries<V>(k));
        storeBins(w + 2 * k, y + p);
        storeBins(w + 2 * (h - k - (m - 1)), reversed(conjugated(y - p)));
    };

    // Bin 0 is real; bins n/4 and -n/4 both land on w(n/4), where 1 + i·conj t vanishes.
    const double dc = product(0).re;
    const CComplex edge = product(q);
    w[0] = dc;
    w[1] = dc;
    const V halves = CBinLanes<V>::alternating(0.5, 0.5);
    int low = 1, high = q; // bins low to high - 1 are left to the scalar form
    if (!isDoubled) {
        for (; low + m <= q; low += m) {
            const V b = conjugated(reversed(loadBins<V>(z + 2 * (h - low - (m - 1)))));
            foldSome(halves * splitRealBins(loadBins<V>(z + 2 * low), b, tf.reals<V>(low), tf.imaginaries<V>(low)),
                     low);
        }
    } else {
        for (; low + m <= q / 2; low += m) {
            const V a = loadBins<V>(z + 2 * low), b = conjugated(reversed(loadBins<V>(z + 2 * (q - low - (m - 1)))));
            const V s = a + b, d = minusITimes(a - b, tf.reals<V>(low), tf.imaginaries<V>(low));
            foldSome(halves * (s + d), low);
            foldSome(reversed(halves * conjugated(s - d)), q - low - (m - 1));
            high = q - low - (m - 1);
        }
    }
    for (int k = low; k < high; ++k)
        fold(k, product(k));
    w[2 * q] = 2.0 * edge.re;
    w[2 * q + 1] = -2.0 * edge.im;
}

// The products in one form per vector unit.
ZTV_VECTOR_WIDTH_FORMS(multiplyMirroredBins,
                       (const double* source, const double* kernelSpectrum, double* target, int f),
                       (source, kernelSpectrum, target, f))
ZTV_VECTOR_WIDTH_FORMS(decimatePairedSpectrum,
                       (const double* z, CKernelBins kernel, CTwiddles t, CTwiddles u, int f, int q, double* w),
                       (z, kernel, t, u, f, q, w))
ZTV_VECTOR_WIDTH_FORMS(foldHalvedSpectrum,
                       (const double* e, const double* o, CKernelBins kernel, CTwiddles t, CTwiddles u, int q,
                        double* w),
                       (e, o, kernel, t, u, q, w))
ZTV_VECTOR_WIDTH_FORMS(foldBandLimitedSpectrum,
                       (const double* z, bool isDoubled, CKernelBins kernel, CTwiddles tf, CTwiddles t, int n,
                        double* w),
                       (z, isDoubled, kernel, tf, t, n, w))

} // namespace

CDSPBlockConvolver::CDSPBlockConvolver(CDSPLowPassKernel* kernel, int up, int down, double previousLatencyFraction,
                                       int fftPlanGeneration)
    : kernel_(kernel)
    , forward_(forwardOrderOf(kernel, up), fftPlanGeneration)
    , inverse_(forward_.get())
    , up_(up)
    , down_(down)
    , blockLength_(kernel->spectrumLength())
    , zeroPhaseShift_(kernel->isLinear() ? kernel->latency() : 0)
    , upShift_(powerOfTwoShift(up))
    , downShift_(powerOfTwoShift(down))
    , isBandLimited_(kernel->cutoff <= 0.5 && upShift_ <= 1)
{
    assert(up >= 1 && down >= 1);
    const int tapCount = kernel->length();
    if (upShift_ >= 0) {
        overlap_ = (up + tapCount - 2) / up;
        step_ = blockLength_ - up * overlap_;
    } else {
        overlap_ = tapCount - 1;
        step_ = blockLength_ - (tapCount - 1);
    }

    const double x = up * previousLatencyFraction + kernel->latencyFraction();
    const int wholeShift = int(x);
    latencyFraction_ = (x - wholeShift) / down;
    latency_ = wholeShift + step_ + kernel->latency();

    if (downShift_ >= 0) {
        if (down > 1) {
            // Kept positions are the block positions that are multiples of down, so every
            // block must advance by a multiple of down, and the first kept position must be
            // the first one not dropped. A power-of-two up factor together with a power-of-two
            // down factor is a reducible ratio that the planner never builds.
            assert(upShift_ <= 0);
            const int w = step_ % down;
            overlap_ += w;
            step_ -= w;
            latency_ -= w;
            const int r = (kernel->latency() + wholeShift - zeroPhaseShift_) % down;
            prefill_ = r > 0 ? down - r : 0;
        }
        const int inverseOrder = kernel->order() + 1 - downShift_;
        if (inverseOrder != forward_->order()) {
            second_ = std::make_unique<CDSPFFTObjectHolder>(inverseOrder, fftPlanGeneration);
            inverse_ = second_->get();
        }
    } else if (forward_->order() != kernel->order() + 1) {
        second_ = std::make_unique<CDSPFFTObjectHolder>(kernel->order() + 1, fftPlanGeneration);
        inverse_ = second_->get();
    }
    isPaired_ = (downShift_ > 0 || (isBandLimited_ && inverse_->order() >= 3)) && forward_->prefersPairs() &&
                inverse_->prefersPairs();
    isHalved_ = !isPaired_ && downShift_ == 1 && upShift_ == 0 && forward_->prefersHalves() && inverse_->prefersPairs();
    readsInPlace_ = isPaired_ && upShift_ >= 0 && forward_->hasOwnPairs();
    CDSPFFTObject::requestMeasuredPlans(forward_->order());
    CDSPFFTObject::requestMeasuredPlans(inverse_->order());

    // The block and the last block's result in buffers of their own: the forward transforms
    // leave their input as it was, so the history moves once a block, within the block, and the
    // result needs no second buffer while its outputs are emitted. A paired decimating product
    // forms the inverse transform's input in the forward bins' first inverse_->length() doubles;
    // the result goes to the next ones, which the forward transform rewrites only after the
    // result's last output is emitted: one buffer less in the cache.
    assert(newSampleCount() + overlap_ == forward_->length() && overlap_ <= newSampleCount());
    const bool isResultInBins = isPaired_ && downShift_ > 0;
    const int resultSpan = isResultInBins ? 0 : (blockLength_ + 7) & ~7; // the block starts aligned, as the transforms want
    blockMemory_.allocate(std::size_t(resultSpan + forward_->length()));
    result_ = isResultInBins ? forward_->bins() + inverse_->length() : blockMemory_.data();
    block_ = blockMemory_.data() + resultSpan;
    reset();
}

CDSPBlockConvolver::~CDSPBlockConvolver()
{
    releaseLowPassKernel(kernel_);
}

void CDSPBlockConvolver::reset()
{
    moveBlockPositions(-1, newSampleCount(), overlap_);
    skip_ = latency_;
    if (isHalved_) {
        std::memset(block_, 0, std::size_t((prefill_ + 1) / 2) * sizeof(double));
        std::memset(block_ + forward_->length() / 2, 0, std::size_t(prefill_ / 2) * sizeof(double));
    } else {
        std::memset(block_, 0, std::size_t(prefill_) * sizeof(double));
    }
    need_ = step_ - prefill_;
    pendingZeros_ = 0;
    decimationPhase_ = 0;
}

void CDSPBlockConvolver::clear()
{
    reset();
}

int CDSPBlockConvolver::getRequiredInputLength(int outputPosition) const
{
    return int(down_ * latencyFraction_ / up_ + (latency_ + double(down_) * outputPosition) / up_);
}

int CDSPBlockConvolver::getMaxOutputLength(int inputCount) const
{
    return int((std::int64_t(inputCount) * up_ + down_ - 1) / down_);
}

int CDSPBlockConvolver::process(const double* input, int inputCount, double*& output)
{
    int total = inputCount * up_;
    int produced = 0;
    double* cursor = output;
    while (total > 0) {
        const int fill = step_ - need_;
        if (total < need_) {
            need_ -= total;
            writeSamples(input, fill, total);
            copyOutput(fill - zeroPhaseShift_, cursor, total, produced);
            break;
        }
        const int count = need_;
        total -= count;
        need_ = step_;
        if (readsInPlace_) {
            // The block completes within this call: the transform reads its new samples here,
            // and the block takes only those of the quarters it straddles.
            copyOutput(fill - zeroPhaseShift_, cursor, count, produced);
            completeBlock(input, fill >> upShift_);
            input += count >> upShift_;
            continue;
        }
        writeSamples(input, fill, count);
        // The outputs for these positions come from the last block's result, which the new
        // block's replaces.
        copyOutput(fill - zeroPhaseShift_, cursor, count, produced);
        completeBlock();
    }
    assert(produced <= getMaxOutputLength(inputCount));
    return produced;
}

void CDSPBlockConvolver::moveBlockPositions(int source, int target, int count)
{
    if (!isHalved_) {
        if (source < 0)
            std::memset(block_ + target, 0, std::size_t(count) * sizeof(double));
        else
            copyDoubles(block_ + target, block_ + source, count);
        return;
    }
    assert((source < 0 || source % 2 == 0) && target % 2 == 0 && count % 2 == 0);
    for (double* half : {block_, block_ + forward_->length() / 2}) {
        if (source < 0)
            std::memset(half + target / 2, 0, std::size_t(count / 2) * sizeof(double));
        else
            copyDoubles(half + target / 2, half + source / 2, count / 2);
    }
}

void CDSPBlockConvolver::writeSamples(const double*& input, int position, int count)
{
    if (isHalved_) {
        // Block position p lies in the even samples' half at p / 2, or in the odd ones' there.
        double* even = block_;
        double* odd = block_ + forward_->length() / 2;
        if (position % 2 != 0 && count > 0) {
            odd[position / 2] = *input++;
            ++position;
            --count;
        }
        int j = position / 2;
        for (; count >= 4; count -= 4, input += 4, j += 2) {
            // Two pairs at a time, dealt into the halves, in the vectors every processor has.
            const CDSPDouble2 a = loadDouble2(input), b = loadDouble2(input + 2);
            storeDouble2(even + j, __builtin_shufflevector(a, b, 0, 2));
            storeDouble2(odd + j, __builtin_shufflevector(a, b, 1, 3));
        }
        for (; count >= 2; count -= 2, input += 2, ++j) {
            even[j] = input[0];
            odd[j] = input[1];
        }
        if (count > 0)
            even[j] = *input++;
        return;
    }
    if (upShift_ >= 0) {
        // The block holds input-rate samples; the zeros are inserted in the frequency domain.
        copyDoubles(block_ + (position >> upShift_), input, count >> upShift_);
        input += count >> upShift_;
        return;
    }
    double* block = block_ + position;
    const int owedZeros = pendingZeros_ < count ? pendingZeros_ : count;
    std::memset(block, 0, std::size_t(owedZeros) * sizeof(double));
    block += owedZeros;
    pendingZeros_ -= owedZeros;
    const int remaining = count - owedZeros;
    const int wholeSamples = remaining / up_;
    for (int i = 0; i < wholeSamples; ++i) {
        *block++ = *input++;
        for (int z = 1; z < up_; ++z)
            *block++ = 0.0;
    }
    const int partial = remaining % up_;
    if (partial > 0) {
        *block++ = *input++;
        for (int z = 1; z < partial; ++z)
            *block++ = 0.0;
        pendingZeros_ = up_ - partial;
    }
}

void CDSPBlockConvolver::completeBlock(const double* input, int first)
{
    // The block holds the new samples followed by the history, the same signal rotated: the
    // transforms are circular. The last new samples become the next block's history once the
    // forward transform has read the block.
    if (isPaired_)
        completePairedBlock(input, first);
    else if (isHalved_)
        completeHalvedBlock();
    else
        transformBlock();
    const int newCount = newSampleCount();
    const int source = newCount - overlap_;
    if (input == nullptr) {
        moveBlockPositions(source, newCount, overlap_);
    } else {
        // The positions before first are in the block, the others where the caller has them.
        const int fromBlock = std::max(0, first - source);
        copyDoubles(block_ + newCount, block_ + source, fromBlock);
        copyDoubles(block_ + newCount + fromBlock, input + (source + fromBlock - first), overlap_ - fromBlock);
    }
}

void CDSPBlockConvolver::forwardPairs(const double* input, int first)
{
    if (input == nullptr) {
        forward_->forwardPairsToBins(block_);
        return;
    }
    const int quarterLength = forward_->length() / 4;
    const int newCount = newSampleCount();
    const double* quarters[4];
    for (int i = 0; i < 4; ++i) {
        const int begin = i * quarterLength, end = begin + quarterLength;
        if (begin >= first && end <= newCount) {
            // Asked for line by line ahead of the first pass, whose many streams the processor
            // would not foresee: the caller's samples are seldom in the first-level cache.
            quarters[i] = input + (begin - first);
            for (int k = 0; k < quarterLength; k += 8)
                __builtin_prefetch(quarters[i] + k);
            continue;
        }
        // A quarter read from the block, given first the part of it that only the caller has.
        const int from = std::max(begin, first), to = std::min(end, newCount);
        if (from < to)
            copyDoubles(block_ + from, input + (from - first), to - from);
        quarters[i] = block_ + begin;
    }
    forward_->forwardPairsToBins(quarters);
}

void CDSPBlockConvolver::transformBlock()
{
    // The spectrum stays in the transform objects' own bin arrays (bins 0 to N/2), so it is
    // never copied into the packed layout and out again.
    forward_->forwardToBins(block_);
    const double* source = forward_->bins();
    double* target = inverse_->bins();
    const int inverseLength = inverse_->length();
    const double* kernelSpectrum = kernel_->spectrum();
    double nyquistProduct;
    bool isMultiplied = false;
    if (upShift_ > 0) {
        // The longer block's Nyquist bin is bin 0 of the block's own spectrum.
        nyquistProduct = source[0] * kernelSpectrum[1];
        if (upShift_ == 1 && kernel_->isLinear()) {
            multiplyDoubledSpectrum(source, kernelSpectrum, target);
            isMultiplied = true;
        } else {
            extendSpectrum(source, target);
            source = target;
        }
    } else if (downShift_ > 0) {
        // The real part of the product in the Nyquist bin of the shorter inverse transform.
        const double* x = source + inverseLength;
        const double* k = kernelSpectrum + inverseLength;
        nyquistProduct = kernel_->isLinear() ? x[0] * k[0] : x[0] * k[0] - x[1] * k[1];
    } else {
        nyquistProduct = source[inverseLength] * kernelSpectrum[1];
    }
    // Bins 0 to N/2 - 1 are laid out as in the packed kernel spectrum but for slot 1, the
    // imaginary part of bin 0, which is 0 here and stays 0 in the product.
    if (!isMultiplied) {
        if (kernel_->isLinear())
            multiplySlotBySlot(source, kernelSpectrum, target, inverseLength);
        else
            multiplyPackedSpectra(source, kernelSpectrum, target, inverseLength);
    }
    target[1] = 0.0;
    target[inverseLength] = nyquistProduct;
    target[inverseLength + 1] = 0.0;

    inverse_->inverseFromBins(result_);
}

void CDSPBlockConvolver::completePairedBlock(const double* input, int first)
{
    const CKernelBins kernel(*kernel_);
    forwardPairs(input, first);
    double* z = forward_->bins();
    if (downShift_ > 0) {
        // Both transforms at half their length on the samples taken in pairs; the split of the
        // real spectra is part of the product, formed in place of the bins it is made from
        // while they are still in the cache.
        decimatePairedSpectrum(z, kernel, CTwiddles(*forward_.get()), CTwiddles(*inverse_), forward_->length(),
                               inverse_->length() / 2, z);
        inverse_->inversePairs(z, result_);
    } else {
        // The inverse at half its length, the result taken in pairs, and the forward one at half
        // its length too, at the block's rate or the input's: in place of the forward bins too
        // when both transforms have the length.
        const bool isDoubled = upShift_ == 1;
        double* w = isDoubled ? inverse_->bins() : z;
        foldBandLimitedSpectrum(z, isDoubled, kernel, CTwiddles(*forward_.get()), CTwiddles(*inverse_),
                                inverse_->length(), w);
        inverse_->inversePairs(w, result_);
    }
}

void CDSPBlockConvolver::completeHalvedBlock()
{
    // The halving keeps bins 0 to q of the block's spectrum, which the even and the odd samples'
    // spectra give with one radix-2 step; the product is folded into the spectrum of the output
    // taken in pairs as in the paired product, in place of the even samples' bins.
    forward_->forwardHalvesToBins(block_);
    double* z = forward_->bins();
    foldHalvedSpectrum(z, forward_->secondHalfBins(), CKernelBins(*kernel_), CTwiddles(*forward_.get()),
                       CTwiddles(*inverse_), inverse_->length() / 2, z);
    inverse_->inversePairs(z, result_);
}

void CDSPBlockConvolver::extendSpectrum(const double* source, double* target)
{
    // With up - 1 zeros after every sample, bin j of the longer block is bin (j mod F) of the
    // block's own F-point spectrum, conjugated above F/2.
    const int f = forward_->length();
    copyDoubles(target, source, f + 2);
    for (int j = f / 2 + 1; j < f; ++j) {
        target[2 * j] = source[2 * (f - j)];
        target[2 * j + 1] = -source[2 * (f - j) + 1];
    }
    for (int m = 2 * f; m < blockLength_; m *= 2)
        copyDoubles(target + m, target, m);
}

void CDSPBlockConvolver::multiplyDoubledSpectrum(const double* source, const double* kernelSpectrum, double* target)
{
    // extendSpectrum for one inserted zero and multiplySlotBySlot in one pass: the same products.
    const int f = forward_->length();
    multiplySlotBySlot(source, kernelSpectrum, target, f + 2);
    multiplyMirroredBins(source, kernelSpectrum, target, f);
}

void CDSPBlockConvolver::copyOutput(int position, double*& output, int count, int& produced)
{
    if (position < 0) {
        // With a zero-phase kernel the outputs for a block's first positions lie, circularly,
        // at the end of the result.
        if (position + count > 0) {
            copyOutput(blockLength_ + position, output, -position, produced);
            count += position;
            position = 0;
        } else {
            position += blockLength_;
        }
    }
    if (skip_ > 0) {
        if (skip_ >= count) {
            skip_ -= count;
            return;
        }
        position += skip_;
        count -= skip_;
        skip_ = 0;
    }

    int kept = 0;
    if (downShift_ > 0) {
        const int r = position & (down_ - 1);
        if (r > 0) {
            count -= down_ - r;
            position += down_ - r;
        }
        if (count > 0) {
            kept = (count + down_ - 1) >> downShift_;
            copyDoubles(output, result_ + (position >> downShift_), kept);
        }
    } else if (down_ > 1) {
        kept = (count + down_ - 1 - decimationPhase_) / down_;
        const double* source = result_ + position + decimationPhase_;
        for (int j = 0; j < kept; ++j)
            output[j] = source[j * down_];
        decimationPhase_ = down_ * kept + decimationPhase_ - count;
    } else {
        kept = count;
        copyDoubles(output, result_ + position, count);
    }
    output += kept;
    produced += kept;
}

#undef ZTV_INLINE // this file's own: the next file of a unity batch must not see it

} // namespace ztv
