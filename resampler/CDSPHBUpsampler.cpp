/*
 * Turns input samples into output pairs by way of a mirrored ring. process() copies input in, lets
 * runKernel() work off each window centre that has its N successors, and leaves up to N samples
 * pending for the next call. clear() sets the starting positions and the count of outputs still to
 * drop, so it has to run before the first process(); the constructor sees to that.
 */
#include "resampler/CDSPHBUpsampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace ztv {

CDSPHBUpsampler::CDSPHBUpsampler(double attenuationDb, int stageIndex, bool isThirdBand, double latencyFraction)
    : CDSPHBUpsampler(selectStageFilter(attenuationDb, stageIndex, isThirdBand), latencyFraction)
{
}

CDSPHBUpsampler::CDSPHBUpsampler(const CDSPHBFilter& filter, double latencyFraction)
    : coeffCount_(filter.count)
    , kernel_(selectHBUpKernel(filter.count, CDSPKernelFlavour::vector))
    , capacity_(ringLength + 1 - filter.count)
{
    std::memcpy(coeffs_, filter.coeffs, sizeof(double) * coeffCount_);
    // One input sample is two outputs: a fraction of 0.75 gives 1.5, so 1 output is dropped and
    // 0.5 reported.
    const double delay = 2.0 * latencyFraction;
    droppedCount_ = int(std::trunc(delay));
    latencyFraction_ = delay - droppedCount_;
    clear();
}

int CDSPHBUpsampler::getRequiredInputLength(int outputPosition) const
{
    return int(std::trunc((droppedCount_ + latencyFraction_ + outputPosition) * 0.5)) + coeffCount_;
}

void CDSPHBUpsampler::clear()
{
    skipRemaining_ = droppedCount_;
    pending_ = 0;
    writePosition_ = 0;
    // The window centre starts at position 0; the N - 1 samples before it are silence.
    readPosition_ = (ringLength + 1 - coeffCount_) & CRing::positionMask;
    // With N = 1 there is no history and the mask turns 512 into 0, so the ring's end is passed
    // instead.
    ring_.zeroFrom(readPosition_ == 0 ? ringLength : readPosition_);
}

void CDSPHBUpsampler::runKernel(int pairCount, double* output)
{
    // Windows that start before the ring's end go first, the rest start again at 0: from 510, 5
    // pairs split into 2 and 3.
    const int beforeWrap = std::min(pairCount, ringLength - readPosition_);
    kernel_(ring_.at(readPosition_), coeffs_, output, beforeWrap);
    if (pairCount > beforeWrap)
        kernel_(ring_.at(0), coeffs_, output + 2 * beforeWrap, pairCount - beforeWrap);
    readPosition_ = (readPosition_ + pairCount) & CRing::positionMask;
    pending_ -= pairCount;
}

int CDSPHBUpsampler::process(const double* input, int inputCount, double*& output)
{
    assert(inputCount >= 0);
    double* cursor = output;
    while (inputCount > 0) {
        // After a pass at most N samples stay pending, so there is room for at least 513 - 2N more
        // and the loop always advances.
        const int count = std::min({capacity_ - pending_, ringLength - writePosition_, inputCount});
        ring_.write(writePosition_, input, count);
        writePosition_ = (writePosition_ + count) & CRing::positionMask;
        pending_ += count;
        input += count;
        inputCount -= count;

        // A pair needs its centre and the N samples after it.
        const int pairCount = pending_ - coeffCount_;
        if (pairCount > 0) {
            runKernel(pairCount, cursor);
            cursor += 2 * pairCount;
        }
    }
    return dropLeadingOutputs(skipRemaining_, int(cursor - output), output);
}

} // namespace ztv
