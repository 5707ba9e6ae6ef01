/*
 * Builds the planned stages into one chain and runs blocks of samples through it. Construction
 * passes two running values from stage to stage, the delay fraction still to remove and the
 * largest block that can arrive, and the second also sizes the two intermediate buffers.
 * Processing then walks the chain forwards, while input requirements are worked out backwards from
 * the last stage.
 */
#include "resampler/CDSPResampler.h"

#include "resampler/CDSPBlockConvolver.h"
#include "resampler/CDSPFracInterpolator.h"
#include "resampler/CDSPHBDownsampler.h"
#include "resampler/CDSPHBUpsampler.h"
#include "resampler/CDSPLowPassKernel.h"
#include "resampler/CDSPResamplerPlan.h"

#include <algorithm>
#include <cassert>

namespace ztv {

CDSPResampler::CDSPResampler(double sourceRateHz, double targetRateHz, int maxInputLength, double transitionBand,
                             double attenuationDb, int phase, int fftPlanGeneration)
    : maxInputLength_(maxInputLength)
    , maxOutputLength_(maxInputLength)
{
    assert(maxInputLength >= 1);
    using Kind = CDSPStagePlan::Kind;
    for (const CDSPStagePlan& stage : planResampler(sourceRateHz, targetRateHz, transitionBand)) {
        // Each stage takes the fraction of a sample of delay the chain has left so far.
        switch (stage.kind) {
        case Kind::blockConvolver:
            // The reference that getLowPassKernel adds goes to the stage with the pointer; the
            // resampler keeps neither.
            appendStage(new CDSPBlockConvolver(
                getLowPassKernel(stage.cutoff, stage.transitionBand, attenuationDb, phase, stage.gain),
                stage.up, stage.down, latencyFraction_, fftPlanGeneration));
            break;
        case Kind::halfBandUpsampler:
            appendStage(new CDSPHBUpsampler(attenuationDb, stage.stageIndex, stage.isThirdBand, latencyFraction_));
            break;
        case Kind::halfBandDownsampler:
            appendStage(new CDSPHBDownsampler(attenuationDb, stage.stageIndex, stage.isThirdBand, latencyFraction_));
            break;
        case Kind::fracInterpolator:
            appendStage(new CDSPFracInterpolator(stage.sourceRateHz, stage.targetRateHz, attenuationDb,
                                                 stage.isSecondTable, latencyFraction_));
            break;
        }
    }
    // Chains of zero or one stage have no intermediate output, so both pointers stay null. 48000
    // to 44100 Hz gives a convolver and an interpolator, so only buffer 0 has a length.
    if (bufferLengths_[0] + bufferLengths_[1] > 0) {
        bufferBlock_.allocate(std::size_t(bufferLengths_[0]) + std::size_t(bufferLengths_[1]));
        buffers_[0] = bufferBlock_.data();
        buffers_[1] = buffers_[0] + bufferLengths_[0];
    }
}

CDSPResampler::~CDSPResampler()
{
    for (CDSPProcessor* stage : stages_)
        delete stage;
}

void CDSPResampler::appendStage(CDSPProcessor* stage)
{
    // Must run before maxOutputLength_ is updated below, while it still holds the previous stage's
    // bound. With four stages, stages 0 and 2 share buffer 0, hence the maximum.
    if (!stages_.empty()) {
        // The stage before is no longer the last: it writes to a buffer of the chain.
        int& length = bufferLengths_[(stages_.size() - 1) & 1];
        length = std::max(length, maxOutputLength_);
    }
    latencyFraction_ = stage->getLatencyFraction();
    maxOutputLength_ = stage->getMaxOutputLength(maxOutputLength_);
    stages_.push_back(stage);
}

int CDSPResampler::getRequiredInputLength(int outputPosition) const
{
    // The input one stage needs is the output position the stage before it must reach. An empty
    // chain returns outputPosition unchanged.
    int length = outputPosition;
    for (auto stage = stages_.rbegin(); stage != stages_.rend(); ++stage)
        length = (*stage)->getRequiredInputLength(length);
    return length;
}

int CDSPResampler::getMaxOutputLength(int) const
{
    return maxOutputLength_;
}

void CDSPResampler::clear()
{
    // The buffers need no zeroing, as a stage is given only the count of samples just written.
    for (CDSPProcessor* stage : stages_)
        stage->clear();
}

int CDSPResampler::process(const double* input, int inputCount, double*& output)
{
    // Buffer sizes derive from maxInputLength_, so a larger block could overrun them.
    assert(inputCount >= 0 && inputCount <= maxInputLength_);
    if (stages_.empty()) {
        std::copy(input, input + inputCount, output);
        return inputCount;
    }
    const double* stageInput = input;
    int count = inputCount;
    double* stageOutput = nullptr;
    const std::size_t last = stages_.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        // Stage i reads buffer (i - 1) mod 2 and writes the other, so input and output never
        // overlap. The pointer is a copy because the stage may advance it, and buffers_ must keep
        // the starts.
        stageOutput = i == last ? output : buffers_[i & 1];
        count = stages_[i]->process(stageInput, count, stageOutput);
        stageInput = stageOutput;
    }
    // Hands the caller the first valid sample, which may lie past the start of its buffer.
    output = stageOutput;
    return count;
}

} // namespace ztv
