#pragma once

// Converts one channel of samples from a source rate to a target rate through the chain of
// stages its plan names (block convolvers, half-band stages, a fractional interpolator).
// Every stage removes its own delay, so output sample 0 stands for input sample 0. The plan is
// fixed at construction; process moves data between two ping-pong buffers sized then, and the
// last stage writes into the caller's buffer.
//
// A resampler belongs to one thread at a time; process, clear and the queries take no lock.
// Construction and destruction take the caches' locks for the kernels, FFT objects and banks
// its stages share with every other resampler of the process.

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPProcessor.h"

#include <vector>

namespace ztv {

class CDSPResampler : public CDSPProcessor
{
public:
    // sourceRateHz, targetRateHz: > 0. maxInputLength: the largest count one process call
    // passes, >= 1. transitionBand: percent of the band, 1 - 0.0175·transitionBand > 0 (the
    // conversion job passes 1 to 10). attenuationDb: the stop-band attenuation of every stage.
    // phase: 0 linear phase, any other value minimum-phase low-pass kernels.
    // fftPlanGeneration: the measured FFT plans the convolvers may take (CDSPFFTObject::acquire):
    // the channels of one conversion pass the same value, read once.
    CDSPResampler(double sourceRateHz, double targetRateHz, int maxInputLength, double transitionBand,
                  double attenuationDb, int phase, int fftPlanGeneration = CDSPFFTObject::estimatedPlans);
    ~CDSPResampler() override;

    // --- CDSPProcessor
    int getRequiredInputLength(int outputPosition) const override;
    int getLatency() const override { return 0; }
    double getLatencyFraction() const override { return latencyFraction_; }
    // The chain's bound for maxInputLength, whatever inputCount is.
    int getMaxOutputLength(int inputCount) const override;
    void clear() override;
    // inputCount <= maxInputLength. With no stages (equal rates) the input is copied.
    int process(const double* input, int inputCount, double*& output) override;

    // --- The chain
    int getStageCount() const { return int(stages_.size()); }
    const CDSPProcessor& getStage(int index) const { return *stages_[std::size_t(index)]; }

private:
    void appendStage(CDSPProcessor* stage);

    std::vector<CDSPProcessor*> stages_;
    int maxInputLength_;
    int maxOutputLength_;
    double latencyFraction_ = 0.0;
    int bufferLengths_[2] = {0, 0}; // stage i, but the last, writes to buffer i mod 2
    CDSPAlignedBuffer bufferBlock_;
    double* buffers_[2] = {nullptr, nullptr};
};

} // namespace ztv
