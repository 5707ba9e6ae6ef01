/*
 * Turns one sRGB colour into a ramp of 256 tones by going through L*a*b*: the lightness is scaled
 * entry by entry while the chroma is held, and each tone is converted back to bytes. The table of
 * bytes comes from the block pool and is allocated late, by whichever of building, loading,
 * copying or the grey fill needs it first. Saving and loading reorder it between interleaved
 * entries and separate colour planes. Lookups on a colour without a table fall back to one white
 * table shared by all colours.
 */
#include "Other/Colour/CColor.h"

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qlx {

namespace {

// The D65 white point of the L*a*b* conversion, in the XYZ scale of 0..100.
constexpr double kWhiteX = 95.047;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 108.883;
constexpr double kLabEpsilon = 0.008856;
// Slope of the straight piece that replaces the cube root near black. Both pieces meet at the
// threshold: 7.787 * 0.008856 + 16/116 and the cube root of 0.008856 are both about 0.2069.
constexpr double kLabKappa = 7.787;
constexpr double kLabOffset = 16.0 / 116.0;
// Entries below this one repeat it: the ramp starts at 8/255.
constexpr int kFirstRampEntry = 8;

double srgbToLinear(int value)
{
    const double t = value / 255.0;
    return t > 0.04045 ? std::pow((t + 0.055) / 1.055, 2.4) : t / 12.92;
}

std::uint8_t linearToSrgbByte(double v)
{
    double encoded = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
    // Tones outside the sRGB gamut give values below 0 or above 1. Without the clamp the cast to a
    // byte would be out of range.
    encoded = std::clamp(encoded, 0.0, 1.0);
    return std::uint8_t(std::floor(255.0 * encoded + 0.5));
}

double labF(double t) { return t > kLabEpsilon ? std::cbrt(t) : kLabKappa * t + kLabOffset; }

double labInverseF(double t)
{
    const double cube = t * t * t;
    // Tests the cube, not t, so that the branch matches the one labF takes. For black, t = 16/116
    // and the straight piece gives 0.
    return cube > kLabEpsilon ? cube : (t - kLabOffset) / kLabKappa;
}

std::uint8_t* newTable() { return static_cast<std::uint8_t*>(poolAlloc(CColor::kTableByteCount)); }

const std::uint8_t* whiteTable()
{
    // Filled once, on first use, and shared by every caller from then on, so it must not be freed
    // or written to.
    static const auto table = [] {
        struct STable {
            std::uint8_t bytes[CColor::kTableByteCount];
        } white;
        std::memset(white.bytes, 255, sizeof white.bytes);
        return white;
    }();
    return table.bytes;
}

} // namespace

CColor::CColor(const CColor& other) : CPooled(), mOpacity(other.mOpacity), mChangeCount(other.mChangeCount)
{
    if (other.mTable) {
        mTable = newTable();
        std::memcpy(mTable, other.mTable, kTableByteCount);
    }
}

CColor& CColor::operator=(const CColor& other)
{
    // Copying a table onto itself would hand memcpy overlapping blocks, which is undefined.
    if (this == &other)
        return *this;
    mOpacity = other.mOpacity;
    mChangeCount = other.mChangeCount;
    if (!other.mTable) {
        if (mTable)
            freeBlock(mTable);
        mTable = nullptr;
        return *this;
    }
    if (!mTable)
        mTable = newTable();
    // An existing block is reused, so a pointer obtained from getTable earlier now shows the new
    // tones.
    std::memcpy(mTable, other.mTable, kTableByteCount);
    return *this;
}

CColor::~CColor()
{
    if (mTable)
        freeBlock(mTable);
}

void CColor::buildGradient(int red, int green, int blue, double contrast, double opacity, double brightness)
{
    ++mChangeCount;
    if (!mTable)
        mTable = newTable();
    mOpacity = opacity;

    const double r = srgbToLinear(red);
    const double g = srgbToLinear(green);
    const double b = srgbToLinear(blue);
    const double fx = labF((41.24 * r + 35.76 * g + 18.05 * b) / kWhiteX);
    const double fy = labF((21.26 * r + 71.52 * g + 7.22 * b) / kWhiteY);
    const double fz = labF((1.93 * r + 11.92 * g + 95.05 * b) / kWhiteZ);
    const double lightness = 116.0 * fy - 16.0;
    // The chroma stays that of the input: a*/500 and b*/200.
    const double da = fx - fy;
    const double db = fy - fz;
    // Contrast 0 gives exponent 4, 0.5 gives 1 and 1 gives 0. Because of the square, values above
    // 1 steepen the ramp again.
    const double exponent = (2.0 - 2.0 * contrast) * (2.0 - 2.0 * contrast);
    const double top = lightness + brightness;

    for (int entry = 0; entry < kEntryCount; ++entry) {
        const double p = std::max(entry, kFirstRampEntry) / 255.0;
        // Undoes the lightness formula above. With top 50 and exponent 1, entry 128 has lightness
        // 25.1 and fyi 0.354. Entry 255 has p = 1 and so gets the top lightness at any contrast.
        const double fyi = (std::pow(p, exponent) * top + 16.0) / 116.0;
        const double x = kWhiteX * labInverseF(fyi + da);
        const double y = kWhiteY * labInverseF(fyi);
        const double z = kWhiteZ * labInverseF(fyi - db);
        std::uint8_t* out = mTable + 4 * entry;
        // The coefficients include the division by 100 that brings XYZ back to 0..1.
        out[2] = linearToSrgbByte(0.032406 * x - 0.015372 * y - 0.004986 * z);
        out[1] = linearToSrgbByte(-0.009689 * x + 0.018758 * y + 0.000415 * z);
        out[0] = linearToSrgbByte(0.000557 * x - 0.00204 * y + 0.01057 * z);
        out[3] = 255;
    }
}

CErrorChain* CColor::load(CInputStream& stream)
{
    if (CErrorChain* error = stream.read64(mOpacity))
        return QLX_PASS(error);
    std::uint8_t planes[3 * kEntryCount];
    // The planes go to a local buffer first, so a failed read leaves the old tones untouched.
    if (CErrorChain* error = stream.read(planes, sizeof planes))
        return QLX_PASS(error);
    if (!mTable)
        mTable = newTable();
    for (int entry = 0; entry < kEntryCount; ++entry) {
        std::uint8_t* out = mTable + 4 * entry;
        // Entry 5 takes red from byte 5, green from 261 and blue from 517.
        out[0] = planes[2 * kEntryCount + entry];
        out[1] = planes[kEntryCount + entry];
        out[2] = planes[entry];
        out[3] = 255;
    }
    return nullptr;
}

CErrorChain* CColor::save(COutputStream& stream) const
{
    // Checked before the first write, so a colour without a table puts nothing in the stream.
    if (!mTable)
        return QLX_ERROR("@qlxstr_CColor_save_NoTable The colour has no table to save.");
    std::uint8_t planes[3 * kEntryCount];
    for (int entry = 0; entry < kEntryCount; ++entry) {
        const std::uint8_t* in = mTable + 4 * entry;
        planes[entry] = in[2];
        planes[kEntryCount + entry] = in[1];
        planes[2 * kEntryCount + entry] = in[0];
    }
    if (CErrorChain* error = stream.write(&mOpacity, sizeof mOpacity))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.write(planes, sizeof planes))
        return QLX_PASS(error);
    return nullptr;
}

void CColor::ensureTable()
{
    if (mTable)
        return;
    mTable = newTable();
    constexpr std::uint8_t kGrey = 64;
    for (int entry = 0; entry < kEntryCount; ++entry) {
        std::uint8_t* out = mTable + 4 * entry;
        out[0] = out[1] = out[2] = kGrey;
        out[3] = 255;
    }
}

const std::uint8_t* CColor::getTableOrWhite() const { return mTable ? mTable : whiteTable(); }

const std::uint8_t* CColor::getEntryOrWhite(std::int32_t index) const
{
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    return std::uint32_t(index) <= 255 && mTable ? mTable + 4 * index : whiteTable();
}

void hueToRGB(double hue, double rgb[3])
{
    const double x = 6.0 * hue;
    // Hue 0.25 gives x = 1.5, sector 1 and f = 0.5, hence red 0.5, green 1, blue 0.
    const int sector = int(std::floor(x));
    const double f = std::fabs(x - sector);
    // The second modulo brings negative sectors into 0..5: hue -0.1 has sector -1, which becomes
    // 5.
    switch (((sector % 6) + 6) % 6) {
    case 0: rgb[0] = 1.0, rgb[1] = f, rgb[2] = 0.0; break;
    case 1: rgb[0] = 1.0 - f, rgb[1] = 1.0, rgb[2] = 0.0; break;
    case 2: rgb[0] = 0.0, rgb[1] = 1.0, rgb[2] = f; break;
    case 3: rgb[0] = 0.0, rgb[1] = 1.0 - f, rgb[2] = 1.0; break;
    case 4: rgb[0] = f, rgb[1] = 0.0, rgb[2] = 1.0; break;
    default: rgb[0] = 1.0, rgb[1] = 0.0, rgb[2] = 1.0 - f; break;
    }
}

} // namespace qlx
