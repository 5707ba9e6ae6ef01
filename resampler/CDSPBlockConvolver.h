#pragma once

// The stage that filters a stream with a low-pass kernel by FFT overlap-save convolution,
// optionally raising the rate by an integer up factor (zero insertion before the filter) and
// lowering it by an integer down factor (keeping every down-th filtered sample). A power-of-two
// up factor is applied in the frequency domain (the forward transform runs at the input rate),
// a power-of-two down factor by truncating the spectrum (the inverse runs at the output rate).
// Where the spectra allow it, the real transforms run as complex ones of half the length on the
// samples taken in pairs, the splits of the real spectra fused with the kernel product.
//
// Output is emitted for every input sample, one block late, and the convolver drops that
// constant delay itself: output sample m stands for high-rate sample m·down of the filtered
// input, less the fraction of an output sample that getLatencyFraction reports. The output does
// not depend on how the input is cut into calls.
//
// Owns one reference to its kernel and its FFT objects; used by one thread at a time.
// Construction and destruction take the FFT and kernel locks, process takes none.

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPProcessor.h"

#include <memory>

namespace ztv {

class CDSPLowPassKernel;

class CDSPBlockConvolver : public CDSPProcessor
{
public:
    // kernel: from getLowPassKernel; its reference passes to the convolver.
    // up, down: rate factors, >= 1. previousLatencyFraction: the delay the stages before leave,
    // in input samples, [0, 1); 0 for the first stage. fftPlanGeneration: the measured FFT plans
    // the convolver may take (CDSPFFTObject::acquire); it asks for its lengths to be measured.
    CDSPBlockConvolver(CDSPLowPassKernel* kernel, int up, int down, double previousLatencyFraction,
                       int fftPlanGeneration = CDSPFFTObject::estimatedPlans);
    ~CDSPBlockConvolver() override;

    int getRequiredInputLength(int outputPosition) const override;
    int getLatency() const override { return 0; }
    double getLatencyFraction() const override { return latencyFraction_; }
    int getMaxOutputLength(int inputCount) const override;
    void clear() override;
    // Writes from the start of output's buffer and leaves the pointer unchanged.
    int process(const double* input, int inputCount, double*& output) override;

    // --- The filter and the geometry, for diagnostics (positions in high-rate samples)
    const CDSPLowPassKernel& kernel() const { return *kernel_; }
    int upFactor() const { return up_; }
    int downFactor() const { return down_; }
    int blockLength() const { return blockLength_; }
    int step() const { return step_; }
    int overlap() const { return overlap_; } // in input samples when up is a power of two
    int droppedPositions() const { return latency_; }
    int forwardLength() const { return forward_.get()->length(); }
    int inverseLength() const { return inverse_->length(); }
    // Whether the transforms run as complex ones of half their lengths on the samples in pairs.
    bool isPaired() const { return isPaired_; }
    // Whether a halving convolver's forward transform runs as two real ones of half the length,
    // on the even and the odd samples (the block holds the even ones, then the odd ones), and
    // its inverse paired.
    bool isHalved() const { return isHalved_; }

private:
    void reset();
    // The new samples a block holds before its history (input-rate ones when up is a power of two).
    int newSampleCount() const { return upShift_ >= 0 ? step_ >> upShift_ : step_; }
    // Writes count high-rate positions (inserted zeros included) at block position position.
    void writeSamples(const double*& input, int position, int count);
    // Copies count block positions from source on to target on (count and both positions even
    // when halved), or zeroes them when source is negative.
    void moveBlockPositions(int source, int target, int count);
    // Filters the block into the result and moves the history. input: the block's new samples
    // from block position first on (input-rate ones when up is a power of two), where the caller
    // has them and the block does not; null when the block holds them all.
    void completeBlock(const double* input = nullptr, int first = 0);
    // The transforms and the product, one by one or paired.
    void transformBlock();
    void completePairedBlock(const double* input, int first);
    // The paired forward transform of the block, reading the new samples from input on where
    // whole quarters of the block lie there.
    void forwardPairs(const double* input, int first);
    void completeHalvedBlock();
    // The spectrum of the zero-stuffed block, bins 0 to blockLength / 2 - 1, from the block's own.
    void extendSpectrum(const double* source, double* target);
    // With one zero after every sample and a zero-phase kernel: the extended spectrum's bins 0
    // to blockLength / 2 - 1 multiplied by the kernel's, written at target.
    void multiplyDoubledSpectrum(const double* source, const double* kernelSpectrum, double* target);
    // Emits count high-rate positions of the previous result from position (may be negative).
    void copyOutput(int position, double*& output, int count, int& produced);

    CDSPLowPassKernel* kernel_;
    CDSPFFTObjectHolder forward_;
    std::unique_ptr<CDSPFFTObjectHolder> second_; // when the inverse has another length
    CDSPFFTObject* inverse_;
    int up_;
    int down_;
    int blockLength_;
    int zeroPhaseShift_;
    int overlap_;
    int step_;
    double latencyFraction_;
    int latency_;
    int upShift_;   // log2(up) when up is a power of two, else -1
    int downShift_; // log2(down) when down is a power of two, else -1
    // The kernel's stop band covers the upper half of the inverse transform's band (and the
    // forward spectrum needs no extension to reach it): the inverse can run at half length.
    bool isBandLimited_;
    // The transforms run paired: decimating, or band-limited, where the plans favour it.
    bool isPaired_ = false;
    // Halving without an up factor, where the plans favour the forward transform's halves and
    // the paired inverse.
    bool isHalved_ = false;
    // The paired forward transform reads the block in quarters from where they lie (our own
    // transforms), so that a block completed within one call reads the caller's samples there.
    bool readsInPlace_ = false;
    int prefill_ = 0;
    double* block_;  // forwardLength() samples: the new ones, then the history
    double* result_; // the last block's filtered output: blockLength() samples, or inverseLength() when down is
                     // a power of two; in the forward bins when paired and decimating
    int need_ = 0;
    int skip_ = 0;
    int pendingZeros_ = 0;
    int decimationPhase_ = 0;
    CDSPAlignedBuffer blockMemory_;
};

} // namespace ztv
