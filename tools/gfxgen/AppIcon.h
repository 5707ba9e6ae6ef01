// The program's icon, drawn by code at each size a desktop asks for: a sine through its samples,
// coarse on the left and fine on the right, on a rounded square in the program's brown tones.
#pragma once

#include <string>

namespace gfxgen {

inline constexpr int kAppIconSizes[] = {16, 32, 48, 64, 128, 256};
// The icon's file names below the output folder: a PNG per size, and the embedded resource that
// holds every size as a window's icon property wants it (per size: width, height, then the
// pixels as 0xAARRGGBB with straight alpha, row by row; each a little-endian u32).
inline std::string appIconPngName(int size)
{
    return "zentrova-" + std::to_string(size) + ".png";
}
inline constexpr char kAppIconResourceName[] = "zentrova.icon";
inline constexpr char kAppIconFolder[] = "Icons";

// Writes folder/Icons/<each PNG> and folder/Icons/zentrova.icon; false with a message on stderr.
bool writeAppIcon(const std::string& folder);

} // namespace gfxgen
