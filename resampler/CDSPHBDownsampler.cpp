/*
 * Splits the input into even- and odd-indexed samples, kept in two rings at matching positions,
 * and filters once per pair. process() appends at the two write positions and runKernel() consumes
 * from readPosition_; pending_, the count of complete pairs from the current centre on, ties the
 * two together. An even sample whose partner has not arrived stays in its ring between calls, so
 * the stream may be cut anywhere.
 */
#include "resampler/CDSPHBDownsampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace ztv {

CDSPHBDownsampler::CDSPHBDownsampler(double attenuationDb, int stageIndex, bool isThirdBand,
                                     double latencyFraction)
    : CDSPHBDownsampler(selectStageFilter(attenuationDb, stageIndex, isThirdBand), latencyFraction)
{
}

CDSPHBDownsampler::CDSPHBDownsampler(const CDSPHBFilter& filter, double latencyFraction)
    : coeffCount_(filter.count)
    , kernel_(selectHBDownKernel(filter.count, CDSPKernelFlavour::vector))
    , capacity_(ringLength - filter.count)
{
    std::memcpy(coeffs_, filter.coeffs, sizeof(double) * coeffCount_);
    // Input samples become output samples at half the rate: an inherited delay of 3 gives 1.5, so
    // one output is dropped and 0.5 is reported.
    const double delay = 0.5 * latencyFraction;
    droppedCount_ = int(std::trunc(delay));
    latencyFraction_ = delay - droppedCount_;
    // Last, because it copies droppedCount_ into skipRemaining_.
    clear();
}

int CDSPHBDownsampler::getRequiredInputLength(int outputPosition) const
{
    return int(std::trunc((droppedCount_ + latencyFraction_ + outputPosition) * 2.0)) + 2 * coeffCount_ - 1;
}

void CDSPHBDownsampler::clear()
{
    skipRemaining_ = droppedCount_;
    pending_ = 0;
    evenWritePosition_ = 0;
    oddWritePosition_ = 0;
    // The centre starts at position 0; the N pairs before it are silence.
    readPosition_ = ringLength - coeffCount_;
    evenRing_.zeroFrom(readPosition_);
    oddRing_.zeroFrom(readPosition_);
}

void CDSPHBDownsampler::runKernel(int outputCount, double* output)
{
    // A window may run past the ring's end into the mirrored samples, but its start may not, so a
    // run that wraps takes a second kernel call from position 0.
    const int beforeWrap = std::min(outputCount, ringLength - readPosition_);
    // readPosition_ is the window's oldest pair; the centre lies coeffCount_ pairs later.
    kernel_(evenRing_.at(readPosition_) + coeffCount_, oddRing_.at(readPosition_), coeffs_, output, beforeWrap);
    if (outputCount > beforeWrap)
        kernel_(evenRing_.at(0) + coeffCount_, oddRing_.at(0), coeffs_, output + beforeWrap, outputCount - beforeWrap);
    readPosition_ = (readPosition_ + outputCount) & CRing::positionMask;
    pending_ -= outputCount;
}

int CDSPHBDownsampler::process(const double* input, int inputCount, double*& output)
{
    assert(inputCount >= 0);
    double* cursor = output;
    while (inputCount > 0) {
        if (oddWritePosition_ != evenWritePosition_) {
            // The partner of the lone even sample the last call ended on.
            oddRing_.write(oddWritePosition_, input, 1);
            oddWritePosition_ = evenWritePosition_;
            ++pending_;
            ++input;
            --inputCount;
        }

        if (inputCount > 0) {
            // Bounded by the free room, the ring's end and the input left; five samples give three
            // evens and two odds, leaving the last even waiting.
            const int evenCount =
                std::min({capacity_ - pending_, ringLength - evenWritePosition_, (inputCount + 1) >> 1});
            const int oddCount = 2 * evenCount <= inputCount ? evenCount : evenCount - 1;
            evenRing_.write(evenWritePosition_, input, evenCount, 2);
            oddRing_.write(oddWritePosition_, input + 1, oddCount, 2);
            evenWritePosition_ = (evenWritePosition_ + evenCount) & CRing::positionMask;
            oddWritePosition_ = (oddWritePosition_ + oddCount) & CRing::positionMask;
            pending_ += oddCount;
            input += evenCount + oddCount;
            inputCount -= evenCount + oddCount;
        }

        // An output needs its centre pair and the N - 1 pairs after it.
        const int outputCount = pending_ - (coeffCount_ - 1);
        // At most coeffCount_ - 1 pairs stay pending afterwards, so the next pass has room again.
        if (outputCount > 0) {
            runKernel(outputCount, cursor);
            cursor += outputCount;
        }
    }
    return dropLeadingOutputs(skipRemaining_, int(cursor - output), output);
}

} // namespace ztv
