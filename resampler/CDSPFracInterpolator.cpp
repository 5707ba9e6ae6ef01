#include "resampler/CDSPFracInterpolator.h"

#include "resampler/CDSPFracDelayBank.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

namespace ztv {
namespace {

constexpr int maxDivisorSteps = 50;
constexpr int reanchorOutputCount = 1000;

// The common divisor of two rates by repeated subtraction, or 0 when none shows within the
// step limit (so at most 49 subtractions can end the search).
double findCommonDivisor(double a, double b)
{
    for (int step = 0; step < maxDivisorSteps; ++step) {
        if (b <= 0.0)
            return a;
        const double difference = std::fabs(a - b);
        a = b;
        b = difference;
    }
    return 0.0;
}

// rate / divisor when that is a whole number that fits an int; 0 otherwise.
int wholeFactor(double rate, double divisor)
{
    const double factor = rate / divisor;
    if (!(factor >= 1.0 && factor <= double(INT_MAX)))
        return 0;
    return double(int(factor)) == factor ? int(factor) : 0;
}

} // namespace

CDSPFracInterpolator::CDSPFracInterpolator(double sourceRateHz, double targetRateHz, double attenuationDb,
                                           bool isSecondTable, double initialDelay, CDSPFracKernelFlavour flavour)
    : sourceRateHz_(sourceRateHz)
    , targetRateHz_(targetRateHz)
    , wholeDelay_(int(std::trunc(initialDelay)))
    , delayFraction_(initialDelay - std::trunc(initialDelay))
{
    assert(sourceRateHz > 0.0 && targetRateHz > 0.0 && initialDelay >= 0.0);
    const double divisor = findCommonDivisor(sourceRateHz, targetRateHz);
    const int sourceFactor = divisor >= 1.0 ? wholeFactor(sourceRateHz, divisor) : 0;
    const int targetFactor = divisor >= 1.0 ? wholeFactor(targetRateHz, divisor) : 0;
    isWholeRatio_ = sourceFactor > 0 && targetFactor > 0 && targetFactor <= maxTargetFactor;

    if (isWholeRatio_) {
        sourceFactor_ = sourceFactor;
        targetFactor_ = targetFactor;
        wholeStep_ = sourceFactor_ / targetFactor_;
        phaseStep_ = sourceFactor_ % targetFactor_;
        initialPhase_ = int(std::trunc(targetFactor_ * delayFraction_));
        residualLatencyFraction_ = (targetFactor_ * delayFraction_ - initialPhase_) / sourceFactor_;
        bank_ = CDSPFracDelayBank::acquireWhole(targetFactor_, attenuationDb, isSecondTable);
    } else {
        bank_ = CDSPFracDelayBank::acquireFrac(attenuationDb, isSecondTable);
    }

    const int tapCount = bank_->getFilterLength();
    halfLength_ = tapCount / 2;
    rowSize_ = bank_->getRowSize();
    capacity_ = ringLength + 1 - halfLength_;
    if (isWholeRatio_) {
        kernel_ = &CDSPFracInterpolator::interpolateWhole;
        batchKernel_ = selectWholeBatchKernel(tapCount, flavour);
    } else {
        kernel_ = &CDSPFracInterpolator::interpolateFrac;
        batchKernel_ = selectFracBatchKernel(tapCount, flavour);
    }
    clear();
}

CDSPFracInterpolator::~CDSPFracInterpolator()
{
    CDSPFracDelayBank::release(bank_);
}

int CDSPFracInterpolator::getRequiredInputLength(int outputPosition) const
{
    double reached;
    if (isWholeRatio_)
        reached = (initialPhase_ + double(outputPosition) * sourceFactor_) / targetFactor_ +
                  residualLatencyFraction_ * sourceFactor_ / targetFactor_;
    else
        reached = delayFraction_ + double(outputPosition) * sourceRateHz_ / targetRateHz_;
    return halfLength_ + wholeDelay_ + int(std::trunc(reached));
}

int CDSPFracInterpolator::getMaxOutputLength(int inputCount) const
{
    return int(std::ceil(double(inputCount) * targetRateHz_ / sourceRateHz_)) + 1;
}

void CDSPFracInterpolator::clear()
{
    // The read centre starts at ring position 0; the h - 1 samples before it are silence.
    readPosition_ = capacity_;
    ring_.zeroFrom(capacity_);
    skipRemaining_ = wholeDelay_;
    buffered_ = 0;
    writePosition_ = 0;
    phase_ = initialPhase_;
    position_ = delayFraction_;
    outputsSinceAnchor_ = 0;
    wholeSinceAnchor_ = 0;
    anchor_ = delayFraction_ * targetRateHz_ / sourceRateHz_;
}

int CDSPFracInterpolator::process(const double* input, int inputCount, double*& output)
{
    assert(inputCount >= 0);
    if (skipRemaining_ >= inputCount) {
        skipRemaining_ -= inputCount;
        return 0;
    }
    input += skipRemaining_;
    inputCount -= skipRemaining_;
    skipRemaining_ = 0;

    double* cursor = output;
    while (inputCount > 0) {
        const int count = std::min({capacity_ - buffered_, ringLength - writePosition_, inputCount});
        ring_.write(writePosition_, input, count);
        buffered_ += count;
        writePosition_ = (writePosition_ + count) & CRing::positionMask;
        input += count;
        inputCount -= count;
        (this->*kernel_)(cursor);
    }
    return int(cursor - output);
}

// An output needs the h samples after its read centre. The kernels work on local copies of
// the state, which the compiler keeps in registers (stores to output could alias the members).
void CDSPFracInterpolator::interpolateWhole(double*& output)
{
    const double* const table = bank_->getRow(0);
    int readPosition = readPosition_;
    int buffered = buffered_;
    int phase = phase_;
    double* cursor = output;
    CDSPFracBatch batch;
    while (buffered > halfLength_) {
        batch.count = 0;
        do {
            batch.windowStarts[batch.count] = readPosition;
            batch.rowStarts[batch.count] = phase * rowSize_;
            ++batch.count;
            int advance = wholeStep_;
            phase += phaseStep_;
            if (phase >= targetFactor_) {
                phase -= targetFactor_;
                ++advance;
            }
            readPosition = (readPosition + advance) & CRing::positionMask;
            buffered -= advance;
        } while (buffered > halfLength_ && batch.count < CDSPFracBatch::capacity);
        batchKernel_(table, ring_.at(0), batch, cursor);
        cursor += batch.count;
    }
    readPosition_ = readPosition;
    buffered_ = buffered;
    phase_ = phase;
    output = cursor;
}

void CDSPFracInterpolator::interpolateFrac(double*& output)
{
    const double* const table = bank_->getRow(0);
    const double fractionCount = bank_->getFractionCount();
    int readPosition = readPosition_;
    int buffered = buffered_;
    double position = position_;
    int outputsSinceAnchor = outputsSinceAnchor_;
    int wholeSinceAnchor = wholeSinceAnchor_;
    double anchor = anchor_;
    double* cursor = output;
    CDSPFracBatch batch;
    while (buffered > halfLength_) {
        batch.count = 0;
        do {
            const double scaled = fractionCount * position;
            const int row = int(scaled);
            batch.windowStarts[batch.count] = readPosition;
            batch.rowStarts[batch.count] = row * rowSize_;
            batch.offsets[batch.count] = scaled - row;
            ++batch.count;

            // Each position is computed afresh from the anchor, so no rounding error accumulates.
            ++outputsSinceAnchor;
            const double next = (outputsSinceAnchor + anchor) * sourceRateHz_ / targetRateHz_;
            const int whole = int(next);
            readPosition = (readPosition + whole - wholeSinceAnchor) & CRing::positionMask;
            buffered -= whole - wholeSinceAnchor;
            wholeSinceAnchor = whole;
            position = next - whole;

            // A new anchor at the next output keeps the counter, and with it the rounding of the
            // positions, small. It is set at a fixed output count, not at the end of a call, so
            // that how the input is cut into calls does not change the output.
            if (outputsSinceAnchor == reanchorOutputCount) {
                anchor = position * targetRateHz_ / sourceRateHz_;
                outputsSinceAnchor = 0;
                wholeSinceAnchor = 0;
            }
        } while (buffered > halfLength_ && batch.count < CDSPFracBatch::capacity);
        batchKernel_(table, ring_.at(0), batch, cursor);
        cursor += batch.count;
    }
    readPosition_ = readPosition;
    buffered_ = buffered;
    position_ = position;
    outputsSinceAnchor_ = outputsSinceAnchor;
    wholeSinceAnchor_ = wholeSinceAnchor;
    anchor_ = anchor;
    output = cursor;
}

} // namespace ztv
