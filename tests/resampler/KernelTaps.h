#pragma once

// The taps of a low-pass kernel recovered from its spectrum, and its measured frequency
// response, for the kernel and block-convolver tests.

#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPLowPassKernel.h"

#include <cmath>
#include <vector>

namespace ztv::test {

// Taps g(j) scaled to sum to the kernel's gain. A linear-phase kernel is returned centred:
// element j + (length - 1)/2 holds g(j); a minimum-phase kernel starts at element 0.
inline std::vector<double> kernelTaps(const CDSPLowPassKernel& kernel)
{
    const int slotCount = kernel.spectrumLength();
    std::vector<double> data(kernel.spectrum(), kernel.spectrum() + slotCount);
    if (kernel.isLinear())
        for (int slot = 2; slot < slotCount; slot += 2)
            data[std::size_t(slot) + 1] = 0.0; // the duplicated real part, not an imaginary one
    CDSPFFTObjectHolder fft(kernel.order() + 1);
    fft->inverse(data.data(), data.data());

    const int length = kernel.length();
    std::vector<double> taps(static_cast<std::size_t>(length));
    if (kernel.isLinear()) {
        const int t = (length - 1) / 2;
        for (int j = -t; j <= t; ++j)
            taps[std::size_t(j + t)] = data[std::size_t((j + slotCount) % slotCount)];
    } else {
        for (int n = 0; n < length; ++n)
            taps[std::size_t(n)] = data[std::size_t(n)];
    }
    return taps;
}

// |H(f)| on an even grid from 0 to Nyquist (element i at f = i / (size - 1) of Nyquist), by a
// zero-padded transform at least 16 times the kernel's spectrum length.
inline std::vector<double> magnitudeResponse(const CDSPLowPassKernel& kernel)
{
    const std::vector<double> taps = kernelTaps(kernel);
    int order = kernel.order() + 5;
    const int n = 1 << order;
    std::vector<double> data(std::size_t(n), 0.0);
    for (std::size_t i = 0; i < taps.size(); ++i)
        data[i] = taps[i];
    CDSPFFTObjectHolder fft(order);
    fft->forward(data.data(), data.data());
    std::vector<double> magnitude(std::size_t(n / 2 + 1));
    magnitude[0] = std::fabs(data[0]);
    magnitude[std::size_t(n / 2)] = std::fabs(data[1]);
    for (int k = 1; k < n / 2; ++k)
        magnitude[std::size_t(k)] = std::hypot(data[std::size_t(2 * k)], data[std::size_t(2 * k + 1)]);
    return magnitude;
}

} // namespace ztv::test
