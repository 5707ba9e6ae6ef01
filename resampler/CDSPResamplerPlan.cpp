#include "resampler/CDSPResamplerPlan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace ztv {

namespace {

// The fractional interpolator's filters are designed for a signal that fills at most
// 1 - transitionFactor·transitionBand of the band below its input's Nyquist frequency.
constexpr double transitionFactor = 0.0175;
constexpr double maxSecondTransitionBand = 45.0;
constexpr int maxRatioSearchSteps = 50;
constexpr double maxWholeRatioTarget = 1500.0;

using Kind = CDSPStagePlan::Kind;

CDSPStagePlan blockConvolver(double cutoff, double transitionBand, double gain, int up, int down)
{
    CDSPStagePlan stage{Kind::blockConvolver};
    stage.cutoff = cutoff;
    stage.transitionBand = transitionBand;
    stage.gain = gain;
    stage.up = up;
    stage.down = down;
    return stage;
}

CDSPStagePlan halfBand(Kind kind, int stageIndex, bool isThirdBand)
{
    CDSPStagePlan stage{kind};
    stage.stageIndex = stageIndex;
    stage.isThirdBand = isThirdBand;
    return stage;
}

CDSPStagePlan fracInterpolator(double sourceRateHz, double targetRateHz, bool isSecondTable)
{
    CDSPStagePlan stage{Kind::fracInterpolator};
    stage.sourceRateHz = sourceRateHz;
    stage.targetRateHz = targetRateHz;
    stage.isSecondTable = isSecondTable;
    return stage;
}

// Compared with its value truncated to a 32-bit integer, as the interpolator does.
bool isWhole(double value)
{
    return value >= double(INT32_MIN) && value <= double(INT32_MAX) && value == double(std::int32_t(value));
}

// True when a and b share a divisor g >= 1 found by repeated subtraction within the step
// limit, with a / g and b / g whole and b / g small enough for a whole-ratio interpolator.
bool hasSmallWholeRatio(double a, double b)
{
    double x = a, y = b;
    for (int step = 0; step < maxRatioSearchSteps; ++step) {
        if (y <= 0.0) {
            const double g = x;
            return g >= 1.0 && isWhole(a / g) && isWhole(b / g) && b / g <= maxWholeRatioTarget;
        }
        const double difference = std::fabs(x - y);
        x = y;
        y = difference;
    }
    return false;
}

} // namespace

std::vector<CDSPStagePlan> planResampler(double sourceRateHz, double targetRateHz, double transitionBand)
{
    assert(sourceRateHz > 0.0 && targetRateHz > 0.0);
    assert(1.0 - transitionFactor * transitionBand > 0.0);
    const double s = sourceRateHz, d = targetRateHz, t = transitionBand;
    std::vector<CDSPStagePlan> plan;
    if (s == d)
        return plan;

    // Small exact ratios: one convolver.
    static constexpr int smallRatios[][2] = {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 4}};
    for (const auto& ratio : smallRatios) {
        const int up = ratio[0], down = ratio[1];
        if (s * up == d * down) {
            plan.push_back(blockConvolver(1.0 / std::max(up, down), t, up, up, down));
            return plan;
        }
    }

    // Whole multiples l·2^m: a convolver raising the rate l times, then m half-band doublings.
    for (int l = 2; l <= 3; ++l) {
        for (int m = 0;; ++m) {
            const double multiple = double(l) * std::ldexp(1.0, m) * s;
            if (multiple > d)
                break;
            if (multiple == d) {
                plan.push_back(blockConvolver(1.0 / l, t, l, l, 1));
                for (int index = 0; index < m; ++index)
                    plan.push_back(halfBand(Kind::halfBandUpsampler, index, l == 3));
                return plan;
            }
        }
    }

    if (s < 2.0 * d) {
        // Double the rate with the band limited to the lower Nyquist frequency, then
        // interpolate; for large ratios interpolate to D / V and double j more times.
        plan.push_back(blockConvolver(d > s ? 0.5 : 0.5 * d / s, t, 2.0, 2, 1));
        const double r = s / (1.0 - transitionFactor * t);
        int j = 0;
        while (std::ldexp(1.0, j + 1) * r <= d)
            ++j;
        if (j == 1 && hasSmallWholeRatio(2.0 * s, d))
            j = 0;
        if (j == 0) {
            plan.push_back(fracInterpolator(2.0 * s, d, false));
            return plan;
        }
        const double v = std::ldexp(1.0, j);
        plan.push_back(fracInterpolator(2.0 * s * v, d, false));
        const double secondBand = std::min(maxSecondTransitionBand, (1.0 - s * v / d) / transitionFactor);
        plan.push_back(blockConvolver(0.5, secondBand, 2.0, 2, 1));
        for (int index = 0; index < j - 1; ++index)
            plan.push_back(halfBand(Kind::halfBandUpsampler, index, false));
        return plan;
    }

    // Downsampling: halve while the rate stays at or above 4D, then divide exactly by 2 or 3,
    // or low-pass and interpolate.
    int halvings = 0;
    double threshold = 4.0 * d, gain = 1.0;
    while (s >= threshold) {
        ++halvings;
        threshold *= 2.0;
        gain *= 0.5;
    }
    const double lowRate = d * std::ldexp(1.0, halvings);
    int divisor = 1;
    double cutoff = lowRate / s;
    bool isThirdBand = 3.0 * lowRate / s <= 1.0;
    for (int f = 2; f <= 3; ++f) {
        if (lowRate * f == s) {
            divisor = f;
            cutoff = 1.0 / f;
            isThirdBand = f == 3;
            break;
        }
    }
    for (int index = halvings - 1; index >= 0; --index)
        plan.push_back(halfBand(Kind::halfBandDownsampler, index, isThirdBand));
    plan.push_back(blockConvolver(cutoff, t, gain, 1, divisor));
    if (divisor == 1)
        plan.push_back(fracInterpolator(s, lowRate, isThirdBand));
    return plan;
}

} // namespace ztv
