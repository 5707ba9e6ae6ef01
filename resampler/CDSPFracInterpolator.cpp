#include "resampler/CDSPFracInterpolator.h"

#include "resampler/CDSPFracDelayBank.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

namespace ztv {
namespace {

constexpr int maxDivisorSteps = 50;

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
        cursor_.wholeStep = sourceFactor_ / targetFactor_;
        cursor_.phaseStep = sourceFactor_ % targetFactor_;
        cursor_.targetFactor = targetFactor_;
        initialPhase_ = int(std::trunc(targetFactor_ * delayFraction_));
        residualLatencyFraction_ = (targetFactor_ * delayFraction_ - initialPhase_) / sourceFactor_;
        bank_ = CDSPFracDelayBank::acquireWhole(targetFactor_, attenuationDb, isSecondTable);
    } else {
        bank_ = CDSPFracDelayBank::acquireFrac(attenuationDb, isSecondTable);
        cursor_.fractionCount = bank_->getFractionCount();
        cursor_.sourceRateHz = sourceRateHz_;
        cursor_.targetRateHz = targetRateHz_;
    }

    const int tapCount = bank_->getFilterLength();
    halfLength_ = tapCount / 2;
    capacity_ = ringLength + 1 - halfLength_;
    cursor_.halfLength = halfLength_;
    cursor_.rowSize = bank_->getRowSize();
    cursor_.positionMask = CRing::positionMask;
    kernel_ = isWholeRatio_ ? selectWholeStreamKernel(tapCount, flavour)
                            : selectFracStreamKernel(tapCount, flavour, bank_->hasFloatCoefficients());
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
    cursor_.readPosition = capacity_;
    ring_.zeroFrom(capacity_);
    skipRemaining_ = wholeDelay_;
    cursor_.buffered = 0;
    writePosition_ = 0;
    cursor_.phase = initialPhase_;
    cursor_.position = delayFraction_;
    cursor_.outputsSinceAnchor = 0;
    cursor_.wholeSinceAnchor = 0;
    cursor_.anchor = delayFraction_ * targetRateHz_ / sourceRateHz_;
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
    if (inputCount <= seamLength) {
        feedRing(input, inputCount, cursor);
        return int(cursor - output);
    }
    // The windows that reach back before this input read the ring; once they start within the
    // input, the kernel reads it in place (no copy into the ring), and the ring takes only the
    // samples the next call's first windows need.
    feedRing(input, seamLength, cursor);
    cursor_.readPosition = seamLength - (halfLength_ - 1 + cursor_.buffered);
    cursor_.buffered += inputCount - seamLength;
    cursor_.positionMask = -1;
    kernel_(bank_->getRow(0), input, cursor_, cursor);
    cursor_.positionMask = CRing::positionMask;
    // From the next window's start to the input's end; below 0 when a large step took the
    // next window's start past the end.
    const int keptCount = halfLength_ - 1 + cursor_.buffered;
    if (keptCount >= 0) {
        cursor_.readPosition = 0;
        ring_.write(0, input + inputCount - keptCount, keptCount);
        writePosition_ = keptCount;
    } else {
        cursor_.readPosition = -keptCount & CRing::positionMask;
        writePosition_ = 0;
    }
    return int(cursor - output);
}

void CDSPFracInterpolator::feedRing(const double* input, int inputCount, double*& output)
{
    const double* const table = bank_->getRow(0);
    while (inputCount > 0) {
        const int count = std::min({capacity_ - cursor_.buffered, ringLength - writePosition_, inputCount});
        ring_.write(writePosition_, input, count);
        cursor_.buffered += count;
        writePosition_ = (writePosition_ + count) & CRing::positionMask;
        input += count;
        inputCount -= count;
        kernel_(table, ring_.at(0), cursor_, output);
    }
}

} // namespace ztv
