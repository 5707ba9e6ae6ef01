// The program's icon: each size drawn anew rather than scaled, so that the small ones stay sharp.
#include "AppIcon.h"

#include "CCanvas.h"

#include "Core/Errors/CErrorChain.h"
#include "Other/Image/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace gfxgen {

namespace {

// Draws the program's icon at several sizes and writes each as a PNG, while gathering the same
// pixels into one resource file. drawIcon layers a rounded square, a sine curve and sample dots on
// a CCanvas, with waveY placing both curve and dots so that they coincide. Lengths are fractions
// of the icon's size, with lower limits in pixels where a line would get too thin. writeAppIcon
// writes the resource last, after every size has succeeded.
constexpr double kCycles = 1.25;
// At size 256 each straight piece spans about 3.6 pixels across.
constexpr int kCurvePoints = 48;

// Subtracting makes the first swing go up, as y grows downwards. At size 100 the curve starts at
// (16, 50), crests at y = 28 a fifth of the way along, and ends on a crest at x = 84.
double waveY(double size, double x)
{
    const double left = 0.16 * size, right = 0.84 * size;
    return 0.5 * size - 0.22 * size * std::sin(2 * std::numbers::pi * kCycles * (x - left) / (right - left));
}

// The union of the polyline's segments, so that its joints are covered once.
Distance wave(double size, double halfWidth)
{
    std::vector<Distance> pieces;
    const double left = 0.16 * size, right = 0.84 * size;
    for (int index = 0; index < kCurvePoints; ++index) {
        const double x0 = left + (right - left) * index / kCurvePoints;
        const double x1 = left + (right - left) * (index + 1) / kCurvePoints;
        pieces.push_back(segment(x0, waveY(size, x0), x1, waveY(size, x1), halfWidth));
    }
    // Filling the pieces one by one would blend twice where they meet: an edge pixel half covered
    // by two pieces would reach 0.75 instead of 0.5. The smallest distance gives one coverage.
    return [pieces](double x, double y) {
        double nearest = pieces.front()(x, y);
        for (const Distance& piece : pieces)
            nearest = std::min(nearest, piece(x, y));
        return nearest;
    };
}

CCanvas drawIcon(int size)
{
    const double s = size;
    CCanvas icon(size, size);
    // The margin leaves room inside the canvas for the softened edge.
    const double inset = std::max(0.04 * s, 0.5);
    icon.fill(roundedRect(inset, inset, s - inset, s - inset, 0.2 * s), [s](double, double y) {
        // From the frames' orange brown at the top to their dark brown at the bottom.
        const double t = std::clamp(y / s, 0.0, 1.0);
        return SPaint::rgb(0xa9 + (0x51 - 0xa9) * t, 0x59 + (0x22 - 0x59) * t, 0x28 + (0x08 - 0x28) * t);
    });
    // The lower limit acts at size 16, where 0.035 of the size would be only 0.56.
    icon.fill(wave(s, std::max(0.035 * s, 0.7)), SPaint::rgb(0xe1, 0xc8, 0xb4));
    // Too small to tell samples apart below 32 pixels: the wave alone.
    if (size >= 32) {
        const double left = 0.16 * s, middle = 0.5 * s, right = 0.84 * s;
        for (int index = 0; index <= 3; ++index) {
            const double x = left + (middle - left) * index / 3;
            icon.fill(circle(x, waveY(s, x), 0.055 * s), SPaint::rgb(255, 255, 255));
        }
        // Starts at 1 because the coarse dots already put one at the middle. At size 32 these dots
        // are 1.36 pixels apart, the coarse ones about 3.6.
        for (int index = 1; index <= 8; ++index) {
            const double x = middle + (right - middle) * index / 8;
            icon.fill(circle(x, waveY(s, x), 0.032 * s), SPaint::rgb(255, 255, 255));
        }
    }
    return icon;
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t word)
{
    // Lowest byte first whatever the machine's own order: 16 becomes 10 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(word >> shift));
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.good()) {
        std::fprintf(stderr, "gfxgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool writeAppIcon(const std::string& folder)
{
    const std::filesystem::path iconFolder = std::filesystem::path(folder) / kAppIconFolder;
    std::error_code failure;
    // The error isn't examined here: if the folder is missing, opening the first PNG fails and
    // reports it.
    std::filesystem::create_directories(iconFolder, failure);
    std::vector<std::uint8_t> property;
    for (const int size : kAppIconSizes) {
        const std::vector<std::uint8_t> pixels = drawIcon(size).exportRect(0, 0, size, size); // B, G, R, A
        std::vector<std::uint8_t> png;
        if (qlx::CErrorChain* error = qlx::encodePngRgba(pixels.data(), size, size, 4 * size, png)) {
            std::fprintf(stderr, "gfxgen: icon %d: %s", size, qlx::takeErrorText(error).toUtf8().c_str());
            return false;
        }
        if (!writeBytes(iconFolder / appIconPngName(size), png))
            return false;
        putWord(property, std::uint32_t(size));
        putWord(property, std::uint32_t(size));
        // Bytes 28 59 a9 ff in B, G, R, A order become the word 0xffa95928. Size 16 adds 2 + 256
        // words in all.
        for (std::size_t at = 0; at < pixels.size(); at += 4)
            putWord(property, std::uint32_t(pixels[at + 3]) << 24 | std::uint32_t(pixels[at + 2]) << 16 |
                                  std::uint32_t(pixels[at + 1]) << 8 | pixels[at]);
    }
    return writeBytes(iconFolder / kAppIconResourceName, property);
}

} // namespace gfxgen
