/*
 * Evaluates the error e(u) and searches the band for its peaks. extremes() samples e on an even
 * grid, narrows each interior peak of |e| with refinePeak() and adds both band ends; maxError()
 * and attenuationDb() reduce that list to one figure. maxErrorAt() skips the search, so its result
 * is only as good as the points passed in.
 */
#include "CHBImageBandError.h"

#include <cmath>
#include <utility>

namespace hbdesign {

namespace {

const Quad twoPi = 2 * M_PIq;

// Golden-section steps: the bracket shrinks by 0.618 each, far below quad resolution at 200.
constexpr int refineSteps = 200;

} // namespace

CHBImageBandError::CHBImageBandError(std::vector<Quad> coeffs, Quad bandEdge)
    : m_coeffs(std::move(coeffs)), m_bandEdge(bandEdge)
{
}

Quad CHBImageBandError::at(Quad u) const
{
    Quad e = Quad(1) / 2;
    for (size_t k = 0; k < m_coeffs.size(); ++k)
        e -= m_coeffs[k] * cosq(twoPi * Quad(2 * k + 1) * u);
    return e;
}

Quad CHBImageBandError::refinePeak(Quad lo, Quad hi, Quad sign) const
{
    // This ratio r satisfies r * r = 1 - r, so the inner point that survives a step is already in
    // place for the next one, which then needs one new evaluation. Multiplying by sign turns a
    // negative trough into a maximum.
    const Quad ratio = (sqrtq(Quad(5)) - 1) / 2;
    Quad a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    Quad fa = sign * at(a), fb = sign * at(b);
    for (int step = 0; step < refineSteps && hi - lo > 0; ++step) {
        if (fa < fb) {
            lo = a;
            a = b;
            fa = fb;
            b = lo + ratio * (hi - lo);
            fb = sign * at(b);
        } else {
            hi = b;
            b = a;
            fb = fa;
            a = hi - ratio * (hi - lo);
            fa = sign * at(a);
        }
    }
    return (lo + hi) / 2;
}

std::vector<CHBExtreme> CHBImageBandError::extremes(int gridPerCoeff) const
{
    // The error has about N + 1 lobes over the band; the grid puts gridPerCoeff points on each.
    const int gridCount = gridPerCoeff * int(m_coeffs.size() + 2);
    // Four coefficients at 64 points each give 384 steps and 385 points.
    std::vector<Quad> grid(gridCount + 1), error(gridCount + 1);
    for (int i = 0; i <= gridCount; ++i) {
        grid[i] = m_bandEdge * i / gridCount;
        error[i] = at(grid[i]);
    }

    // u = 0 is a stationary point of e by symmetry, so the end needs no refinement.
    std::vector<CHBExtreme> found = {{0, error[0]}};
    for (int i = 1; i < gridCount; ++i) {
        const Quad magnitude = fabsq(error[i]);
        // The uneven comparisons report a flat top once, at its last point: magnitudes 1, 3, 3, 2
        // keep only the second 3.
        if (magnitude < fabsq(error[i - 1]) || magnitude <= fabsq(error[i + 1]) || magnitude == 0)
            continue;
        const Quad u = refinePeak(grid[i - 1], grid[i + 1], error[i] > 0 ? 1 : -1);
        found.push_back({u, at(u)});
    }
    found.push_back({m_bandEdge, error[gridCount]});
    return found;
}

Quad CHBImageBandError::maxError(int gridPerCoeff) const
{
    Quad largest = 0;
    for (const CHBExtreme& extreme : extremes(gridPerCoeff))
        largest = fmaxq(largest, fabsq(extreme.error));
    return largest;
}

Quad CHBImageBandError::maxErrorAt(const std::vector<Quad>& points) const
{
    Quad largest = 0;
    for (Quad u : points)
        largest = fmaxq(largest, fabsq(at(u)));
    return largest;
}

double CHBImageBandError::attenuationDb(int gridPerCoeff) const
{
    // A largest error of 0.001 gives 60 dB.
    return double(-20 * log10q(maxError(gridPerCoeff)));
}

} // namespace hbdesign
