// FFT objects on FFTW3 (double precision), repacked to and from the library's packed layout; the
// paired transforms of some lengths on complex transforms of our own where the processor has them.

#include "resampler/CDSPFFTObject.h"

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPDouble2.h"
#include "resampler/CDSPStockhamFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>

namespace ztv {

namespace {

bool isSimdAligned(const double* p)
{
    return fftw_alignment_of(const_cast<double*>(p)) == 0;
}

constexpr const char* wisdomMagic = "ztv-fft-wisdom 1";
// Imported wisdom is looked up for lengths up to 2^20 points, beyond any the stages use.
constexpr int maxImportedOrder = 20;

// Whether the paired transforms of 2^order real points are our own (and FFTW plans none for them).
bool hasOwnPairs(int order)
{
    return order >= 1 && CDSPStockhamFFT::isAvailable(order - 1);
}

// The doubles of an object's complex side: bins 0 to length/2, two doubles to spare, and the one
// more bin each split phase's spectrum has.
std::size_t binBlockLength(int order)
{
    return (std::size_t(1) << order) + 4 + 2 * std::size_t(CDSPFFTObject::splitPhasesOf(order));
}

// The split transforms' second buffer, one a thread, as its contents live for one transform only:
// the objects of all channels a job converts share it. acquire makes it as long as the object
// needs on the thread that acquires (a job's, which transforms there too), so transforms allocate
// nothing unless they run on another thread.
double* splitScratch(std::size_t doubleCount)
{
    thread_local CDSPAlignedBuffer scratch;
    if (scratch.doubleCount() < doubleCount)
        scratch.allocate(doubleCount);
    return scratch.data();
}

// Sample phases·m + p of data to place m of phase p's run (the runs one after the other), and back;
// two places of a run at a time, four phases in four pairs of pairs.
void dealPhases(const double* __restrict data, double* __restrict runs, int length, int phases)
{
    const int sub = length / phases;
    if (phases == 4) {
        for (int m = 0; m < sub; m += 2) {
            const double* x = data + 4 * m;
            const CDSPDouble2 a = loadDouble2(x), b = loadDouble2(x + 2), c = loadDouble2(x + 4),
                              d = loadDouble2(x + 6);
            storeDouble2(runs + m, __builtin_shufflevector(a, c, 0, 2));
            storeDouble2(runs + sub + m, __builtin_shufflevector(a, c, 1, 3));
            storeDouble2(runs + 2 * sub + m, __builtin_shufflevector(b, d, 0, 2));
            storeDouble2(runs + 3 * sub + m, __builtin_shufflevector(b, d, 1, 3));
        }
        return;
    }
    for (int m = 0; m < sub; m += 2)
        for (int p = 0; p < phases; ++p)
            storeDouble2(runs + p * sub + m, CDSPDouble2{data[phases * m + p], data[phases * (m + 1) + p]});
}

void gatherPhases(const double* __restrict runs, double* __restrict data, int length, int phases)
{
    const int sub = length / phases;
    if (phases == 4) {
        for (int m = 0; m < sub; m += 2) {
            const CDSPDouble2 a = loadDouble2(runs + m), b = loadDouble2(runs + sub + m);
            const CDSPDouble2 c = loadDouble2(runs + 2 * sub + m), d = loadDouble2(runs + 3 * sub + m);
            double* x = data + 4 * m;
            storeDouble2(x, __builtin_shufflevector(a, b, 0, 2));
            storeDouble2(x + 2, __builtin_shufflevector(c, d, 0, 2));
            storeDouble2(x + 4, __builtin_shufflevector(a, b, 1, 3));
            storeDouble2(x + 6, __builtin_shufflevector(c, d, 1, 3));
        }
        return;
    }
    for (int m = 0; m < sub; m += 2) {
        for (int p = 0; p < phases; ++p) {
            const CDSPDouble2 pair = loadDouble2(runs + p * sub + m);
            data[phases * m + p] = pair[0];
            data[phases * (m + 1) + p] = pair[1];
        }
    }
}

// A complex number as a (Re, Im) vector, times t or conj t.
inline CDSPDouble2 timesTwiddle(CDSPDouble2 x, CDSPDouble2 t)
{
    return splatDouble2(x[0]) * t + splatDouble2(x[1]) * CDSPDouble2{-t[1], t[0]};
}

inline CDSPDouble2 timesConjugateTwiddle(CDSPDouble2 x, CDSPDouble2 t)
{
    return splatDouble2(x[0]) * CDSPDouble2{t[0], -t[1]} + splatDouble2(x[1]) * CDSPDouble2{t[1], t[0]};
}

constexpr CDSPDouble2 conjugateSigns{1.0, -1.0};

// count runs of sub real samples each, their bins 0 to sub/2 one run after the other: runs q and
// q + count/2 are the even and the odd samples of run q of the count/2 runs of twice the length,
// whose bins 0 to sub are C(k) = A(k) + t(k)·B(k) and C(sub - k) = conj(A(k) - t(k)·B(k)), t(k) =
// e^(-2πik/(2·sub)) = twiddles[k·stride] (a table of the whole length's).
void joinHalves(const double* __restrict source, double* __restrict target, int count, int sub,
                const double* __restrict twiddles, int stride)
{
    const int m = sub / 2;
    for (int q = 0; q < count / 2; ++q) {
        const double* a = source + 2 * std::size_t(q) * (m + 1);
        const double* b = source + 2 * std::size_t(q + count / 2) * (m + 1);
        double* c = target + 2 * std::size_t(q) * (sub + 1);
        for (int k = 0; k <= m; ++k) {
            const CDSPDouble2 x = loadDouble2(a + 2 * k);
            const CDSPDouble2 y = timesTwiddle(loadDouble2(b + 2 * k), loadDouble2(twiddles + 2 * k * stride));
            storeDouble2(c + 2 * (sub - k), (x - y) * conjugateSigns);
            storeDouble2(c + 2 * k, x + y);
        }
    }
}

// The inverse of joinHalves: run q of count runs of twice sub samples (bins 0 to sub) gives the
// spectra of its even samples, A(k) = C(k) + conj C(sub - k), as run q and of its odd ones, B(k) =
// conj t(k)·(C(k) - conj C(sub - k)), as run q + count of the runs of sub samples (bins 0 to sub/2),
// so that each run's unnormalised inverse is its samples of the unnormalised inverse of the whole.
void splitHalves(const double* __restrict source, double* __restrict target, int count, int sub,
                 const double* __restrict twiddles, int stride)
{
    const int m = sub / 2;
    for (int q = 0; q < count; ++q) {
        const double* c = source + 2 * std::size_t(q) * (sub + 1);
        double* a = target + 2 * std::size_t(q) * (m + 1);
        double* b = target + 2 * std::size_t(q + count) * (m + 1);
        for (int k = 0; k <= m; ++k) {
            const CDSPDouble2 x = loadDouble2(c + 2 * k);
            const CDSPDouble2 y = loadDouble2(c + 2 * (sub - k)) * conjugateSigns;
            storeDouble2(a + 2 * k, x + y);
            storeDouble2(b + 2 * k, timesConjugateTwiddle(x - y, loadDouble2(twiddles + 2 * k * stride)));
        }
    }
}

// The joins forwardToBins runs for phases runs: by four while four or more are left, then by two.
int joinCount(int phases)
{
    int joins = 0;
    for (int count = phases; count > 1; count /= count % 4 == 0 ? 4 : 2)
        ++joins;
    return joins;
}

// t(n) = e^(-2πin/length) for n up to length/2, from the table of n up to quarter = length/4:
// t(n) = -conj t(length/2 - n) beyond it.
inline CDSPDouble2 twiddleAt(const double* twiddles, int quarter, int n)
{
    return n <= quarter ? loadDouble2(twiddles + 2 * n)
                        : loadDouble2(twiddles + 2 * (2 * quarter - n)) * CDSPDouble2{-1.0, 1.0};
}

// -i·x and i·x.
inline CDSPDouble2 timesMinusI(CDSPDouble2 x) { return CDSPDouble2{x[1], -x[0]}; }
inline CDSPDouble2 timesI(CDSPDouble2 x) { return CDSPDouble2{-x[1], x[0]}; }

// One bin k of joinQuarters and of splitQuarters: e the four runs' bins, x the join's; y the
// spectrum's bins, p the four runs'; t1 to t3 the twiddles t(k), t(2k), t(3k).
inline void joinQuarterBin(const double* const* e, double* x, int sub, int k, CDSPDouble2 t1, CDSPDouble2 t2,
                           CDSPDouble2 t3)
{
    const CDSPDouble2 z0 = loadDouble2(e[0] + 2 * k);
    const CDSPDouble2 z1 = timesTwiddle(loadDouble2(e[1] + 2 * k), t1);
    const CDSPDouble2 z2 = timesTwiddle(loadDouble2(e[2] + 2 * k), t2);
    const CDSPDouble2 z3 = timesTwiddle(loadDouble2(e[3] + 2 * k), t3);
    const CDSPDouble2 s = z0 + z2, d = z0 - z2, u = z1 + z3, v = timesMinusI(z1 - z3);
    storeDouble2(x + 2 * (sub - k), (d - v) * conjugateSigns);
    storeDouble2(x + 2 * (2 * sub - k), (s - u) * conjugateSigns);
    storeDouble2(x + 2 * (sub + k), d + v);
    storeDouble2(x + 2 * k, s + u);
}

inline void splitQuarterBin(const double* y, double* const* p, int sub, int k, CDSPDouble2 t1, CDSPDouble2 t2,
                            CDSPDouble2 t3)
{
    const CDSPDouble2 y0 = loadDouble2(y + 2 * k), y1 = loadDouble2(y + 2 * (sub + k));
    const CDSPDouble2 y2 = loadDouble2(y + 2 * (2 * sub - k)) * conjugateSigns;
    const CDSPDouble2 y3 = loadDouble2(y + 2 * (sub - k)) * conjugateSigns;
    const CDSPDouble2 s = y0 + y2, d = y0 - y2, u = y1 + y3, v = timesI(y1 - y3);
    storeDouble2(p[0] + 2 * k, s + u);
    storeDouble2(p[1] + 2 * k, timesConjugateTwiddle(d + v, t1));
    storeDouble2(p[2] + 2 * k, timesConjugateTwiddle(s - u, t2));
    storeDouble2(p[3] + 2 * k, timesConjugateTwiddle(d - v, t3));
}

// joinHalves four runs at a time: runs q + j·count/4, j = 0 to 3, are the samples 4m + j of run q
// of the count/4 runs of four times the length L = 4·sub, whose bins k + r·sub for k up to sub/2
// are the sums over j of t(jk)·(-i)^(jr)·E_j(k), t(n) = e^(-2πin/L) = the whole length's t(n·stride);
// bins 0 to 2·sub are kept, those above 2·sub as the conjugates of their mirrors.
void joinQuarters(const double* __restrict source, double* __restrict target, int count, int sub,
                  const double* __restrict twiddles, int quarter, int stride)
{
    const int m = sub / 2;
    const int runs = count / 4;
    for (int q = 0; q < runs; ++q) {
        const double* e[4];
        for (int j = 0; j < 4; ++j)
            e[j] = source + 2 * std::size_t(q + j * runs) * (m + 1);
        double* x = target + 2 * std::size_t(q) * (2 * sub + 1);
        for (int k = 0; k <= m; ++k)
            joinQuarterBin(e, x, sub, k, twiddleAt(twiddles, quarter, k * stride),
                           twiddleAt(twiddles, quarter, 2 * k * stride), twiddleAt(twiddles, quarter, 3 * k * stride));
    }
}

// The inverse of joinQuarters: run q of count runs of L = 4·sub samples (bins 0 to 2·sub) gives the
// spectra P_j(k) = conj t(jk)·(the sum over r of i^(jr)·Y(k + r·sub)) of its samples 4m + j as runs
// q + j·count of sub samples (bins 0 to sub/2), Y(k + r·sub) read as conjugate mirrors above 2·sub.
void splitQuarters(const double* __restrict source, double* __restrict target, int count, int sub,
                   const double* __restrict twiddles, int quarter, int stride)
{
    const int m = sub / 2;
    for (int q = 0; q < count; ++q) {
        const double* y = source + 2 * std::size_t(q) * (2 * sub + 1);
        double* p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = target + 2 * std::size_t(q + j * count) * (m + 1);
        for (int k = 0; k <= m; ++k)
            splitQuarterBin(y, p, sub, k, twiddleAt(twiddles, quarter, k * stride),
                            twiddleAt(twiddles, quarter, 2 * k * stride), twiddleAt(twiddles, quarter, 3 * k * stride));
    }
}

// Complex numbers as (Re, Im) lane pairs in vectors V of binsPerVector<V> of them, for the radix-4
// steps over the whole length: a real or an imaginary part in both lanes of its number, the two
// parts swapped, the numbers in reverse order (for runs of bins read or written backwards).
template <class V>
constexpr int binsPerVector = int(sizeof(V) / (2 * sizeof(double)));

template <class V, std::size_t... I>
inline __attribute__((always_inline)) V realPartsOf(V a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, int(I & ~std::size_t(1))...);
}

template <class V, std::size_t... I>
inline __attribute__((always_inline)) V imaginaryPartsOf(V a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, int(I | 1)...);
}

template <class V, std::size_t... I>
inline __attribute__((always_inline)) V swappedOf(V a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, int(I ^ 1)...);
}

template <class V, std::size_t... I>
inline __attribute__((always_inline)) V reversedOf(V a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, int(2 * binsPerVector<V> - 2 - (I & ~std::size_t(1)) + (I & 1))...);
}

template <class V>
struct CLanes
{
    using Indices = std::make_index_sequence<2 * binsPerVector<V>>;
    static inline __attribute__((always_inline)) V load(const double* source)
    {
        V value;
        std::memcpy(&value, source, sizeof value);
        return value;
    }
    static inline __attribute__((always_inline)) void store(double* target, V value)
    {
        std::memcpy(target, &value, sizeof value);
    }
    static inline __attribute__((always_inline)) V alternating(double even, double odd)
    {
        V value;
        for (int i = 0; i < 2 * binsPerVector<V>; ++i)
            value[i] = i % 2 == 0 ? even : odd;
        return value;
    }
    static inline __attribute__((always_inline)) V swapped(V a) { return swappedOf(a, Indices{}); }
    static inline __attribute__((always_inline)) V reversed(V a) { return reversedOf(a, Indices{}); }
    static inline __attribute__((always_inline)) V conjugate(V a) { return a * alternating(1.0, -1.0); }
    // -i·x and i·x, lane for lane as the scalar forms.
    static inline __attribute__((always_inline)) V timesMinusI(V x) { return swapped(x) * alternating(1.0, -1.0); }
    static inline __attribute__((always_inline)) V timesI(V x) { return swapped(x) * alternating(-1.0, 1.0); }
    // timesTwiddle and timesConjugateTwiddle, lane for lane.
    static inline __attribute__((always_inline)) V timesTwiddle(V x, V t)
    {
        return realPartsOf(x, Indices{}) * t + imaginaryPartsOf(x, Indices{}) * (swapped(t) * alternating(-1.0, 1.0));
    }
    static inline __attribute__((always_inline)) V timesConjugateTwiddle(V x, V t)
    {
        return realPartsOf(x, Indices{}) * (t * alternating(1.0, -1.0)) + imaginaryPartsOf(x, Indices{}) * swapped(t);
    }
};

// joinQuarters for the last join (four runs of sub samples into the whole length, stride 1),
// binsPerVector<V> bins at a time; t2 and t3 the split twiddles. Each lane rounds as joinQuarters
// does, and the bins that two steps give (sub, sub/2, 3·sub/2) keep the same one.
template <class V>
inline __attribute__((always_inline)) void
joinWholeQuartersIn(const double* __restrict source, double* __restrict target, int sub, const double* __restrict t1,
                    const double* __restrict t2, const double* __restrict t3)
{
    using L = CLanes<V>;
    constexpr int n = binsPerVector<V>;
    const int m = sub / 2;
    const double* e[4];
    for (int j = 0; j < 4; ++j)
        e[j] = source + 2 * std::size_t(j) * (m + 1);
    int k = 0;
    for (; k + n <= m; k += n) {
        const V z0 = L::load(e[0] + 2 * k);
        const V z1 = L::timesTwiddle(L::load(e[1] + 2 * k), L::load(t1 + 2 * k));
        const V z2 = L::timesTwiddle(L::load(e[2] + 2 * k), L::load(t2 + 2 * k));
        const V z3 = L::timesTwiddle(L::load(e[3] + 2 * k), L::load(t3 + 2 * k));
        const V s = z0 + z2, d = z0 - z2, u = z1 + z3, v = L::timesMinusI(z1 - z3);
        L::store(target + 2 * (sub - k - (n - 1)), L::reversed(L::conjugate(d - v)));
        L::store(target + 2 * (2 * sub - k - (n - 1)), L::reversed(L::conjugate(s - u)));
        L::store(target + 2 * (sub + k), d + v);
        L::store(target + 2 * k, s + u);
    }
    for (; k <= m; ++k)
        joinQuarterBin(e, target, sub, k, loadDouble2(t1 + 2 * k), loadDouble2(t2 + 2 * k), loadDouble2(t3 + 2 * k));
}

// splitQuarters for the first split (the whole length into four runs of sub samples),
// binsPerVector<V> bins at a time, each lane rounding as splitQuarters does.
template <class V>
inline __attribute__((always_inline)) void
splitWholeQuartersIn(const double* __restrict source, double* __restrict target, int sub, const double* __restrict t1,
                     const double* __restrict t2, const double* __restrict t3)
{
    using L = CLanes<V>;
    constexpr int n = binsPerVector<V>;
    const int m = sub / 2;
    double* p[4];
    for (int j = 0; j < 4; ++j)
        p[j] = target + 2 * std::size_t(j) * (m + 1);
    int k = 0;
    for (; k + n <= m + 1; k += n) {
        const V y0 = L::load(source + 2 * k), y1 = L::load(source + 2 * (sub + k));
        const V y2 = L::conjugate(L::reversed(L::load(source + 2 * (2 * sub - k - (n - 1)))));
        const V y3 = L::conjugate(L::reversed(L::load(source + 2 * (sub - k - (n - 1)))));
        const V s = y0 + y2, d = y0 - y2, u = y1 + y3, v = L::timesI(y1 - y3);
        L::store(p[0] + 2 * k, s + u);
        L::store(p[1] + 2 * k, L::timesConjugateTwiddle(d + v, L::load(t1 + 2 * k)));
        L::store(p[2] + 2 * k, L::timesConjugateTwiddle(s - u, L::load(t2 + 2 * k)));
        L::store(p[3] + 2 * k, L::timesConjugateTwiddle(d - v, L::load(t3 + 2 * k)));
    }
    for (; k <= m; ++k)
        splitQuarterBin(source, p, sub, k, loadDouble2(t1 + 2 * k), loadDouble2(t2 + 2 * k), loadDouble2(t3 + 2 * k));
}

ZTV_VECTOR_WIDTH_FORMS(joinWholeQuarters,
                       (const double* __restrict source, double* __restrict target, int sub,
                        const double* __restrict t1, const double* __restrict t2, const double* __restrict t3),
                       (source, target, sub, t1, t2, t3))
ZTV_VECTOR_WIDTH_FORMS(splitWholeQuarters,
                       (const double* __restrict source, double* __restrict target, int sub,
                        const double* __restrict t1, const double* __restrict t2, const double* __restrict t3),
                       (source, target, sub, t1, t2, t3))

// Complex number 4m + j of data (count of them) to place m of run j, the runs one after the other.
void dealComplexQuarters(const double* __restrict data, double* __restrict runs, int count)
{
    const int sub = count / 4;
    for (int m = 0; m < sub; ++m)
        for (int j = 0; j < 4; ++j)
            storeDouble2(runs + 2 * (j * sub + m), loadDouble2(data + 2 * (4 * m + j)));
}

// The radix-4 step of a complex transform of 4·sub points from the transforms Y_j of its numbers
// 4m + j (four runs of sub, one after the other, in source): X(k + r·sub) = the sum over j of
// w(jk)·(∓i)^(jr)·Y_j(k), w(n) = e^(∓2πin/(4·sub)), the upper signs forward. w holds e^(-2πin/(4·sub))
// for n = k, 2k and 3k, three runs of sub; backward takes their conjugates. binsPerVector<V>
// numbers at a time.
template <class V>
inline __attribute__((always_inline)) void joinComplexQuartersIn(const double* __restrict source,
                                                                 double* __restrict target, int sub,
                                                                 const double* __restrict w, bool isForward)
{
    using L = CLanes<V>;
    constexpr int n = binsPerVector<V>;
    const double* y[4];
    for (int j = 0; j < 4; ++j)
        y[j] = source + 2 * std::size_t(j) * sub;
    const auto twiddled = [&](int j, int k) __attribute__((always_inline)) {
        const V x = L::load(y[j] + 2 * k), t = L::load(w + 2 * (std::size_t(j - 1) * sub + k));
        return isForward ? L::timesTwiddle(x, t) : L::timesConjugateTwiddle(x, t);
    };
    for (int k = 0; k < sub; k += n) {
        const V z0 = L::load(y[0] + 2 * k), z1 = twiddled(1, k), z2 = twiddled(2, k), z3 = twiddled(3, k);
        const V s = z0 + z2, d = z0 - z2, u = z1 + z3, v = isForward ? L::timesMinusI(z1 - z3) : L::timesI(z1 - z3);
        L::store(target + 2 * k, s + u);
        L::store(target + 2 * (sub + k), d + v);
        L::store(target + 2 * (2 * sub + k), s - u);
        L::store(target + 2 * (3 * sub + k), d - v);
    }
}

ZTV_VECTOR_WIDTH_FORMS(joinComplexQuarters,
                       (const double* __restrict source, double* __restrict target, int sub,
                        const double* __restrict w, bool isForward),
                       (source, target, sub, w, isForward))

std::uint64_t checksumOf(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
    for (const char c : text) {
        hash ^= std::uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

// The plans every object of one length transforms with. Estimated sets own all their plans and
// the twiddles; a measured set owns its aligned plans and borrows the unaligned ones and the
// twiddles of the estimated set (buffers of the library are aligned; the unaligned plans are the
// rare fallback).
struct CDSPFFTPlanSet
{
    fftw_plan forward = nullptr;
    fftw_plan forwardUnaligned = nullptr;
    fftw_plan inverse = nullptr;
    fftw_plan inverseUnaligned = nullptr;
    fftw_plan pairsForward = nullptr; // half-length complex; null where prefersPairs is false
    fftw_plan pairsInverse = nullptr;
    fftw_plan halvesForward = nullptr; // two half-length real ones; null where prefersHalves is false
    fftw_plan splitForward = nullptr; // the split phases' real ones; null where isSplit is false
    fftw_plan splitInverse = nullptr;
    fftw_plan pairsSplitForward = nullptr; // four complex ones of a quarter of the paired length;
    fftw_plan pairsSplitInverse = nullptr; // null where isPairsSplit is false
    // The paired transforms of our own where the processor has them, in place of FFTW's for every
    // generation: owned by the estimated set, borrowed by the measured ones.
    std::unique_ptr<CDSPStockhamFFT> ownPairsBlock;
    const CDSPStockhamFFT* ownPairs = nullptr;
    bool isMeasured = false;
    // Measured by the patient planner (or taken from its wisdom): nothing left to refine.
    bool isRefined = false;
    int generation = CDSPFFTObject::estimatedPlans;
    // The measured set this one replaced, which objects of the generations before this one's
    // still take; owned by this set.
    CDSPFFTPlanSet* earlier = nullptr;
    CDSPAlignedBuffer twiddleBlock; // estimated sets only
    const double* twiddles = nullptr;
    // t(2k) and then t(3k) for k = 0 to length/8, as the twiddles, where isSplit: the split's
    // radix-4 step over the whole length reads them a vector at a time.
    CDSPAlignedBuffer splitTwiddles;
    // e^(-2πin/P) for n = k, 2k and 3k, k below P/4, P = length/2, where isPairsSplit.
    CDSPAlignedBuffer pairsSplitTwiddles;
};

// The free lists, one per order, the plan sets and the FFT lock; and the planner lock: every
// FFTW planner call of the library (plan creation and destruction, wisdom) happens under it, as
// FFTW's planner is not thread-safe. The FFT lock is never held while waiting for the planner.
class CDSPFFTCache
{
public:
    CDSPFFTCache()
    {
        std::lock_guard<std::mutex> planner(plannerMutex_);
        keepWisdom();
    }
    ~CDSPFFTCache()
    {
        // A measuring thread holds the cache while it measures, so it has left its body by now;
        // the cache ends on that very thread when it let go of it last.
        if (measurer_.joinable()) {
            if (measurer_.get_id() == std::this_thread::get_id())
                measurer_.detach();
            else
                measurer_.join();
        }
        for (int order = CDSPFFTObject::maxOrder; order >= 0; --order)
            CDSPFFTObject::destroyList(heads_[order]);
        std::lock_guard<std::mutex> planner(plannerMutex_);
        for (int order = 0; order <= CDSPFFTObject::maxOrder; ++order) {
            for (CDSPFFTPlanSet* set : {measured_[order], estimated_[order]}) {
                while (set != nullptr) {
                    CDSPFFTPlanSet* earlier = set->earlier;
                    destroyAlignedPlans(*set);
                    if (!set->isMeasured) {
                        fftw_destroy_plan(set->forwardUnaligned);
                        fftw_destroy_plan(set->inverseUnaligned);
                    }
                    delete set;
                    set = earlier;
                }
            }
        }
    }

    CDSPFFTCache(const CDSPFFTCache&) = delete;
    CDSPFFTCache& operator=(const CDSPFFTCache&) = delete;

    static std::shared_ptr<CDSPFFTCache> instance()
    {
        static const std::shared_ptr<CDSPFFTCache> cache = std::make_shared<CDSPFFTCache>();
        return cache;
    }

private:
    friend class CDSPFFTObject;

    // The estimated set of an order, made on first use. Called without the FFT lock. While the
    // prepared orders are being made, a stage that needs one of them waits for it there: were it
    // to wait for the planner lock, the preparing thread could take that lock again for the next
    // order, and for the measurement after the last, before the stage's thread woke.
    const CDSPFFTPlanSet* estimatedSet(int order)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (order <= CDSPFFTObject::maxPreparedOrder)
                estimateMade_.wait(lock, [&] { return preparation_ != Preparation::running || estimated_[order] != nullptr; });
            if (estimated_[order] != nullptr)
                return estimated_[order];
        }
        return makeEstimatedSet(order);
    }

    const CDSPFFTPlanSet* makeEstimatedSet(int order)
    {
        std::lock_guard<std::mutex> planner(plannerMutex_);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (estimated_[order] != nullptr)
                return estimated_[order];
        }
        auto* set = new CDSPFFTPlanSet;
        planAligned(order, FFTW_ESTIMATE, *set);
        planUnaligned(order, *set);
        makeTwiddles(order, *set);
        if (hasOwnPairs(order)) {
            set->ownPairsBlock = std::make_unique<CDSPStockhamFFT>(order - 1);
            set->ownPairs = set->ownPairsBlock.get();
        }
        if (set->splitForward != nullptr)
            makeSplitTwiddles(order, *set);
        if (set->pairsSplitForward != nullptr)
            makePairsSplitTwiddles(order, *set);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            estimated_[order] = set;
        }
        estimateMade_.notify_all();
        return set;
    }

    // The estimated sets of the orders the stages use, once, before the first measurement or
    // import: each under the planner lock of its own, so that a stage that needs a longer one
    // meanwhile waits for a single estimate at most. A second caller waits for the first.
    void prepareEstimatedSets()
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (preparation_ != Preparation::notStarted) {
                estimateMade_.wait(lock, [&] { return preparation_ == Preparation::done; });
                return;
            }
            preparation_ = Preparation::running;
        }
        for (int order = 0; order <= CDSPFFTObject::maxPreparedOrder; ++order)
            makeEstimatedSet(order);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            preparation_ = Preparation::done;
        }
        estimateMade_.notify_all();
    }

    // Under the planner lock. The planning arrays are only looked at for their layout and
    // alignment (and written by a measurement): plans are executed on the callers' arrays.
    // Returns false when flags hold FFTW_WISDOM_ONLY and the wisdom has no plan.
    static bool planAligned(int order, unsigned flags, CDSPFFTPlanSet& set)
    {
        const int length = 1 << order;
        CDSPAlignedBuffer real{std::size_t(length)};
        CDSPAlignedBuffer complexSide{binBlockLength(order)};
        auto* bins = reinterpret_cast<fftw_complex*>(complexSide.data());
        set.forward = fftw_plan_dft_r2c_1d(length, real.data(), bins, flags);
        set.inverse = fftw_plan_dft_c2r_1d(length, bins, real.data(), flags);
        bool isMade = set.forward != nullptr && set.inverse != nullptr;
        // Where our own paired transforms serve, they serve at every generation: no paired plans,
        // and neither the halves nor the paired split, which stand in for slow estimated ones.
        const bool isOwnPaired = hasOwnPairs(order);
        // Estimated paired plans of the lengths that never take them are not made.
        if (order >= 1 && !isOwnPaired && (flags != FFTW_ESTIMATE || order <= CDSPFFTObject::maxEstimatedPairsOrder)) {
            auto* pairs = reinterpret_cast<fftw_complex*>(real.data());
            set.pairsForward = fftw_plan_dft_1d(length / 2, pairs, bins, FFTW_FORWARD, flags);
            set.pairsInverse = fftw_plan_dft_1d(length / 2, bins, pairs, FFTW_BACKWARD, flags);
            isMade = isMade && set.pairsForward != nullptr && set.pairsInverse != nullptr;
        }
        if (flags == FFTW_ESTIMATE && order > CDSPFFTObject::maxEstimatedPairsOrder && !isOwnPaired) {
            // The two halves, their bins one after the other.
            const int half = length / 2;
            set.halvesForward = fftw_plan_many_dft_r2c(1, &half, 2, real.data(), nullptr, 1, half, bins, nullptr, 1,
                                                       length / 4 + 1, flags);
            isMade = isMade && set.halvesForward != nullptr;
        }
        if (flags == FFTW_ESTIMATE && order >= CDSPFFTObject::minSplitOrder) {
            // The phases one after the other, in the real samples and in the bins.
            const int phases = CDSPFFTObject::splitPhasesOf(order);
            const int sub = length / phases;
            set.splitForward = fftw_plan_many_dft_r2c(1, &sub, phases, real.data(), nullptr, 1, sub, bins, nullptr, 1,
                                                      sub / 2 + 1, flags);
            set.splitInverse = fftw_plan_many_dft_c2r(1, &sub, phases, bins, nullptr, 1, sub / 2 + 1, real.data(),
                                                      nullptr, 1, sub, flags);
            isMade = isMade && set.splitForward != nullptr && set.splitInverse != nullptr;
        }
        if (flags == FFTW_ESTIMATE && order == CDSPFFTObject::pairsSplitOrder && !isOwnPaired) {
            // The four quarters of the paired numbers one after the other, out of place.
            const int sub = length / 8;
            auto* pairs = reinterpret_cast<fftw_complex*>(real.data());
            set.pairsSplitForward =
                fftw_plan_many_dft(1, &sub, 4, pairs, nullptr, 1, sub, bins, nullptr, 1, sub, FFTW_FORWARD, flags);
            set.pairsSplitInverse =
                fftw_plan_many_dft(1, &sub, 4, pairs, nullptr, 1, sub, bins, nullptr, 1, sub, FFTW_BACKWARD, flags);
            isMade = isMade && set.pairsSplitForward != nullptr && set.pairsSplitInverse != nullptr;
        }
        if (isMade)
            return true;
        destroyAlignedPlans(set);
        return false;
    }

    static void destroyAlignedPlans(CDSPFFTPlanSet& set)
    {
        for (fftw_plan* plan : {&set.forward, &set.inverse, &set.pairsForward, &set.pairsInverse, &set.halvesForward,
                                &set.splitForward, &set.splitInverse, &set.pairsSplitForward, &set.pairsSplitInverse}) {
            if (*plan != nullptr)
                fftw_destroy_plan(*plan);
            *plan = nullptr;
        }
    }

    // Each twiddle from the nearer end of the quarter wave, so both halves are as exact as the
    // library's sine and cosine.
    static void makeTwiddles(int order, CDSPFFTPlanSet& set)
    {
        const int length = 1 << order;
        const int quarter = length / 4;
        set.twiddleBlock.allocate(2 * std::size_t(quarter) + 2);
        double* t = set.twiddleBlock.data();
        for (int k = 0; k <= quarter; ++k) {
            const bool isNearStart = 2 * k <= quarter;
            const double angle = 2.0 * M_PI * double(isNearStart ? k : quarter - k) / double(length);
            const double c = std::cos(angle), s = std::sin(angle);
            t[2 * k] = isNearStart ? c : s;
            t[2 * k + 1] = isNearStart ? -s : -c;
        }
        set.twiddles = t;
    }

    // Copies of the twiddles' table entries, bit for bit.
    static void makeSplitTwiddles(int order, CDSPFFTPlanSet& set)
    {
        const int quarter = (1 << order) / 4;
        const int count = quarter / 2 + 1;
        set.splitTwiddles.allocate(4 * std::size_t(count));
        for (int j = 2; j <= 3; ++j)
            for (int k = 0; k < count; ++k)
                storeDouble2(set.splitTwiddles.data() + 2 * ((j - 2) * count + k),
                             twiddleAt(set.twiddles, quarter, j * k));
    }

    // From the twiddles' table entries, bit for bit: e^(-2πin/P) = t(2n) for n up to P/2 and
    // conj t(2(P - n)) beyond.
    static void makePairsSplitTwiddles(int order, CDSPFFTPlanSet& set)
    {
        const int quarter = (1 << order) / 4;
        const int pairs = (1 << order) / 2, sub = pairs / 4;
        set.pairsSplitTwiddles.allocate(6 * std::size_t(sub));
        for (int j = 1; j <= 3; ++j) {
            for (int k = 0; k < sub; ++k) {
                const int n = j * k;
                const CDSPDouble2 w = 2 * n <= pairs ? twiddleAt(set.twiddles, quarter, 2 * n)
                                                     : twiddleAt(set.twiddles, quarter, 2 * (pairs - n)) * conjugateSigns;
                storeDouble2(set.pairsSplitTwiddles.data() + 2 * ((j - 1) * sub + k), w);
            }
        }
    }

    static void planUnaligned(int order, CDSPFFTPlanSet& set)
    {
        const int length = 1 << order;
        CDSPAlignedBuffer real{std::size_t(length)};
        CDSPAlignedBuffer complexSide{std::size_t(length) + 2};
        auto* bins = reinterpret_cast<fftw_complex*>(complexSide.data());
        set.forwardUnaligned = fftw_plan_dft_r2c_1d(length, real.data(), bins, FFTW_ESTIMATE | FFTW_UNALIGNED);
        set.inverseUnaligned = fftw_plan_dft_c2r_1d(length, bins, real.data(), FFTW_ESTIMATE | FFTW_UNALIGNED);
    }

    // Makes the measured set of an order from flags (a measurement, a patient one, or wisdom
    // only) and publishes it under the next generation, a patient set in place of one that is
    // not; false when the planner gave no plan.
    bool makeMeasuredSet(int order, unsigned flags)
    {
        auto* set = new CDSPFFTPlanSet;
        set->isMeasured = true;
        set->isRefined = (flags & FFTW_PATIENT) != 0;
        bool isMade = false;
        {
            std::lock_guard<std::mutex> planner(plannerMutex_);
            isMade = planAligned(order, flags, *set);
            // Plans made from wisdom alone add none: the import has kept it.
            if ((flags & FFTW_WISDOM_ONLY) == 0)
                keepWisdom();
        }
        if (!isMade) {
            delete set;
            return false;
        }
        const CDSPFFTPlanSet* estimated = estimatedSet(order);
        set->forwardUnaligned = estimated->forwardUnaligned;
        set->inverseUnaligned = estimated->inverseUnaligned;
        set->twiddles = estimated->twiddles;
        set->ownPairs = estimated->ownPairs;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            CDSPFFTPlanSet* current = measured_[order];
            if (current == nullptr || (set->isRefined && !current->isRefined)) {
                set->generation = ++generation_;
                set->earlier = current;
                measured_[order] = set;
                return true;
            }
        }
        // Published meanwhile (an import beside a measurement): the first set stays.
        std::lock_guard<std::mutex> planner(plannerMutex_);
        destroyAlignedPlans(*set);
        delete set;
        return true;
    }

    // Under the planner lock, after every change of the library's wisdom: a copy that
    // exportWisdom hands out without the planner lock, which a measurement holds for seconds.
    void keepWisdom()
    {
        std::string text;
        if (char* exported = fftw_export_wisdom_to_string()) {
            text = exported;
            fftw_free(exported);
        }
        std::lock_guard<std::mutex> guard(mutex_);
        wisdom_ = std::move(text);
    }

    // The measuring thread's body: one order at a time until both queues are empty, every
    // measurement before any refinement.
    void measureQueued(const std::function<void()>& beforeRefining)
    {
        prepareEstimatedSets();
        bool isRefining = false;
        for (;;) {
            int order = -1;
            unsigned flags = FFTW_MEASURE;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (!measurements_.pop(order)) {
                    flags = FFTW_PATIENT;
                    if (!refinements_.pop(order)) {
                        isMeasuring_ = false;
                        idle_.notify_all();
                        return;
                    }
                }
            }
            if (flags == FFTW_PATIENT && !isRefining && beforeRefining)
                beforeRefining();
            isRefining = isRefining || flags == FFTW_PATIENT;
            // The estimated plans first: made after the measurement, they would take its wisdom
            // (a length beyond the prepared ones).
            estimatedSet(order);
            makeMeasuredSet(order, flags);
        }
    }

    // Orders waiting for the measuring thread, first in first out, each once.
    struct COrderQueue
    {
        bool isQueued[CDSPFFTObject::maxOrder + 1] = {};
        int orders[CDSPFFTObject::maxOrder + 1] = {};
        int count = 0;

        // False when the order has been queued before.
        bool push(int order)
        {
            if (isQueued[order])
                return false;
            isQueued[order] = true;
            orders[count++] = order;
            return true;
        }
        bool pop(int& order)
        {
            if (count == 0)
                return false;
            order = orders[0];
            std::copy(orders + 1, orders + count, orders);
            --count;
            return true;
        }
    };

    std::mutex mutex_;         // the FFT lock
    std::mutex plannerMutex_;  // the planner lock
    std::condition_variable idle_; // signalled when the measuring thread ends
    std::condition_variable estimateMade_; // signalled after each estimated set, and when prepared
    enum class Preparation { notStarted, running, done };
    Preparation preparation_ = Preparation::notStarted;
    CDSPFFTObject* heads_[CDSPFFTObject::maxOrder + 1] = {};
    CDSPFFTPlanSet* estimated_[CDSPFFTObject::maxOrder + 1] = {};
    CDSPFFTPlanSet* measured_[CDSPFFTObject::maxOrder + 1] = {};
    COrderQueue measurements_;
    COrderQueue refinements_;
    int generation_ = CDSPFFTObject::estimatedPlans;
    bool isMeasuringAllowed_ = false;
    bool isRefiningAllowed_ = false;
    std::string wisdom_; // the library's wisdom as keepWisdom last saw it
    CDSPFFTObject::ThreadWrapper threadWrapper_;
    std::function<void()> beforeRefining_;
    bool isMeasuring_ = false;
    std::thread measurer_;
};

CDSPFFTObject::CDSPFFTObject(int order)
    : order_(order)
    , length_(1 << order)
    , inverseLength_(1.0 / double(1 << order))
{
    complexBlock_.allocate(binBlockLength(order));
}

bool CDSPFFTObject::hasMeasuredPlans() const
{
    return plans_->isMeasured;
}

int CDSPFFTObject::plansGeneration() const
{
    return plans_->generation;
}

void CDSPFFTObject::forward(const double* data, double* spectrum)
{
    forwardWholeToBins(data);
    // The bins are Re/Im of bins 0 to N/2 interleaved; the packed layout is the same run with
    // the two purely real bins folded into slots 0 and 1.
    const double* complex = complexBlock_.data();
    spectrum[0] = complex[0];
    if (length_ > 1) {
        spectrum[1] = complex[length_];
        std::memcpy(spectrum + 2, complex + 2, std::size_t(length_ - 2) * sizeof(double));
    }
}

void CDSPFFTObject::inverse(const double* spectrum, double* data)
{
    double* complex = complexBlock_.data();
    complex[0] = spectrum[0];
    complex[1] = 0.0;
    if (length_ > 1) {
        std::memcpy(complex + 2, spectrum + 2, std::size_t(length_ - 2) * sizeof(double));
        complex[length_] = spectrum[1];
        complex[length_ + 1] = 0.0;
    }
    inverseWholeFromBins(data);
}

void CDSPFFTObject::forwardToBins(const double* data)
{
    if (!isSplit() || !isSimdAligned(data)) {
        forwardWholeToBins(data);
        return;
    }
    // The phases' transforms and then the joins, by four while four runs or more are left, from
    // buffer to buffer, the last join into the bins.
    const int phases = splitPhases();
    const int quarter = length_ / 4;
    double* scratch = splitScratch(scratchDoubleCount());
    double* source = joinCount(phases) % 2 != 0 ? complexBlock_.data() : scratch;
    double* target = source == scratch ? complexBlock_.data() : scratch;
    dealPhases(data, source, length_, phases);
    fftw_execute_dft_r2c(plans_->splitForward, source, reinterpret_cast<fftw_complex*>(target));
    for (int count = phases, sub = length_ / phases; count > 1;) {
        std::swap(source, target);
        if (count == 4) {
            const double* t2 = plans_->splitTwiddles.data();
            joinWholeQuarters(source, target, sub, plans_->twiddles, t2, t2 + 2 * (sub / 2 + 1));
            count /= 4;
            sub *= 4;
        } else if (count % 4 == 0) {
            joinQuarters(source, target, count, sub, plans_->twiddles, quarter, length_ / (4 * sub));
            count /= 4;
            sub *= 4;
        } else {
            joinHalves(source, target, count, sub, plans_->twiddles, length_ / (2 * sub));
            count /= 2;
            sub *= 2;
        }
    }
}

void CDSPFFTObject::inverseFromBins(double* data)
{
    if (!isSplit() || !isSimdAligned(data)) {
        inverseWholeFromBins(data);
        return;
    }
    // The splits, by four while four runs or more are to come (either order of the steps gives
    // the transform), from buffer to buffer, then the phases' transforms into the other one.
    const int phases = splitPhases();
    const int quarter = length_ / 4;
    double* source = complexBlock_.data();
    double* target = splitScratch(scratchDoubleCount());
    for (int count = 1, sub = length_; count < phases; std::swap(source, target)) {
        if (phases / count >= 4) {
            sub /= 4;
            const double* t2 = plans_->splitTwiddles.data();
            if (count == 1)
                splitWholeQuarters(source, target, sub, plans_->twiddles, t2, t2 + 2 * (sub / 2 + 1));
            else
                splitQuarters(source, target, count, sub, plans_->twiddles, quarter, length_ / (4 * sub));
            count *= 4;
        } else {
            sub /= 2;
            splitHalves(source, target, count, sub, plans_->twiddles, length_ / (2 * sub));
            count *= 2;
        }
    }
    fftw_execute_dft_c2r(plans_->splitInverse, reinterpret_cast<fftw_complex*>(source), target);
    gatherPhases(target, data, length_, phases);
}

void CDSPFFTObject::forwardWholeToBins(const double* data)
{
    // Out of place, r2c keeps its input: the caller's array is only read.
    fftw_execute_dft_r2c(isSimdAligned(data) ? plans_->forward : plans_->forwardUnaligned, const_cast<double*>(data),
                         reinterpret_cast<fftw_complex*>(complexBlock_.data()));
}

void CDSPFFTObject::inverseWholeFromBins(double* data)
{
    fftw_execute_dft_c2r(isSimdAligned(data) ? plans_->inverse : plans_->inverseUnaligned,
                         reinterpret_cast<fftw_complex*>(complexBlock_.data()), data);
}

bool CDSPFFTObject::isSplit() const { return plans_->splitForward != nullptr; }

void CDSPFFTObject::forwardPairsToBins(const double* data)
{
    assert(prefersPairs() && isSimdAligned(data));
    if (plans_->ownPairs != nullptr) {
        plans_->ownPairs->forward(data, complexBlock_.data(), splitScratch(scratchDoubleCount()));
        return;
    }
    if (!isPairsSplit()) {
        fftw_execute_dft(plans_->pairsForward, reinterpret_cast<fftw_complex*>(const_cast<double*>(data)),
                         reinterpret_cast<fftw_complex*>(complexBlock_.data()));
        return;
    }
    // Dealt into the bins, transformed into the scratch, joined back into the bins.
    double* scratch = splitScratch(scratchDoubleCount());
    double* bins = complexBlock_.data();
    dealComplexQuarters(data, bins, length_ / 2);
    fftw_execute_dft(plans_->pairsSplitForward, reinterpret_cast<fftw_complex*>(bins),
                     reinterpret_cast<fftw_complex*>(scratch));
    joinComplexQuarters(scratch, bins, length_ / 8, plans_->pairsSplitTwiddles.data(), true);
}

void CDSPFFTObject::forwardPairsToBins(const double* const (&quarters)[4])
{
    assert(hasOwnPairs());
    plans_->ownPairs->forward(quarters, complexBlock_.data(), splitScratch(scratchDoubleCount()));
}

void CDSPFFTObject::inversePairsFromBins(double* data)
{
    inversePairs(complexBlock_.data(), data);
}

void CDSPFFTObject::inversePairs(double* bins, double* data)
{
    assert(prefersPairs() && isSimdAligned(bins) && isSimdAligned(data));
    if (plans_->ownPairs != nullptr) {
        plans_->ownPairs->backward(bins, data, splitScratch(scratchDoubleCount()));
        return;
    }
    if (!isPairsSplit()) {
        fftw_execute_dft(plans_->pairsInverse, reinterpret_cast<fftw_complex*>(bins),
                         reinterpret_cast<fftw_complex*>(data));
        return;
    }
    // Dealt into the scratch, transformed into the bins, joined into data.
    double* scratch = splitScratch(scratchDoubleCount());
    dealComplexQuarters(bins, scratch, length_ / 2);
    fftw_execute_dft(plans_->pairsSplitInverse, reinterpret_cast<fftw_complex*>(scratch),
                     reinterpret_cast<fftw_complex*>(bins));
    joinComplexQuarters(bins, data, length_ / 8, plans_->pairsSplitTwiddles.data(), false);
}

bool CDSPFFTObject::isPairsSplit() const
{
    return plans_->pairsSplitForward != nullptr;
}

void CDSPFFTObject::forwardHalvesToBins(const double* data)
{
    assert(prefersHalves() && isSimdAligned(data));
    fftw_execute_dft_r2c(plans_->halvesForward, const_cast<double*>(data), reinterpret_cast<fftw_complex*>(complexBlock_.data()));
}

bool CDSPFFTObject::prefersHalves() const
{
    return plans_->halvesForward != nullptr;
}

const double* CDSPFFTObject::twiddles() const
{
    return plans_->twiddles;
}

bool CDSPFFTObject::prefersPairs() const
{
    return plans_->pairsForward != nullptr || plans_->ownPairs != nullptr;
}

bool CDSPFFTObject::hasOwnPairs() const
{
    return plans_->ownPairs != nullptr;
}

std::size_t CDSPFFTObject::scratchDoubleCount() const
{
    return plans_->ownPairs != nullptr ? std::max(complexBlock_.doubleCount(), CDSPStockhamFFT::scratchDoubleCount(order_ - 1))
                                       : complexBlock_.doubleCount();
}

CDSPFFTObject* CDSPFFTObject::acquire(int order, int planGeneration)
{
    assert(order >= 0 && order <= maxOrder);
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    const CDSPFFTPlanSet* estimated = cache->estimatedSet(order);
    CDSPFFTObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(cache->mutex_);
        object = cache->heads_[order];
        if (object != nullptr)
            cache->heads_[order] = object->next_;
        const CDSPFFTPlanSet* measured = cache->measured_[order];
        while (measured != nullptr && measured->generation > planGeneration)
            measured = measured->earlier;
        if (object == nullptr)
            object = new CDSPFFTObject(order);
        object->plans_ = measured != nullptr ? measured : estimated;
    }
    object->next_ = nullptr;
    object->cache_ = std::move(cache);
    if (object->isSplit() || object->isPairsSplit() || object->hasOwnPairs())
        splitScratch(object->scratchDoubleCount());
    return object;
}

void CDSPFFTObject::giveBack(CDSPFFTObject* object)
{
    // The reference is dropped after the lock is left: when it is the last one, the cache
    // destructor frees every idle object, this one included.
    std::shared_ptr<CDSPFFTCache> cache = std::move(object->cache_);
    {
        std::lock_guard<std::mutex> guard(cache->mutex_);
        object->plans_ = nullptr;
        object->next_ = cache->heads_[object->order_];
        cache->heads_[object->order_] = object;
    }
}

int CDSPFFTObject::planGeneration()
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    return cache->generation_;
}

void CDSPFFTObject::setThreadWrapper(ThreadWrapper wrapper)
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    cache->threadWrapper_ = std::move(wrapper);
}

void CDSPFFTObject::setBeforeRefining(std::function<void()> hook)
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    cache->beforeRefining_ = std::move(hook);
}

void CDSPFFTObject::allowPlanMeasurement()
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    cache->isMeasuringAllowed_ = true;
}

void CDSPFFTObject::allowPlanRefinement()
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    cache->isRefiningAllowed_ = true;
}

void CDSPFFTObject::requestMeasuredPlans(int order)
{
    assert(order >= 0 && order <= maxOrder);
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    if (!cache->isMeasuringAllowed_ || order < measuredMinOrder)
        return;
    const CDSPFFTPlanSet* measured = cache->measured_[order];
    bool isQueued = measured == nullptr && cache->measurements_.push(order);
    if (cache->isRefiningAllowed_ && (measured == nullptr || !measured->isRefined))
        isQueued = cache->refinements_.push(order) || isQueued;
    if (isQueued && !cache->isMeasuring_) {
        // The last thread has returned from its body (it cleared isMeasuring_ under this lock),
        // so joining it here is immediate.
        if (cache->measurer_.joinable())
            cache->measurer_.join();
        cache->isMeasuring_ = true;
        // The thread holds the cache until its queue is done: a program that ends meanwhile does
        // not wait for a measurement (a long transform's takes seconds), which it could not keep
        // anyway.
        cache->measurer_ = std::thread(
            [cache, wrapper = cache->threadWrapper_, beforeRefining = cache->beforeRefining_]() mutable {
                if (wrapper)
                    wrapper([&] { cache->measureQueued(beforeRefining); });
                else
                    cache->measureQueued(beforeRefining);
                cache.reset();
            });
    }
}

void CDSPFFTObject::waitForMeasuredPlans()
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::unique_lock<std::mutex> lock(cache->mutex_);
    cache->idle_.wait(lock, [&] { return !cache->isMeasuring_; });
}

std::string CDSPFFTObject::exportWisdom()
{
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::string body;
    {
        std::lock_guard<std::mutex> guard(cache->mutex_);
        body = cache->wisdom_;
    }
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(checksumOf(body)));
    return std::string(wisdomMagic) + "\n" + fftw_version + "\n" + checksum + "\n" + body;
}

bool CDSPFFTObject::importWisdom(const std::string& bytes)
{
    // magic, library version and checksum lines, then the library's own text
    std::size_t lineStart = 0;
    std::string lines[3];
    for (std::string& line : lines) {
        const std::size_t end = bytes.find('\n', lineStart);
        if (end == std::string::npos)
            return false;
        line = bytes.substr(lineStart, end - lineStart);
        lineStart = end + 1;
    }
    const std::string body = bytes.substr(lineStart);
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(checksumOf(body)));
    if (lines[0] != wisdomMagic || lines[1] != fftw_version || lines[2] != checksum || body.empty() ||
        body.find('\0') != std::string::npos)
        return false;

    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    cache->prepareEstimatedSets();
    {
        std::lock_guard<std::mutex> planner(cache->plannerMutex_);
        if (fftw_import_wisdom_from_string(body.c_str()) == 0)
            return false;
        cache->keepWisdom();
    }
    for (int order = measuredMinOrder; order <= maxImportedOrder; ++order) {
        {
            std::lock_guard<std::mutex> guard(cache->mutex_);
            if (cache->measured_[order] != nullptr)
                continue;
        }
        if (!cache->makeMeasuredSet(order, FFTW_PATIENT | FFTW_WISDOM_ONLY))
            cache->makeMeasuredSet(order, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    }
    return true;
}

void CDSPFFTObject::destroyList(CDSPFFTObject* object)
{
    while (object != nullptr) {
        CDSPFFTObject* next = object->next_;
        delete object;
        object = next;
    }
}

void multiplyPackedSpectra(const double* a, const double* b, double* dst, int length)
{
    dst[0] = a[0] * b[0];
    if (length < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        // (ar + i·ai)(br + i·bi) = ar·(br, bi) + ai·(-bi, br), two lanes at once.
        const CDSPDouble2 x = loadDouble2(a + i);
        const CDSPDouble2 y = loadDouble2(b + i);
        const CDSPDouble2 ySwapped = {-y[1], y[0]};
        storeDouble2(dst + i, splatDouble2(x[0]) * y + splatDouble2(x[1]) * ySwapped);
    }
}

namespace {

template <class V>
inline __attribute__((always_inline)) void multiplySlotBySlotWideIn(const double* a, const double* b, double* dst,
                                                                    int length)
{
    constexpr int width = int(sizeof(V) / sizeof(double));
    int i = 0;
    for (; i + width <= length; i += width) {
        V x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        x *= y;
        std::memcpy(dst + i, &x, sizeof x);
    }
    for (; i < length; ++i)
        dst[i] = a[i] * b[i];
}

// A vector at a time, in one form per vector unit; a product rounds the same in any lane width,
// so every form gives the bits of the scalar twin.
ZTV_VECTOR_WIDTH_FORMS(multiplySlotBySlotWide, (const double* a, const double* b, double* dst, int length),
                       (a, b, dst, length))

} // namespace

void multiplySlotBySlot(const double* a, const double* b, double* dst, int length)
{
    multiplySlotBySlotWide(a, b, dst, length);
}

void multiplyPackedSpectraScalar(const double* a, const double* b, double* dst, int length)
{
    dst[0] = a[0] * b[0];
    if (length < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        const double re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const double im = a[i] * b[i + 1] + a[i + 1] * b[i];
        dst[i] = re;
        dst[i + 1] = im;
    }
}

void multiplySlotBySlotScalar(const double* a, const double* b, double* dst, int length)
{
    for (int i = 0; i < length; ++i)
        dst[i] = a[i] * b[i];
}

} // namespace ztv
