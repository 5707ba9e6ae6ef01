// The colour arithmetic of the colour editor in the hue, saturation and value model: positions in
// the 256-unit gradient square and hue strip, the six-digit web colour of the readout and back, and
// the mapping between the editor's sliders (0..1) and a palette colour's brightness. Plain
// functions without state; any thread.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

namespace colorpicker {

// The height (and the square's width) of the gradient square and of the hue strip, in layout units.
constexpr double kPictureUnits = 256;

// A position in window pixels (k window pixels per layout unit) as a fraction of the picture's
// 256 units, clamped to 0..1; NaN counts as 0.
double positionFraction(double pixels, double scale);

// 0xRRGGBB of hue colour (0..1 per channel), saturation and value, each byte rounded half away
// from zero.
std::int32_t packColor(const double hueColor[3], double saturation, double value);
// Six lower-case hexadecimal digits, red first.
CFlexString formatReadout(std::int32_t packed);
// "$" + text as a hexadecimal integer: one or more hexadecimal digits and nothing else, wrapping
// at 32 bits; the result -1 is no colour either. False leaves packed as it was.
bool parseReadout(const CFlexString& text, std::int32_t& packed);
// The hue (0..1), saturation and value of 0xRRGGBB; a grey has hue and saturation 0.
void unpackHsv(std::int32_t packed, double& hue, double& saturation, double& value);

// The slider's place of a brightness in the range min..max, clamped to 0..1; an empty range (or
// one that gives no number) shows 0.
double brightnessToSlider(double brightness, double min, double max);
// The brightness of a slider position, rounded half away from zero and kept within the 32-bit
// range; NaN gives 0. An empty range gives min.
std::int32_t sliderToBrightness(double slider, double min, double max);

} // namespace colorpicker

} // namespace qlx
