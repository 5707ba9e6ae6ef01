// Derives the attenuation corrections of the resampler's low-pass kernel design and writes them
// as the source file resampler/CDSPLowPassCorrections.cpp to stdout; a summary goes to stderr.
//
// The fitted formulas turn an attenuation into a window exponent, a length and a sinc cutoff;
// left alone they miss the asked attenuation by up to a few tenths of a dB. For each design
// class and each table index (a bin of 176.25/264 dB), the tool takes the smallest correction,
// in units of 1/divisor dB, with which every kernel of a sample of the class's transition bands
// and of four cutoffs (each also nudged to the worst rounding of the kernel's length), for the
// attenuations at both ends of the bin, exceeds the asked attenuation by a small safety margin
// from the cutoff to the Nyquist frequency. The entries fixed before this tool
// existed (indexes 0 to 7 of every class, and the ones an attenuation of 180.15 dB reaches) are
// kept as they are; the summary shows what the search gives there.
//
// Rerun after changing the design formulas (a few minutes on 8 cores):
//   cmake --build build/x --target lpcorrect
//   build/x/tools/lpcorrect > resampler/CDSPLowPassCorrections.cpp

#include "resampler/CDSPFFTObject.h"
#include "resampler/CDSPLowPassCorrections.h"
#include "resampler/CDSPLowPassDesign.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ztv;

namespace {

constexpr int classCount = 3;
constexpr int entryCount = lowPassCorrectionLastIndex + 1;
constexpr int minCorrection = -127, maxCorrection = 127;
constexpr double indexStepDb = 176.25 / lowPassCorrectionLastIndex;

const char* const classNames[classCount] = {"wide", "medium", "narrow"};
// Transition bands (percent) that sample each class evenly, from its lower edge to near its
// upper one: the attenuation reached moves in steps with the kernel length, so the samples are dense.
std::vector<double> sampleBandsOf(int designClass)
{
    static const double ranges[classCount][3] = {{25.0, 57.0, 2.5}, {10.0, 25.0, 1.0}, {1.0, 10.0, 0.5}};
    std::vector<double> bands;
    for (double band = ranges[designClass][0]; band < ranges[designClass][1]; band += ranges[designClass][2])
        bands.push_back(band);
    bands.push_back(std::nextafter(ranges[designClass][1], 0.0));
    return bands;
}
const std::vector<double> sampleBands[classCount] = {sampleBandsOf(0), sampleBandsOf(1), sampleBandsOf(2)};
const double sampleCutoffs[] = {0.5, 0.459375, 1.0 / 3.0, 0.25};
// Kept above the asked attenuation, so that bands and cutoffs between the samples reach it too.
constexpr double safetyMarginDb = 0.1;

bool isFixedEntry(int designClass, int index)
{
    const int job180Index = designClass == int(CDSPLowPassClass::wide) ? 199 : 197;
    return index <= 7 || index == job180Index;
}

// |H(f)| of symmetric taps centred at taps[t], f in units of the Nyquist frequency.
double magnitudeAt(const std::vector<double>& taps, int t, double f)
{
    const double theta = M_PI * f, twoCos = 2.0 * std::cos(theta);
    double sum = taps[std::size_t(t)], cosPrevious = std::cos(theta), cosCurrent = 1.0;
    for (int j = 1; j <= t; ++j) {
        const double cosNext = twoCos * cosCurrent - cosPrevious; // cos(j·theta)
        cosPrevious = cosCurrent;
        cosCurrent = cosNext;
        sum += 2.0 * taps[std::size_t(t + j)] * cosCurrent;
    }
    return std::fabs(sum);
}

// The stop-band attenuation (dB below the gain at 0 Hz) of the kernel the formulas give for
// this formula attenuation, from the cutoff to the Nyquist frequency: a transform 16 times the
// kernel's length for the whole stop band, and a direct evaluation on a finer grid over the
// first lobes above the cutoff, where the response is steepest and highest.
double measuredAttenuation(double cutoff, double band, double formulaAttenuationDb)
{
    const CDSPLowPassShape shape = lowPassShape(cutoff, band, formulaAttenuationDb);
    const int t = shape.tapHalfCount;
    const int tapCount = 2 * t + 1;
    std::vector<double> taps(static_cast<std::size_t>(tapCount));
    buildLowPassTaps(shape, taps.data());

    int order = 4;
    while ((1 << order) < 16 * tapCount)
        ++order;
    const int n = 1 << order;
    std::vector<double> data(std::size_t(n), 0.0);
    std::copy(taps.begin(), taps.end(), data.begin());
    CDSPFFTObjectHolder fft(order);
    fft->forward(data.data(), data.data());
    const double dc = std::fabs(data[0]);
    double peak = std::fabs(data[1]);
    for (int k = int(std::ceil(cutoff * n / 2)); k < n / 2; ++k)
        peak = std::max(peak, std::hypot(data[std::size_t(2 * k)], data[std::size_t(2 * k + 1)]));

    const double step = 1.0 / (16.0 * tapCount), edgeEnd = std::min(1.0, cutoff + 32.0 / tapCount);
    for (double f = cutoff; f <= edgeEnd; f += step)
        peak = std::max(peak, magnitudeAt(taps, t, f));
    return -20.0 * std::log10(peak / dc);
}

// The asked attenuations whose attenuation plus margin falls at the two ends of the bin.
std::vector<double> askedAttenuations(CDSPLowPassClass designClass, int index)
{
    const double centre = 49.0 + index * indexStepDb;
    std::vector<double> asked;
    for (double margined : {centre - 0.4999 * indexStepDb, centre + 0.4999 * indexStepDb}) {
        for (double level : {117.0, 60.0, 0.0}) {
            const double margin = lowPassMarginDb(designClass, level);
            const double h = margined - margin;
            if (h > 0.0 && lowPassMarginDb(designClass, h) == margin)
                asked.push_back(h);
        }
    }
    return asked;
}

// The smallest margin of the sampled kernels over their asked attenuations.
double worstMargin(int designClass, int index, int correction)
{
    double worst = 1e9;
    const CDSPLowPassClass c = CDSPLowPassClass(designClass);
    for (double h : askedAttenuations(c, index)) {
        const double formula = h + lowPassMarginDb(c, h) + correction / lowPassCorrectionDivisors[designClass];
        for (double band : sampleBands[designClass]) {
            for (double cutoff : sampleCutoffs) {
                // The same band with the cutoff nudged so that the window ends just short of
                // the next tap: the kernel is cut off where the window is largest, the worst
                // case of the length's rounding.
                const double halfLength = lowPassShape(cutoff, band, formula).halfLength;
                const double worstCutoff = cutoff * halfLength / (std::floor(halfLength) + 0.995);
                for (double c : {cutoff, worstCutoff})
                    worst = std::min(worst, measuredAttenuation(c, band, formula) - h - safetyMarginDb);
            }
        }
    }
    return worst;
}

int smallestSufficientCorrection(int designClass, int index)
{
    if (worstMargin(designClass, index, minCorrection) >= 0.0)
        return minCorrection;
    if (worstMargin(designClass, index, maxCorrection) < 0.0)
        return maxCorrection;
    int low = minCorrection, high = maxCorrection; // worst margin: low < 0, high >= 0
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (worstMargin(designClass, index, middle) >= 0.0 ? high : low) = middle;
    }
    return high;
}

} // namespace

int main()
{
    static int derived[classCount][entryCount];
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threadCount; ++t) {
        workers.emplace_back([&] {
            for (int task = next++; task < classCount * entryCount; task = next++)
                derived[task / entryCount][task % entryCount] = smallestSufficientCorrection(task / entryCount, task % entryCount);
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    std::printf("// Generated by tools/lpcorrect (see there how to rerun it); do not edit by hand.\n"
                "// Corrections of the attenuation that enters the low-pass kernel's fitted formulas, in\n"
                "// units of 1/101 dB (wide), 1/210 dB (medium) and 1/196 dB (narrow transition bands).\n\n"
                "#include \"resampler/CDSPLowPassCorrections.h\"\n\nnamespace ztv {\n\n"
                "const signed char lowPassCorrections[3][lowPassCorrectionLastIndex + 1] = {\n");
    for (int c = 0; c < classCount; ++c) {
        std::printf("    { // %s\n", classNames[c]);
        for (int i = 0; i < entryCount; i += 16) {
            std::printf("       ");
            for (int j = i; j < std::min(entryCount, i + 16); ++j)
                std::printf(" %d,", isFixedEntry(c, j) ? int(lowPassCorrections[c][j]) : derived[c][j]);
            std::printf("\n");
        }
        std::printf("    },\n");
    }
    std::printf("};\n\n} // namespace ztv\n");

    for (int c = 0; c < classCount; ++c) {
        std::fprintf(stderr, "%s: fixed entries against the search:", classNames[c]);
        for (int i = 0; i < entryCount; ++i)
            if (isFixedEntry(c, i))
                std::fprintf(stderr, " [%d] %d/%d", i, int(lowPassCorrections[c][i]), derived[c][i]);
        std::fprintf(stderr, "\n");
    }
    return 0;
}
