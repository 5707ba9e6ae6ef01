#pragma once

// Converts between any two rates with filters from a shared fractional-delay bank. Output k
// (counted from construction or clear) is the input signal at input time
// initialDelay + k · sourceRate / targetRate, so the stage adds no delay of its own. Two modes,
// chosen at construction:
// - whole-ratio, when the rates reduce to whole numbers M (source) and L (target) with
//   L <= 1500: a polyphase filter of L phases; the initial delay is rounded down to the phase
//   grid of 1/L sample and the remainder reported as the latency fraction;
// - fractional otherwise: each output's filter is interpolated quadratically between two rows
//   of a finely divided bank, at a position recomputed from an anchor for every output.
// Holds one reference to its bank and a 256-sample ring for the samples the windows of the
// next call reach back to; used by one thread at a time; allocates nothing after construction.

#include "resampler/CDSPFracKernels.h"
#include "resampler/CDSPMirroredRing.h"
#include "resampler/CDSPProcessor.h"

namespace ztv {

class CDSPFracDelayBank;

class CDSPFracInterpolator : public CDSPProcessor
{
public:
    static constexpr int maxTargetFactor = 1500;

    // sourceRateHz, targetRateHz: > 0. attenuationDb: the attenuation asked of the bank.
    // isSecondTable: the bank's second design table (shorter filters). initialDelay: the delay the
    // stage before left, in input samples, >= 0. flavour: the arithmetic of the filters, a
    // supported one; the fastest unless a test or benchmark asks for another.
    CDSPFracInterpolator(double sourceRateHz, double targetRateHz, double attenuationDb, bool isSecondTable,
                         double initialDelay, CDSPFracKernelFlavour flavour = fastestFracKernelFlavour());
    ~CDSPFracInterpolator() override;

    // --- CDSPProcessor
    int getRequiredInputLength(int outputPosition) const override;
    int getLatency() const override { return 0; }
    double getLatencyFraction() const override { return residualLatencyFraction_; }
    int getMaxOutputLength(int inputCount) const override;
    void clear() override;
    int process(const double* input, int inputCount, double*& output) override;

    // --- The mode in use
    bool isWholeRatio() const { return isWholeRatio_; }
    const CDSPFracDelayBank& getBank() const { return *bank_; }

private:
    static constexpr int ringLength = 256;
    static constexpr int maxHalfLength = 15;
    using CRing = CDSPMirroredRing<ringLength, 2 * maxHalfLength - 1>;
    // Input samples a call passes through the ring before its windows read the input in place:
    // more than the 2h - 1 samples a window start can lie before the newest sample.
    static constexpr int seamLength = 64;

    // Writes inputCount samples into the ring, a part at a time, and produces every output
    // each part allows.
    void feedRing(const double* input, int inputCount, double*& output);

    double sourceRateHz_;
    double targetRateHz_;
    int wholeDelay_;          // whole input samples dropped at the start
    double delayFraction_;    // the rest of the initial delay, [0, 1)
    bool isWholeRatio_;
    int sourceFactor_ = 0;    // M (whole-ratio mode)
    int targetFactor_ = 0;    // L (whole-ratio mode)
    int initialPhase_ = 0;    // trunc(L × delay fraction)
    double residualLatencyFraction_ = 0.0; // in output samples
    CDSPFracDelayBank* bank_;
    int halfLength_;          // h: the window is centre - h + 1 .. centre + h
    int capacity_;            // samples the ring may hold from the read centre on
    CRing ring_;
    // Produces every output the ring allows (the whole-ratio or the fractional loop, for the
    // bank's filter length) and appends them at the output cursor.
    CDSPFracStreamKernel kernel_;

    int skipRemaining_ = 0;
    int writePosition_ = 0;
    // The read position, the samples buffered from the read centre on (the centre is
    // readPosition + h - 1) and the output's place after the centre, with the constants that
    // move them.
    CDSPFracCursor cursor_;
};

} // namespace ztv
