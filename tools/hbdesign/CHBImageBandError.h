#pragma once

// The image-band error of a half-band filter of N coefficients, in quad precision.
//
// With u = 1/2 - f (cycles per sample of the higher rate, measured down from f = 1/2) the
// filter's H(f) / 2 is e(u) = 1/2 - sum c(k) cos(2 pi (2k + 1) u). Over the image band
// u in [0, bandEdge] this is the error to drive to zero; its largest magnitude there gives the
// attenuation. Single-threaded tool code.

#include <quadmath.h>

#include <vector>

namespace hbdesign {

using Quad = __float128;

struct CHBExtreme
{
    Quad u;     // distance below f = 1/2
    Quad error; // e(u), signed
};

class CHBImageBandError
{
public:
    // bandEdge: width of the image band, (0, 1/4).
    CHBImageBandError(std::vector<Quad> coeffs, Quad bandEdge);

    Quad at(Quad u) const;

    // The local extremes of |e| over [0, bandEdge] in increasing u, both ends included, each
    // interior one refined to its exact position. gridPerCoeff sets the search grid's density.
    std::vector<CHBExtreme> extremes(int gridPerCoeff) const;

    // Largest |e| over the band, and the same as attenuation in dB.
    Quad maxError(int gridPerCoeff) const;
    double attenuationDb(int gridPerCoeff) const;
    // Largest |e| at the given points only.
    Quad maxErrorAt(const std::vector<Quad>& points) const;

private:
    Quad refinePeak(Quad lo, Quad hi, Quad sign) const;

    std::vector<Quad> m_coeffs;
    Quad m_bandEdge;
};

} // namespace hbdesign
