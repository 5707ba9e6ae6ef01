/*
 * Evaluates I0 by two polynomial fits that meet at 3.75 and uses it to draw Kaiser window samples
 * one at a time, the generator's counter carrying the position between calls.
 */
#include "resampler/CDSPKaiserWindow.h"

#include <cmath>

namespace ztv {

double besselI0(double z)
{
    const double a = std::fabs(z);
    if (a < 3.75) {
        const double t = (a / 3.75) * (a / 3.75);
        return 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    const double t = 3.75 / a;
    const double series = 0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281
        + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return std::exp(a) / std::sqrt(a) * series;
}

double buildKaiserWindow(CDSPKaiserWindow& generator)
{
    // Computed from the counter rather than summed, so rounding errors do not build up over many
    // samples.
    const double x = generator.start + generator.step * generator.counter;
    ++generator.counter;
    const double remaining = 1.0 - x * x;
    if (remaining <= 0.0)
        return 0.0;
    return besselI0(generator.beta * std::sqrt(remaining)) * generator.scale;
}

} // namespace ztv
