/*
 * Works in opposite pairs that undo each other up to rounding and clamping. packColor fades a hue
 * colour towards white and then darkens it, while unpackHsv finds the three numbers of a packed
 * colour. The readout pair turns the packed colour into text and back, and the slider pair maps a
 * range to 0..1 and back.
 */
#include "UI/Controls/ColorPickerMath.h"

#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qlx::colorpicker {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// A half goes up: 0.5 gives 127.5 and so 128.
int channelByte(double fraction) { return int(roundHalfAwayDouble(fraction * 255)); }

} // namespace

double positionFraction(double pixels, double scale)
{
    // With 1.5 pixels per unit, pixel 192 is unit 128, the fraction 0.5.
    const double fraction = pixels / scale * (1 / kPictureUnits);
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

std::int32_t packColor(const double hueColor[3], double saturation, double value)
{
    std::int32_t packed = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const double h = hueColor[channel];
        // Saturation 1 keeps the hue channel and 0 makes it white. For h 0, saturation 0.25 and
        // value 1 the channel is 0.75, which packs as 191.
        packed = packed << 8 | channelByte(std::clamp(h + (1 - h) * (1 - saturation), 0.0, 1.0) * value);
    }
    return packed;
}

CFlexString formatReadout(std::int32_t packed)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned(packed >> 16) & 255, unsigned(packed >> 8) & 255,
                  unsigned(packed) & 255);
    return CFlexString(text);
}

bool parseReadout(const CFlexString& text, std::int32_t& packed)
{
    CFlexString number("$");
    if (text.isWide())
        number.makeWide();
    number.append(text);
    bool isValid = false;
    const std::int32_t value = number.isWide() ? parseIntW(number.textW(), &isValid) : parseIntA(number.textA(), &isValid);
    if (!isValid || value == -1)
        return false;
    packed = value;
    return true;
}

void unpackHsv(std::int32_t packed, double& hue, double& saturation, double& value)
{
    const double r = ((packed >> 16) & 255) / 255.0, g = ((packed >> 8) & 255) / 255.0, b = (packed & 255) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double delta = max - min;
    value = max;
    // True for delta 0 alone, which keeps black and the greys away from the divisions by max and
    // delta.
    if (std::fabs(delta) <= std::fabs(delta) * kEpsilon) {
        hue = saturation = 0;
        return;
    }
    saturation = delta / max;
    const double q = 1 / delta, half = delta * 0.5;
    const double dR = ((max - r) * (1.0 / 6) + half) * q;
    const double dG = ((max - g) * (1.0 / 6) + half) * q;
    const double dB = ((max - b) * (1.0 / 6) + half) * q;
    if (isNearlyEqual(max, r))
        hue = dB - dG;
    else if (isNearlyEqual(max, g))
        hue = 1.0 / 3 + dR - dB;
    else
        hue = 2.0 / 3 + dG - dR;
    // Magenta, 0xFF00FF, has dB 1/2 and dG 2/3; the hue -1/6 wraps to 5/6.
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
}

double brightnessToSlider(double brightness, double min, double max)
{
    const double slider = (brightness - min) / (max - min);
    return std::isnan(slider) || isNearlyEqual(max, min) ? 0 : std::clamp(slider, 0.0, 1.0);
}

std::int32_t sliderToBrightness(double slider, double min, double max)
{
    const double brightness = roundHalfAwayDouble(isNearlyEqual(max, min) ? min : min + (max - min) * slider);
    if (std::isnan(brightness))
        return 0;
    // Clamped before the cast, since converting a double outside the integer's range is undefined.
    return std::int32_t(std::clamp(brightness, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace qlx::colorpicker
