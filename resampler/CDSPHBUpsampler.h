#pragma once

// Doubles the sample rate of one channel with a fixed half-band filter from the constant
// tables, chosen by the attenuation and the stage's index in its cascade. Zero-phase: the even
// outputs repeat the input samples, so the stage adds no delay of its own; it drops the whole
// output samples of the delay it inherits and reports the rest. Owns its ring and a copy of
// the coefficients; used by one thread at a time; allocates nothing after construction.

#include "resampler/CDSPHBKernels.h"
#include "resampler/CDSPMirroredRing.h"
#include "resampler/CDSPProcessor.h"

namespace ztv {

class CDSPHBUpsampler : public CDSPProcessor
{
public:
    // attenuationDb: the stop-band attenuation asked for. stageIndex: two-times steps between
    // the stage's input rate and the lowest rate of its cascade (0 for the first stage; clamped
    // to 0 .. 6). isThirdBand: the signal fills a third, not a half, of the band at stage index 0.
    // latencyFraction: the delay the stage before left, in input samples, >= 0.
    CDSPHBUpsampler(double attenuationDb, int stageIndex, bool isThirdBand, double latencyFraction);

    // --- CDSPProcessor
    int getRequiredInputLength(int outputPosition) const override;
    int getLatency() const override { return 0; }
    double getLatencyFraction() const override { return latencyFraction_; }
    int getMaxOutputLength(int inputCount) const override { return 2 * inputCount; }
    void clear() override;
    int process(const double* input, int inputCount, double*& output) override;

    // --- The filter in use
    int getCoeffCount() const { return coeffCount_; }

private:
    static constexpr int ringLength = 512;
    using CRing = CDSPMirroredRing<ringLength, 2 * maxHBCoeffCount - 1>;

    CDSPHBUpsampler(const CDSPHBFilter& filter, double latencyFraction);
    void runKernel(int pairCount, double* output);

    int coeffCount_;
    CRing ring_;
    alignas(16) double coeffs_[maxHBCoeffCount] = {};
    CDSPHBUpKernel kernel_;
    int capacity_;         // ring room for pending plus new samples, beside the N - 1 history samples
    int droppedCount_;     // whole outputs of the inherited delay, dropped after construction or clear
    double latencyFraction_;

    int skipRemaining_ = 0;
    int pending_ = 0;      // samples from the current window centre to the last written
    int writePosition_ = 0;
    int readPosition_ = 0; // first sample of the next window
};

} // namespace ztv
