#pragma once

// Halves the sample rate of one channel with a fixed half-band filter from the constant
// tables, chosen by the attenuation and the stage's index in its cascade. The input is split
// into its even and odd samples so that only the outputs kept by the decimation are computed.
// Zero-phase; it drops the whole output samples of the delay it inherits and reports the rest.
// The centre enters with weight 1 and the taps add up to 1/2 on each side, so the output is
// at twice the input level; the planner takes the factor out in the following low-pass stage.
// Owns its rings and a copy of the coefficients; one thread at a time; no allocation after
// construction.

#include "resampler/CDSPHBKernels.h"
#include "resampler/CDSPMirroredRing.h"
#include "resampler/CDSPProcessor.h"

namespace ztv {

class CDSPHBDownsampler : public CDSPProcessor
{
public:
    // attenuationDb: the stop-band attenuation asked for. stageIndex: two-times steps between
    // the stage's output rate and the lowest rate of its cascade (0 for the last stage; clamped
    // to 0 .. 6). isThirdBand: the band to keep is a third, not a half, of the band after the
    // cascade. latencyFraction: the delay the stage before left, in input samples, >= 0.
    CDSPHBDownsampler(double attenuationDb, int stageIndex, bool isThirdBand, double latencyFraction);

    // --- CDSPProcessor
    int getRequiredInputLength(int outputPosition) const override;
    int getLatency() const override { return 0; }
    double getLatencyFraction() const override { return latencyFraction_; }
    int getMaxOutputLength(int inputCount) const override { return (inputCount + 1) >> 1; }
    void clear() override;
    int process(const double* input, int inputCount, double*& output) override;

    // --- The filter in use
    int getCoeffCount() const { return coeffCount_; }

private:
    static constexpr int ringLength = 1024;
    using CRing = CDSPMirroredRing<ringLength, 2 * maxHBCoeffCount - 1>;

    CDSPHBDownsampler(const CDSPHBFilter& filter, double latencyFraction);
    void runKernel(int outputCount, double* output);

    int coeffCount_;
    CRing evenRing_;       // input samples 2j at position j (mod ring length)
    CRing oddRing_;        // input samples 2j + 1 at the same position as their even partner
    alignas(16) double coeffs_[maxHBCoeffCount] = {};
    CDSPHBDownKernel kernel_;
    int capacity_;         // ring room for pending plus new pairs, beside the N history pairs
    int droppedCount_;     // whole outputs of the inherited delay, dropped after construction or clear
    double latencyFraction_;

    int skipRemaining_ = 0;
    int pending_ = 0;      // complete pairs from the current centre on
    int evenWritePosition_ = 0;
    int oddWritePosition_ = 0; // one behind the even one while a lone even sample waits for its partner
    int readPosition_ = 0;
};

} // namespace ztv
