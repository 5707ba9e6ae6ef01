#include "resampler/CDSPLowPassKernel.h"

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPKaiserWindow.h"
#include "resampler/CDSPLowPassCorrections.h"

#include <cassert>
#include <cmath>
#include <mutex>

namespace ztv {

namespace {

constexpr int cacheSoftLimit = 96;
constexpr double windowBeta = 125.0;
constexpr double logFloor = 1e-300; // keeps log() finite on zero magnitudes

// log(x + sqrt(x·x + 1)) written out, as the fitted formulas were evaluated that way.
double asinhFitted(double x)
{
    return std::log(x + std::sqrt(x * x + 1.0));
}

// The transition band, relative to the cutoff, decides which set of fitted formulas applies.
enum class DesignClass { wide = 0, medium = 1, narrow = 2 };

DesignClass classOf(double relativeBand)
{
    if (relativeBand >= 0.25)
        return DesignClass::wide;
    return relativeBand >= 0.1 ? DesignClass::medium : DesignClass::narrow;
}

// The attenuation that enters the fitted formulas: the asked one plus a margin by class and
// level, plus a small tabulated correction.
double adjustedAttenuation(DesignClass designClass, double attenuationDb)
{
    static constexpr double margins[3][3] = { // >= 117 dB, [60, 117), < 60 dB
        {1.6, 1.91, 2.25}, {0.69, 0.73, 1.13}, {0.21, 0.25, 0.36}};
    const int level = attenuationDb >= 117.0 ? 0 : attenuationDb >= 60.0 ? 1 : 2;
    const int c = int(designClass);
    const double a = attenuationDb + margins[c][level];
    int index = int(std::floor((a - 49.0) * lowPassCorrectionLastIndex / 176.25 + 0.5));
    if (index < 0)
        index = 0;
    if (index > lowPassCorrectionLastIndex)
        index = lowPassCorrectionLastIndex;
    return a + lowPassCorrections[c][index] / lowPassCorrectionDivisors[c];
}

struct KernelShape
{
    double exponent;     // p: the Kaiser window is raised to |p|
    double lengthFactor; // e: half-length 0.25·e/cutoff
    double cutoffShift;  // g: the sinc cutoff is (1 - g)·cutoff
};

KernelShape shapeOf(DesignClass designClass, double l, double m)
{
    const double P = std::cos(0.00785021930010397 * m);
    const double Q = std::cos(0.103208573657699 * m + 0.633854318781239);
    const double E = std::exp(0.0779275237937911 * m);
    const double p = (7.43932822146293e-08 * m - 0.000903555213543865 - 1.37304948662012e-05 * P) * m
        + 0.000102747434588003 * P * Q - 0.00798132247867036 - 0.0969365532127236 * E;
    double e = 0.0;
    double g = 0.0;
    if (p <= 0.067665322581) {
        switch (designClass) {
        case DesignClass::wide: {
            e = 2.6778150875894 / l + 300.547590563091 * std::atan(std::atan(2.68959772209918 * p))
                / ((5.5099277187035 - std::tanh(std::cos(asinhFitted(m)))) * l);
            const double r = std::pow(std::atan2(1.12018764830637, l), 2.10988901686912 * e - 20.9691278378345);
            g = 0.987205355829873 * l + 1.00011788929851 * std::atan2(-0.321432067051302 - 6.19131357321578 * std::sqrt(p),
                -1.14861472207245 / (e - 14.1821147585957) + (std::pow(0.9521145021664, r) + e));
            break;
        }
        case DesignClass::medium:
            e = (142.064321294568 * p + 1.56688617018066 - 0.022953443903576 * m
                    + 0.00419441117131136 * std::cos(243.633511747297 * p) - 0.026629568860284 * std::cos(127.715550622571 * p)) / l;
            g = 0.982299356642411 * l + 0.999441744774215 * asinhFitted((-0.361783054039583 - 5.80540593623676 * std::sqrt(p)) / e);
            break;
        case DesignClass::narrow:
            e = (269.183679500541 * p * std::cos(std::atan2(std::cosh(0.988861169868941 - 17.2201556280744 * p), 1.08340138240431 * p)
                    + 5.73225668178813) + 2.45739657014937) / l;
            g = (2.291956939 - 4.67538973161837 * p - 1.668433124 * std::pow(p, p) + 0.01942450693 * l * e) * l;
            break;
        }
    } else {
        switch (designClass) {
        case DesignClass::wide:
            e = (1.50258368698213 - 0.0105440479814834 * m + 158.556968859477 * std::tanh(57.9466246871383 * std::tanh(p)) * asinhFitted(p)) / l;
            g = 0.994024401639321 * l + (-0.236282717577215 - 6.8724924545387 * std::sqrt(std::sin(p))) / e;
            break;
        case DesignClass::medium:
            e = (1.50277377248945 - 0.0108380943845632 * m + 158.222625721046 * std::tanh(42.072277322604 * p + 1.02875299001715) * asinhFitted(p)) / l;
            g = 0.992539376734551 * l + (-0.251747813037178 - 6.74159892452584 * std::sqrt(std::tanh(std::tanh(std::tan(p))))) / e;
            break;
        case DesignClass::narrow:
            e = ((1.15990238966306 - 5.02124037125213 * p) * p - 0.158676856669827 * m * std::cos((1.1609073390614 - 6.33932586197475 * p * p) * p)) / l;
            g = (0.867344453126885 - 0.0745653568081453 * p + 0.052693817907757 * std::log(p)
                    + 0.0895511178735932 * std::atan(59.7538527741309 * p)) * l;
            break;
        }
    }
    return {p, e, g};
}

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

    magnitude[0] = data[0];
    magnitude[half] = data[1];
    data[0] = std::log(std::fabs(data[0]) + logFloor);
    data[1] = std::log(std::fabs(data[1]) + logFloor);
    for (int j = 1; j < half; ++j) {
        magnitude[j] = std::sqrt(data[2 * j] * data[2 * j] + data[2 * j + 1] * data[2 * j + 1]);
        data[2 * j] = std::log(magnitude[j] + logFloor);
        data[2 * j + 1] = 0.0;
    }

    // The odd part of the real cepstrum transforms into the minimum phase (a Hilbert transform).
    fft->inverse(data, data);
    const double scale = 1.0 / transformLength;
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
    constexpr double omega = 1e-9;
    const double phi0 = phaseAt(0.0);
    double phi1 = phaseAt(omega);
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

bool CDSPLowPassKernel::hasKey(double cutoffValue, double band, double attenuationDb, int phaseValue, double gainValue) const
{
    return cutoff == cutoffValue && transitionBand == band && attenuation == attenuationDb && gain == gainValue
        && phase == phaseValue;
}

void CDSPLowPassKernel::design()
{
    const double l = transitionBand / 100.0;
    const DesignClass designClass = classOf(l);
    const double m = -adjustedAttenuation(designClass, attenuation);
    const KernelShape shape = shapeOf(designClass, l, m);

    const double halfLength = 0.25 * shape.lengthFactor / cutoff;
    const double sincCutoff = (1.0 - shape.cutoffShift) * M_PI * cutoff; // radians per sample
    const int t = int(std::floor(halfLength));
    length_ = 2 * t + 1;
    order_ = binaryDigits(2 * t) + 1;
    const int slotCount = spectrumLength();
    spectrumBlock_ = std::malloc(std::size_t(slotCount) * sizeof(double) + alignmentBytes);
    spectrum_ = static_cast<double*>(alignUp64(spectrumBlock_));
    double* taps = spectrum_; // the taps are built in place of the spectrum

    // Taps: the sinc times the powered Kaiser window, centred at position t. The sines come
    // from a recurrence instead of one sine per tap.
    const double power = std::fabs(shape.exponent);
    CDSPKaiserWindow window;
    window.step = 1.0 / halfLength;
    window.power = power;
    window.beta = windowBeta;
    window.scale = 1.0 / besselI0(windowBeta);
    const double twoCos = 2.0 * std::cos(sincCutoff);
    double sinPrevious = 0.0;
    double sinCurrent = std::sin(sincCutoff) / M_PI;
    for (int j = 0; j <= t; ++j) {
        const double w = buildKaiserWindow(window);
        const double v = std::exp(power * std::log(std::fabs(w) + logFloor));
        if (j == 0) {
            taps[t] = v * sincCutoff / M_PI;
            continue;
        }
        taps[t + j] = taps[t - j] = v * sinCurrent / j;
        const double sinNext = twoCos * sinCurrent - sinPrevious;
        sinPrevious = sinCurrent;
        sinCurrent = sinNext;
    }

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
    const double scale = gain / (sum * slotCount);

    CDSPFFTObjectHolder fft(order_ + 1);
    if (isLinear_) {
        // Zero phase: the centre at position 0, the negative side wrapped to the end.
        for (int j = 0; j <= t; ++j)
            taps[j] = taps[t + j] * scale;
        for (int n = t + 1; n < slotCount - t; ++n)
            taps[n] = 0.0;
        for (int j = 1; j <= t; ++j)
            taps[slotCount - j] = taps[j];
        fft->forward(taps, spectrum_);
        for (int slot = 2; slot < slotCount; slot += 2)
            spectrum_[slot + 1] = spectrum_[slot];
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
    std::lock_guard<std::mutex> guard(cache->mutex_);

    CDSPLowPassKernel* previous = nullptr;
    CDSPLowPassKernel* kernel = cache->head_;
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
            cache->moveToFront(kernel, previous);
        }
    }

    auto* created = new CDSPLowPassKernel(cutoff, transitionBand, attenuation, phase, gain);
    created->referenceCount_ = 1;
    created->cacheWhileReferenced_ = cache;
    created->design();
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
        if (--kernel->referenceCount_ == 0)
            cache = std::move(kernel->cacheWhileReferenced_);
    }
    // Dropped after the lock is left: when it is the cache's last reference, the cache deletes
    // every kernel.
}

} // namespace ztv
