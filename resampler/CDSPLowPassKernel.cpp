/*
 * Designs low-pass kernels as ready-made spectra and shares them between users through one list
 * guarded by a mutex. getLowPassKernel() searches the list; on a miss it may delete the least
 * recently used kernel, then design() builds the taps, makes them minimum-phase if asked, scales
 * them and transforms them in place. Each kernel obtained must be given back with
 * releaseLowPassKernel(). A referenced kernel keeps the cache alive through a shared pointer, so
 * the cache's destructor runs only when no kernel is in use.
 */
#include "resampler/CDSPLowPassKernel.h"

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPLowPassDesign.h"

#include <cassert>
#include <cmath>
#include <mutex>
#include <new>

namespace ztv {

namespace {

constexpr int cacheSoftLimit = 96;
constexpr double magnitudeLogFloor = 1e-300; // keeps log() finite on zero magnitudes

// Binary digits of x; 1 for 0.
int binaryDigits(int x)
{
    int digits = 1;
    while ((x >> digits) != 0)
        ++digits;
    return digits;
}

int log2Exact(int powerOfTwo)
{
    int order = 0;
    while ((1 << order) < powerOfTwo)
        ++order;
    return order;
}

// Replaces taps[0 .. length-1] by the minimum-phase response of the same magnitude (real cepstrum,
// scaled by the transform length) and returns the group delay at 0 Hz in samples.
double makeMinimumPhase(double* taps, int length)
{
    // The logarithm of the magnitudes has a cepstrum longer than the taps; the long transform
    // keeps its wrap-around small. 201 taps need 3216 points and get 4096.
    int transformLength = 1;
    while (transformLength < 16 * length)
        transformLength *= 2;
    const int half = transformLength / 2;
    CDSPFFTObjectHolder fft(log2Exact(transformLength));
    CDSPAlignedBuffer x{std::size_t(transformLength)};
    CDSPAlignedBuffer magnitudes{std::size_t(half) + 1};
    double* data = x.data();
    double* magnitude = magnitudes.data();

    for (int n = 0; n < length; ++n)
        data[n] = taps[n];
    fft->forward(data, data);

    // The transform packs its two purely real bins, 0 Hz and Nyquist, into slots 0 and 1; bin j
    // fills slots 2j and 2j + 1.
    magnitude[0] = data[0];
    magnitude[half] = data[1];
    data[0] = std::log(std::fabs(data[0]) + magnitudeLogFloor);
    data[1] = std::log(std::fabs(data[1]) + magnitudeLogFloor);
    for (int j = 1; j < half; ++j) {
        magnitude[j] = std::sqrt(data[2 * j] * data[2 * j] + data[2 * j + 1] * data[2 * j + 1]);
        data[2 * j] = std::log(magnitude[j] + magnitudeLogFloor);
        data[2 * j + 1] = 0.0;
    }

    // The odd part of the real cepstrum transforms into the minimum phase (a Hilbert transform).
    fft->inverse(data, data);
    const double scale = 1.0 / transformLength;
    // An odd sequence is zero at its own mirror points, 0 and half; the negative positions, stored
    // above half, get the opposite sign.
    data[0] = 0.0;
    for (int n = 1; n < half; ++n)
        data[n] *= scale;
    data[half] = 0.0;
    for (int n = half + 1; n < transformLength; ++n)
        data[n] *= -scale;

    fft->forward(data, data);
    for (int j = 1; j < half; ++j) {
        const double phi = data[2 * j + 1];
        data[2 * j] = magnitude[j] * std::cos(phi);
        data[2 * j + 1] = magnitude[j] * std::sin(phi);
    }
    data[0] = magnitude[0];
    data[1] = magnitude[half];
    fft->inverse(data, data);
    for (int n = 0; n < length; ++n)
        taps[n] = data[n];

    // Group delay from the phase at 0 and at a tiny frequency.
    auto phaseAt = [&](double omega) {
        const double twoCos = 2.0 * std::cos(omega);
        double cosPrevious = std::cos(-omega), cosCurrent = 1.0;
        double sinPrevious = std::sin(-omega), sinCurrent = 0.0;
        double c = 0.0, s = 0.0;
        for (int n = 0; n < length; ++n) {
            c += taps[n] * cosCurrent;
            s += taps[n] * sinCurrent;
            const double cosNext = twoCos * cosCurrent - cosPrevious;
            const double sinNext = twoCos * sinCurrent - sinPrevious;
            cosPrevious = cosCurrent;
            cosCurrent = cosNext;
            sinPrevious = sinCurrent;
            sinCurrent = sinNext;
        }
        return std::atan2(s, c);
    };
    // At so small an angle sin(n omega) is n omega and the cosines are 1, so the quotient comes to
    // sum(n taps[n]) / sum(taps[n]): taps 1, 1 give a delay of 0.5.
    constexpr double omega = 1e-9;
    const double phi0 = phaseAt(0.0);
    double phi1 = phaseAt(omega);
    // With a negative tap sum phi0 is pi and phi1 can land just above -pi; the added turn undoes
    // that jump.
    if (std::fabs(phi1 - phi0) > M_PI)
        phi1 += phi1 > phi0 ? -2.0 * M_PI : 2.0 * M_PI;
    return (phi1 - phi0) / omega;
}

} // namespace

// The kernel list (most recently used first), its count and the kernel lock.
class CDSPLowPassKernelCache
{
public:
    CDSPLowPassKernelCache() = default;
    ~CDSPLowPassKernelCache() { CDSPLowPassKernel::destroyList(head_); }

    CDSPLowPassKernelCache(const CDSPLowPassKernelCache&) = delete;
    CDSPLowPassKernelCache& operator=(const CDSPLowPassKernelCache&) = delete;

    static std::shared_ptr<CDSPLowPassKernelCache> instance()
    {
        static const std::shared_ptr<CDSPLowPassKernelCache> cache = std::make_shared<CDSPLowPassKernelCache>();
        return cache;
    }

private:
    friend class CDSPLowPassKernel;
    friend CDSPLowPassKernel* getLowPassKernel(double, double, double, int, double);
    friend void releaseLowPassKernel(CDSPLowPassKernel*);

    // previous must be the direct predecessor of kernel, or null when kernel is already the head.
    // The caller holds the mutex.
    void moveToFront(CDSPLowPassKernel* kernel, CDSPLowPassKernel* previous)
    {
        if (previous == nullptr)
            return;
        previous->next_ = kernel->next_;
        kernel->next_ = head_;
        head_ = kernel;
    }

    std::mutex mutex_;
    CDSPLowPassKernel* head_ = nullptr;
    int count_ = 0;
};

CDSPLowPassKernel::CDSPLowPassKernel(double cutoff, double transitionBand, double attenuation, int phase, double gain)
    : cutoff(cutoff)
    , transitionBand(transitionBand)
    , attenuation(attenuation)
    , phase(phase)
    , gain(gain)
{
}

CDSPLowPassKernel::~CDSPLowPassKernel()
{
    std::free(spectrumBlock_);
}

// Doubles are compared exactly, so 0.3 and 0.1 + 0.2 are different keys and get separate kernels.
bool CDSPLowPassKernel::hasKey(double cutoffValue, double band, double attenuationDb, int phaseValue, double gainValue) const
{
    return cutoff == cutoffValue && transitionBand == band && attenuation == attenuationDb && gain == gainValue
        && phase == phaseValue;
}

void CDSPLowPassKernel::design()
{
    const CDSPLowPassShape shape = lowPassShape(cutoff, transitionBand, lowPassFormulaAttenuation(transitionBand, attenuation));
    const int t = shape.tapHalfCount;
    length_ = 2 * t + 1;
    // The transform of 2^(order_ + 1) points is at least four times as long as the taps: t = 100
    // gives 2t = 200 with 8 digits, order 9 and 1024 points for 201 taps.
    order_ = binaryDigits(2 * t) + 1;
    const int slotCount = spectrumLength();
    // malloc need not return a 64-byte boundary, so slack is added for alignUp64() and the raw
    // pointer is kept for free().
    spectrumBlock_ = std::malloc(std::size_t(slotCount) * sizeof(double) + alignmentBytes);
    if (spectrumBlock_ == nullptr)
        throw std::bad_alloc();
    spectrum_ = static_cast<double*>(alignUp64(spectrumBlock_));
    double* taps = spectrum_; // the taps are built in place of the spectrum
    buildLowPassTaps(shape, taps);

    isLinear_ = phase == 0;
    if (isLinear_) {
        latency_ = t;
        latencyFraction_ = 0.0;
    } else {
        const double delay = makeMinimumPhase(taps, length_);
        latency_ = int(delay);
        latencyFraction_ = delay - latency_;
    }

    double sum = 0.0;
    for (int n = 0; n < length_; ++n)
        sum += taps[n];
    // Dividing by the sum sets the gain at 0 Hz and cancels the factor makeMinimumPhase() left;
    // slotCount makes up for forward() and inverse() not scaling.
    const double scale = gain / (sum * slotCount);

    CDSPFFTObjectHolder fft(order_ + 1);
    if (isLinear_) {
        // Zero phase: the centre at position 0, the negative side wrapped to the end.
        for (int j = 0; j <= t; ++j)
            taps[j] = taps[t + j] * scale;
        // Wipes the old taps t + 1 to 2t, so it must follow the move above, which reads them.
        for (int n = t + 1; n < slotCount - t; ++n)
            taps[n] = 0.0;
        for (int j = 1; j <= t; ++j)
            taps[slotCount - j] = taps[j];
        fft->forward(taps, spectrum_);
        // Symmetric taps have a real spectrum, so the imaginary slots are free to repeat the real
        // part; multiplying slot by slot then scales both parts of a signal bin alike. Slots 0 and
        // 1 already hold real values.
        for (int slot = 2; slot < slotCount; slot += 2)
            spectrum_[slot + 1] = spectrum_[slot];
        // Takes bins 0 to slotCount / 4: with 1024 slots that is 257 values, up to half the
        // Nyquist bin 512.
        binReals_.resize(std::size_t(slotCount / 4) + 1);
        for (std::size_t k = 0; k < binReals_.size(); ++k)
            binReals_[k] = spectrum_[2 * k];
    } else {
        for (int n = 0; n < length_; ++n)
            taps[n] *= scale;
        for (int n = length_; n < slotCount; ++n)
            taps[n] = 0.0;
        fft->forward(taps, spectrum_);
    }
}

int CDSPLowPassKernel::referenceCount() const
{
    std::shared_ptr<CDSPLowPassKernelCache> cache = CDSPLowPassKernelCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    return referenceCount_;
}

int CDSPLowPassKernel::cachedKernelCount()
{
    std::shared_ptr<CDSPLowPassKernelCache> cache = CDSPLowPassKernelCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    return cache->count_;
}

void CDSPLowPassKernel::destroyList(CDSPLowPassKernel* kernel)
{
    while (kernel != nullptr) {
        CDSPLowPassKernel* next = kernel->next_;
        delete kernel;
        kernel = next;
    }
}

CDSPLowPassKernel* getLowPassKernel(double cutoff, double transitionBand, double attenuation, int phase, double gain)
{
    std::shared_ptr<CDSPLowPassKernelCache> cache = CDSPLowPassKernelCache::instance();
    // Held through the design as well, so two threads asking for the same key cannot build it
    // twice; other requests wait meanwhile.
    std::lock_guard<std::mutex> guard(cache->mutex_);

    CDSPLowPassKernel* previous = nullptr;
    CDSPLowPassKernel* kernel = cache->head_;
    // Stops at a match or at the last kernel, with previous one step behind, so a miss leaves the
    // least recently used kernel at hand.
    while (kernel != nullptr && !kernel->hasKey(cutoff, transitionBand, attenuation, phase, gain)) {
        if (kernel->next_ == nullptr)
            break;
        previous = kernel;
        kernel = kernel->next_;
    }

    if (kernel != nullptr && kernel->hasKey(cutoff, transitionBand, attenuation, phase, gain)) {
        if (kernel->referenceCount_++ == 0)
            kernel->cacheWhileReferenced_ = cache;
        cache->moveToFront(kernel, previous);
        return kernel;
    }

    // A miss: at most one kernel, the least recently used, is dealt with, so the cache stays
    // near its limit without ever deleting a kernel still in use.
    if (kernel != nullptr && cache->count_ >= cacheSoftLimit) {
        if (kernel->referenceCount_ == 0) {
            if (previous != nullptr)
                previous->next_ = nullptr;
            else
                cache->head_ = nullptr;
            delete kernel;
            --cache->count_;
        } else {
            // Still in use, so it goes to the front and the next miss looks at another; the count
            // then passes the limit.
            cache->moveToFront(kernel, previous);
        }
    }

    auto* created = new CDSPLowPassKernel(cutoff, transitionBand, attenuation, phase, gain);
    try {
        created->design();
    } catch (...) {
        // Out of memory: the kernel never reached the list.
        delete created;
        throw;
    }
    created->referenceCount_ = 1;
    created->cacheWhileReferenced_ = cache;
    created->next_ = cache->head_;
    cache->head_ = created;
    ++cache->count_;
    return created;
}

void releaseLowPassKernel(CDSPLowPassKernel* kernel)
{
    // The referenced kernel holds its cache; the static instance may already be gone at exit.
    CDSPLowPassKernelCache* owner = kernel->cacheWhileReferenced_.get();
    std::shared_ptr<CDSPLowPassKernelCache> cache;
    {
        std::lock_guard<std::mutex> guard(owner->mutex_);
        assert(kernel->referenceCount_ > 0);
        // At zero the kernel stays in the list, ready for the next hit; only its hold on the cache
        // is given up.
        if (--kernel->referenceCount_ == 0)
            cache = std::move(kernel->cacheWhileReferenced_);
    }
    // Dropped after the lock is left: when it is the cache's last reference, the cache deletes
    // every kernel.
}

} // namespace ztv
