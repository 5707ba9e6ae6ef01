#pragma once

// Equiripple design of a half-band filter's N coefficients by the Remez exchange algorithm, in
// quad precision: the coefficients that make the image-band error e(u) (see CHBImageBandError)
// swing between +E and -E at N + 1 extremal points of [0, bandEdge], one of them u = 0
// (f = 1/2), with the smallest E any N coefficients can reach. Single-threaded tool code.

#include "CHBImageBandError.h"

#include <vector>

namespace hbdesign {

struct CHBRemezResult
{
    std::vector<Quad> coeffs;
    Quad ripple = 0; // E
    bool hasConverged = false;
};

class CHBRemez
{
public:
    // coeffCount: N, 1 … 14; bandEdge: width of the image band, (0, 1/4).
    CHBRemez(int coeffCount, Quad bandEdge);

    CHBRemezResult design() const;

private:
    std::vector<Quad> initialReference() const;
    // Solves for the coefficients and the level E that alternate exactly on the reference.
    bool solveOnReference(const std::vector<Quad>& reference, std::vector<Quad>& coeffs, Quad& level) const;
    // The next reference: N + 1 alternating extremes of the current error, u = 0 kept.
    bool exchange(const std::vector<CHBExtreme>& extremes, std::vector<Quad>& reference) const;

    int m_coeffCount;
    Quad m_bandEdge;
};

} // namespace hbdesign
