#include "CHBRemez.h"

#include <utility>

namespace hbdesign {

namespace {

constexpr int maxIterations = 100;
// Converged when the error's largest extreme exceeds the reference level by less than this
// fraction; far below what rounding the coefficients to doubles changes.
const Quad convergenceTolerance = Quad(1e-16);
constexpr int searchGridPerCoeff = 64;

const Quad twoPi = 2 * M_PIq;

// Gaussian elimination with partial pivoting; false for a singular system.
bool solveLinear(std::vector<std::vector<Quad>> a, std::vector<Quad> b, std::vector<Quad>& x)
{
    const int n = int(b.size());
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (fabsq(a[row][col]) > fabsq(a[pivot][col]))
                pivot = row;
        if (a[pivot][col] == 0)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (int row = col + 1; row < n; ++row) {
            const Quad factor = a[row][col] / a[col][col];
            for (int k = col; k < n; ++k)
                a[row][k] -= factor * a[col][k];
            b[row] -= factor * b[col];
        }
    }
    x.assign(n, 0);
    for (int row = n - 1; row >= 0; --row) {
        Quad sum = b[row];
        for (int k = row + 1; k < n; ++k)
            sum -= a[row][k] * x[k];
        x[row] = sum / a[row][row];
    }
    return true;
}

} // namespace

CHBRemez::CHBRemez(int coeffCount, Quad bandEdge)
    : m_coeffCount(coeffCount), m_bandEdge(bandEdge)
{
}

std::vector<Quad> CHBRemez::initialReference() const
{
    // The error is x times a polynomial of degree N - 1 in y = x^2, x = cos(2 pi u); the
    // extremes of the Chebyshev polynomial over y's interval are a close first guess.
    const Quad edgeX = cosq(twoPi * m_bandEdge);
    const Quad edgeY = edgeX * edgeX;
    std::vector<Quad> reference(m_coeffCount + 1);
    for (int j = 0; j <= m_coeffCount; ++j) {
        const Quad y = (1 + edgeY) / 2 + (1 - edgeY) / 2 * cosq(M_PIq * j / m_coeffCount);
        reference[j] = acosq(sqrtq(y)) / twoPi;
    }
    reference.front() = 0;
    reference.back() = m_bandEdge;
    return reference;
}

bool CHBRemez::solveOnReference(const std::vector<Quad>& reference, std::vector<Quad>& coeffs,
                                Quad& level) const
{
    // e(u_j) = (-1)^j E:  sum c(k) cos(2 pi (2k + 1) u_j) + (-1)^j E = 1/2.
    const int n = m_coeffCount + 1;
    std::vector<std::vector<Quad>> a(n, std::vector<Quad>(n));
    std::vector<Quad> b(n, Quad(1) / 2), x;
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < m_coeffCount; ++k)
            a[j][k] = cosq(twoPi * Quad(2 * k + 1) * reference[j]);
        a[j][m_coeffCount] = (j % 2 == 0) ? 1 : -1;
    }
    if (!solveLinear(std::move(a), std::move(b), x))
        return false;
    level = x.back();
    x.pop_back();
    coeffs = std::move(x);
    return true;
}

bool CHBRemez::exchange(const std::vector<CHBExtreme>& extremes, std::vector<Quad>& reference) const
{
    // Neighbours of one sign keep only the larger, so the rest alternates.
    std::vector<CHBExtreme> alternating;
    for (const CHBExtreme& extreme : extremes) {
        if (extreme.error == 0)
            continue;
        if (!alternating.empty() && (alternating.back().error > 0) == (extreme.error > 0)) {
            if (fabsq(extreme.error) > fabsq(alternating.back().error))
                alternating.back() = extreme;
        } else {
            alternating.push_back(extreme);
        }
    }
    // Surplus extremes go from whichever end is smaller, keeping the alternation.
    while (int(alternating.size()) > m_coeffCount + 1) {
        if (fabsq(alternating.front().error) < fabsq(alternating.back().error))
            alternating.erase(alternating.begin());
        else
            alternating.pop_back();
    }
    if (int(alternating.size()) < m_coeffCount + 1)
        return false;
    reference.clear();
    for (const CHBExtreme& extreme : alternating)
        reference.push_back(extreme.u);
    return true;
}

CHBRemezResult CHBRemez::design() const
{
    CHBRemezResult result;
    std::vector<Quad> reference = initialReference();
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        Quad level = 0;
        if (!solveOnReference(reference, result.coeffs, level))
            return result;
        result.ripple = fabsq(level);

        const CHBImageBandError error(result.coeffs, m_bandEdge);
        const std::vector<CHBExtreme> extremes = error.extremes(searchGridPerCoeff);
        Quad largest = 0;
        for (const CHBExtreme& extreme : extremes)
            largest = fmaxq(largest, fabsq(extreme.error));
        if (largest - result.ripple <= convergenceTolerance * result.ripple) {
            result.hasConverged = reference.front() == 0;
            return result;
        }
        if (!exchange(extremes, reference))
            return result;
    }
    return result;
}

} // namespace hbdesign
