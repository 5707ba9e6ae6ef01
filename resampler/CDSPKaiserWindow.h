#pragma once

// The Kaiser window generator shared by the low-pass kernel design and the fractional-delay
// banks: the user fills in the fields, then draws samples one by one along x = start + step·n.
// A plain value; any thread may use its own generator.

namespace ztv {

struct CDSPKaiserWindow
{
    double step = 0.0;  // distance between two samples on the normalised axis [-1, 1]
    double power = 1.0; // exponent the user raises every sample to; the generator ignores it
    double beta = 0.0;  // the Kaiser parameter
    double scale = 1.0; // 1 / besselI0(beta)
    double start = 0.0; // position of the first sample
    int counter = 0;    // n, the index of the next sample
};

// Modified Bessel function of the first kind, order 0, by the polynomial approximations of
// Abramowitz and Stegun 9.8.1 (|z| < 3.75) and 9.8.2 (|z| >= 3.75).
double besselI0(double z);

// The next window sample: I0(beta·sqrt(1 - x²))·scale for |x| < 1, else 0; advances the counter.
double buildKaiserWindow(CDSPKaiserWindow& generator);

} // namespace ztv
