/*
 * Turns a cutoff, a transition band and an attenuation into the taps of a windowed-sinc low-pass.
 * lowPassFormulaAttenuation() first adjusts the asked attenuation; lowPassShape() feeds the result
 * to the fitted formulas in shapeOf() and converts their three numbers to window power, length and
 * sinc cutoff; buildLowPassTaps() then samples the product. The first two steps each classify the
 * transition band, so they have to be given the same value. Nothing is stored between calls.
 */
#include "resampler/CDSPLowPassDesign.h"

#include "resampler/CDSPKaiserWindow.h"
#include "resampler/CDSPLowPassCorrections.h"

#include <cmath>

namespace ztv {

namespace {

constexpr double windowBeta = 125.0;
constexpr double logFloor = 1e-300; // keeps log() finite on zero window samples

// log(x + sqrt(x·x + 1)) written out, as the fitted formulas were evaluated that way.
double asinhFitted(double x)
{
    return std::log(x + std::sqrt(x * x + 1.0));
}

struct FittedShape
{
    double exponent;     // p: the Kaiser window is raised to |p|
    double lengthFactor; // e: half-length 0.25·e/cutoff
    double cutoffShift;  // g: the sinc cutoff is (1 - g)·cutoff
};

// l is the transition band as a fraction of the cutoff, m the attenuation in dB with its sign
// turned, so 100 dB comes in as -100. Each e is a function of p and m divided by l: within a
// class, half the band means twice the length at the same attenuation.
FittedShape shapeOf(CDSPLowPassClass designClass, double l, double m)
{
    const double P = std::cos(0.00785021930010397 * m);
    const double Q = std::cos(0.103208573657699 * m + 0.633854318781239);
    const double E = std::exp(0.0779275237937911 * m);
    const double p = (7.43932822146293e-08 * m - 0.000903555213543865 - 1.37304948662012e-05 * P) * m
        + 0.000102747434588003 * P * Q - 0.00798132247867036 - 0.0969365532127236 * E;
    // e comes before g because g is computed from e in every case but the last.
    double e = 0.0;
    double g = 0.0;
    // m = -80 gives p of about 0.0655 and takes the first branch, m = -100 about 0.084 and takes
    // the second.
    if (p <= 0.067665322581) {
        switch (designClass) {
        case CDSPLowPassClass::wide: {
            e = 2.6778150875894 / l + 300.547590563091 * std::atan(std::atan(2.68959772209918 * p))
                / ((5.5099277187035 - std::tanh(std::cos(asinhFitted(m)))) * l);
            const double r = std::pow(std::atan2(1.12018764830637, l), 2.10988901686912 * e - 20.9691278378345);
            g = 0.987205355829873 * l + 1.00011788929851 * std::atan2(-0.321432067051302 - 6.19131357321578 * std::sqrt(p),
                -1.14861472207245 / (e - 14.1821147585957) + (std::pow(0.9521145021664, r) + e));
            break;
        }
        case CDSPLowPassClass::medium:
            e = (142.064321294568 * p + 1.56688617018066 - 0.022953443903576 * m
                    + 0.00419441117131136 * std::cos(243.633511747297 * p) - 0.026629568860284 * std::cos(127.715550622571 * p)) / l;
            g = 0.982299356642411 * l + 0.999441744774215 * asinhFitted((-0.361783054039583 - 5.80540593623676 * std::sqrt(p)) / e);
            break;
        case CDSPLowPassClass::narrow:
            e = (269.183679500541 * p * std::cos(std::atan2(std::cosh(0.988861169868941 - 17.2201556280744 * p), 1.08340138240431 * p)
                    + 5.73225668178813) + 2.45739657014937) / l;
            g = (2.291956939 - 4.67538973161837 * p - 1.668433124 * std::pow(p, p) + 0.01942450693 * l * e) * l;
            break;
        }
    } else {
        switch (designClass) {
        case CDSPLowPassClass::wide:
            e = (1.50258368698213 - 0.0105440479814834 * m + 158.556968859477 * std::tanh(57.9466246871383 * std::tanh(p)) * asinhFitted(p)) / l;
            g = 0.994024401639321 * l + (-0.236282717577215 - 6.8724924545387 * std::sqrt(std::sin(p))) / e;
            break;
        case CDSPLowPassClass::medium:
            e = (1.50277377248945 - 0.0108380943845632 * m + 158.222625721046 * std::tanh(42.072277322604 * p + 1.02875299001715) * asinhFitted(p)) / l;
            g = 0.992539376734551 * l + (-0.251747813037178 - 6.74159892452584 * std::sqrt(std::tanh(std::tanh(std::tan(p))))) / e;
            break;
        case CDSPLowPassClass::narrow:
            e = ((1.15990238966306 - 5.02124037125213 * p) * p - 0.158676856669827 * m * std::cos((1.1609073390614 - 6.33932586197475 * p * p) * p)) / l;
            g = (0.867344453126885 - 0.0745653568081453 * p + 0.052693817907757 * std::log(p)
                    + 0.0895511178735932 * std::atan(59.7538527741309 * p)) * l;
            break;
        }
    }
    return {p, e, g};
}

} // namespace

CDSPLowPassClass lowPassClassOf(double transitionBand)
{
    // An edge value belongs to the wider class: 25 percent is wide, 10 is medium, 9.9 narrow.
    const double relativeBand = transitionBand / 100.0;
    if (relativeBand >= 0.25)
        return CDSPLowPassClass::wide;
    return relativeBand >= 0.1 ? CDSPLowPassClass::medium : CDSPLowPassClass::narrow;
}

double lowPassMarginDb(CDSPLowPassClass designClass, double attenuationDb)
{
    static constexpr double margins[3][3] = { // >= 117 dB, [60, 117), < 60 dB
        {1.6, 1.91, 2.25}, {0.69, 0.73, 1.13}, {0.21, 0.25, 0.36}};
    // The column follows the asked attenuation, before any margin: 100 dB is level 1, which in the
    // medium class gives 0.73 dB.
    const int level = attenuationDb >= 117.0 ? 0 : attenuationDb >= 60.0 ? 1 : 2;
    return margins[int(designClass)][level];
}

int lowPassCorrectionIndex(double marginedAttenuationDb)
{
    // Adding 0.5 before floor() rounds to the nearest grid point: 100.73 dB gives 77.48 steps and
    // index 77. Values below the grid share entry 0, those beyond 225.25 dB entry 264.
    const int index = int(std::floor((marginedAttenuationDb - 49.0) * lowPassCorrectionLastIndex / 176.25 + 0.5));
    return index < 0 ? 0 : index > lowPassCorrectionLastIndex ? lowPassCorrectionLastIndex : index;
}

double lowPassFormulaAttenuation(double transitionBand, double attenuationDb)
{
    const CDSPLowPassClass designClass = lowPassClassOf(transitionBand);
    const int c = int(designClass);
    const double a = attenuationDb + lowPassMarginDb(designClass, attenuationDb);
    return a + lowPassCorrections[c][lowPassCorrectionIndex(a)] / lowPassCorrectionDivisors[c];
}

CDSPLowPassShape lowPassShape(double cutoff, double transitionBand, double formulaAttenuationDb)
{
    const FittedShape fitted = shapeOf(lowPassClassOf(transitionBand), transitionBand / 100.0, -formulaAttenuationDb);
    CDSPLowPassShape shape;
    shape.windowPower = std::fabs(fitted.exponent);
    shape.halfLength = 0.25 * fitted.lengthFactor / cutoff;
    shape.sincCutoff = (1.0 - fitted.cutoffShift) * M_PI * cutoff;
    // Rounding down keeps every tap inside the window, as the outermost sits at t / U <= 1.
    shape.tapHalfCount = int(std::floor(shape.halfLength));
    return shape;
}

void buildLowPassTaps(const CDSPLowPassShape& shape, double* taps)
{
    // The sinc times the powered Kaiser window. The sines come from a recurrence instead of
    // one sine per tap.
    const int t = shape.tapHalfCount;
    CDSPKaiserWindow window;
    // start stays 0, so the first sample drawn is the window's centre and sample j lies at j / U;
    // the other half follows by symmetry.
    window.step = 1.0 / shape.halfLength;
    window.power = shape.windowPower;
    window.beta = windowBeta;
    window.scale = 1.0 / besselI0(windowBeta);
    const double twoCos = 2.0 * std::cos(shape.sincCutoff);
    double sinPrevious = 0.0;
    // Both start values carry the factor 1 / pi, so the recurrence sin((j + 1)w) = 2 cos(w)
    // sin(jw) - sin((j - 1)w) yields sin(jw) / pi, with w the sinc cutoff.
    double sinCurrent = std::sin(shape.sincCutoff) / M_PI;
    for (int j = 0; j <= t; ++j) {
        const double w = buildKaiserWindow(window);
        const double v = std::exp(shape.windowPower * std::log(std::fabs(w) + logFloor));
        if (j == 0) {
            // sin(jw) / (pi j) has no value at j = 0; its limit is w / pi. The sine state is left
            // alone, as it already holds the value for j = 1.
            taps[t] = v * shape.sincCutoff / M_PI;
            continue;
        }
        taps[t + j] = taps[t - j] = v * sinCurrent / j;
        const double sinNext = twoCos * sinCurrent - sinPrevious;
        sinPrevious = sinCurrent;
        sinCurrent = sinNext;
    }
}

} // namespace ztv
