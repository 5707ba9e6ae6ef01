#pragma once

// Windowed-sinc low-pass kernels for the block convolvers, designed from five values (cutoff,
// transition band, attenuation, phase, gain) and shared through one process-wide cache, so the
// resamplers of all channels and all running conversions use one design per distinct key.
//
// The window is a Kaiser window of fixed beta raised to a fitted exponent; the kernel length
// and the shift of the sinc cutoff come from fitted formulas of the attenuation and the
// transition band. The stop band starts at the cutoff. A kernel is designed once, under the
// kernel lock, and never changes afterwards, so convolvers on any thread read it unlocked.

#include "resampler/CStdClassAllocator.h"

#include <memory>
#include <vector>

namespace ztv {

class CDSPLowPassKernelCache;

class CDSPLowPassKernel : public CStdClassAllocator
{
public:
    CDSPLowPassKernel(const CDSPLowPassKernel&) = delete;
    CDSPLowPassKernel& operator=(const CDSPLowPassKernel&) = delete;

    // --- The key
    const double cutoff;         // fraction of the Nyquist frequency of the kernel's rate, (0, 1]
    const double transitionBand; // width of the transition band in percent of the cutoff, > 0
    const double attenuation;    // stop-band attenuation in dB
    const int phase;             // 0 linear phase, any other value minimum phase
    const double gain;           // gain at 0 Hz

    // --- The design, read by the convolvers

    bool isLinear() const { return isLinear_; }
    // Delay in samples at the kernel's rate: whole part and fraction (the fraction is 0 for
    // linear phase).
    int latency() const { return latency_; }
    double latencyFraction() const { return latencyFraction_; }
    // Taps, always odd.
    int length() const { return length_; }
    // k: the spectrum has 2^(k+1) slots, the block length of the convolvers that use it.
    int order() const { return order_; }
    int spectrumLength() const { return 2 << order_; }

    // The spectrum in the packed layout, scaled by 1/spectrumLength() so that an unnormalised
    // inverse transform gives the gain. A linear-phase spectrum is real, every imaginary slot
    // overwritten by the real slot of its bin, for a slot-by-slot product.
    const double* spectrum() const { return spectrum_; }
    // A linear-phase spectrum's real parts of bins 0 to spectrumLength() / 4, one slot each, the
    // most the products of a convolver on half-length transforms read: half the data of the
    // doubled slots. Null for minimum phase.
    const double* binReals() const { return binReals_.empty() ? nullptr : binReals_.data(); }

    // --- Cache

    // Kernels currently held by the cache (referenced or not).
    static int cachedKernelCount();

    // The users of this kernel (read under the kernel lock; for diagnostics and tests).
    int referenceCount() const;

    // Deletes kernel and every kernel linked after it.
    static void destroyList(CDSPLowPassKernel* kernel);

private:
    friend class CDSPLowPassKernelCache;
    friend CDSPLowPassKernel* getLowPassKernel(double, double, double, int, double);
    friend void releaseLowPassKernel(CDSPLowPassKernel*);

    CDSPLowPassKernel(double cutoff, double transitionBand, double attenuation, int phase, double gain);
    ~CDSPLowPassKernel();

    // Fills every field after the key; called once, under the kernel lock.
    void design();

    bool hasKey(double cutoff, double transitionBand, double attenuation, int phase, double gain) const;

    bool isLinear_ = true;
    int latency_ = 0;
    double latencyFraction_ = 0.0;
    int length_ = 0;
    int order_ = 0;
    CDSPLowPassKernel* next_ = nullptr;
    int referenceCount_ = 0;
    std::shared_ptr<CDSPLowPassKernelCache> cacheWhileReferenced_; // keeps the cache alive for users
    void* spectrumBlock_ = nullptr;
    double* spectrum_ = nullptr;
    std::vector<double> binReals_;
};

// The kernel for this key with one more reference, designed on the first request. Values are
// compared exactly. Takes the kernel lock (and the FFT lock inside it while designing).
CDSPLowPassKernel* getLowPassKernel(double cutoff, double transitionBand, double attenuation, int phase, double gain);

// Gives one reference back; the kernel stays in the cache for later requests. Takes the kernel lock.
void releaseLowPassKernel(CDSPLowPassKernel* kernel);

} // namespace ztv
