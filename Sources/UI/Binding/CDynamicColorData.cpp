/*
 * Turns a few inputs (brightness, contrast, opacity, up to three tones) into built colours and
 * moves the result to and from a stream. The inputs are stored beside the colours they produced:
 * update compares against them and rebuilds only on a difference, and load restores both, so an
 * update with the saved inputs does no work. save and load must keep the same field order, which
 * differs from the parameter order of update.
 */
#include "UI/Binding/CDynamicColorData.h"

#include "Core/Rounding.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Streams/CPosInputStream.h"

#include <cmath>

namespace qlx {

namespace {

// Equal within the relative tolerance 2^-52 of the inputs.
bool isClose(double a, double b) { return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 0x1p-52; }

// 0x336699 gives 51, 102, 153. The unsigned copy makes kUnsetTone (-1) shift as 0xFFFFFFFF, so
// each of its components comes out as 255.
void splitTone(std::int32_t tone, int rgb[3])
{
    const std::uint32_t bits = std::uint32_t(tone);
    rgb[0] = int((bits >> 16) & 0xFF);
    rgb[1] = int((bits >> 8) & 0xFF);
    rgb[2] = int(bits & 0xFF);
}

// From 0 to 255 at f = 1/3 gives 85. With f in 0..1 the result stays between from and to, so there
// is no clamp.
int blendComponent(int from, int to, double f) { return int(roundHalfAway(from + (to - from) * f)); }

// Writes the object's bytes as they lie in memory, so T must be plain data and its size is part of
// the stored form. mTones binds as a whole array: 12 bytes in one write, matching the three read32
// calls in load.
template <class T>
CErrorChain* writeValue(COutputStream& stream, const T& value)
{
    return stream.write(&value, sizeof value);
}

} // namespace

CDynamicColorData::CDynamicColorData(std::int32_t gradientSize, bool isHoverable)
{
    for (std::int32_t index = 0; index < gradientSize; ++index)
        mGradient.addNew();
    if (isHoverable)
        mHoverColor = new CColor;
}

CDynamicColorData::~CDynamicColorData()
{
    deleteHoverColor();
    for (int index = mGradient.count() - 1; index >= 0; --index)
        mGradient.removeAt(index);
}

void CDynamicColorData::deleteHoverColor()
{
    delete mHoverColor;
    // load can fail or find no hover flag after this call; the null pointer then tells matches,
    // save and the destructor that there is no hover colour.
    mHoverColor = nullptr;
}

bool CDynamicColorData::update(double brightness, double contrast, double opacity, std::int32_t tone,
                               std::int32_t tone2, std::int32_t tone3, double hoverBrightness)
{
    // A new record holds -1 for brightness, contrast and opacity, so its first call with
    // non-negative values rebuilds. A NaN input compares as different and rebuilds on every call.
    if (isClose(brightness, mBrightness) && isClose(contrast, mContrast) && isClose(opacity, mOpacity) &&
        isClose(hoverBrightness, mHoverBrightness) && tone == mTones[0] && tone2 == mTones[1] && tone3 == mTones[2])
        return false;
    mBrightness = brightness;
    mContrast = contrast;
    mOpacity = opacity;
    mHoverBrightness = hoverBrightness;
    mTones[0] = tone;
    mTones[1] = tone2;
    mTones[2] = tone3;

    int first[3], second[3], third[3];
    splitTone(tone, first);
    splitTone(tone2, second);
    splitTone(tone3, third);
    const int count = mGradient.count();
    // A single entry takes the first tone alone. The loop below needs two or more entries, because
    // its step 1 / (count - 1) would divide by zero here.
    if (count == 1)
        mGradient[0]->buildGradient(first[0], first[1], first[2], contrast, opacity, brightness);
    for (int index = 0; count >= 2 && index < count; ++index) {
        const double f = index * (1.0 / (count - 1));
        // Two tones blend from the first to the second; three pass the second at the middle.
        const int* from = first;
        const int* to = second;
        double m = f;
        if (tone3 != kUnsetTone) {
            // Each half of the range is stretched to 0..1. With five entries, f = 0.25 gives m =
            // 0.5 between the first and second tone, f = 0.5 gives m = 0 and so exactly the
            // second, and f = 0.75 gives m = 0.5 between the second and third.
            m = f < 0.5 ? 2 * f : (f - 0.5) * 2;
            if (f >= 0.5) {
                from = second;
                to = third;
            }
        }
        mGradient[index]->buildGradient(blendComponent(from[0], to[0], m), blendComponent(from[1], to[1], m),
                                        blendComponent(from[2], to[2], m), contrast, opacity, brightness);
    }
    // The hover colour is of the first tone, also for a gradient.
    if (mHoverColor)
        mHoverColor->buildGradient(first[0], first[1], first[2], contrast, opacity, brightness + hoverBrightness);
    return true;
}

CColor* CDynamicColorData::gradientEntry(double position) const
{
    if (mGradient.isEmpty())
        return nullptr;
    // The range check is on the rounded index. With five entries, 0.6 gives 2.4 and entry 2; 1.1
    // gives 4.4 and still the last entry; 1.2 gives 4.8, rounds to 5 and falls back to entry 0.
    std::int64_t index = roundHalfAway(position * (mGradient.count() - 1));
    if (index < 0 || index >= mGradient.count())
        index = 0;
    return mGradient[int(index)];
}

void CDynamicColorData::ensureTables()
{
    for (CColor* color : mGradient)
        color->ensureTable();
    if (mHoverColor)
        mHoverColor->ensureTable();
}

CErrorChain* CDynamicColorData::getBytesLeft(CPosInputStream& stream, std::int64_t& byteCount)
{
    std::int64_t position = 0;
    std::int64_t size = 0;
    if (CErrorChain* error = stream.getPosition(position))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.getSize(size))
        return QLX_PASS(error);
    byteCount = size - position;
    return nullptr;
}

// Fields are overwritten as they are read, so after an error the record is partly filled and has
// to be dropped, as CDynamicPalette::readCache does by deleting all records.
CErrorChain* CDynamicColorData::load(CPosInputStream& stream)
{
    if (CErrorChain* error = stream.read64(mBrightness))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.read64(mContrast))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.read64(mHoverBrightness))
        return QLX_PASS(error);
    if (CErrorChain* error = stream.read64(mOpacity))
        return QLX_PASS(error);
    for (std::int32_t& tone : mTones)
        if (CErrorChain* error = stream.read32(tone))
            return QLX_PASS(error);
    std::int32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    // Measured after the count was read, so it covers the colours and the hover part only. One
    // byte is set aside for the flag: with exactly three colour records' worth of bytes left, the
    // division gives 2 and a count of 3 is refused.
    std::int64_t bytesLeft = 0;
    if (CErrorChain* error = getBytesLeft(stream, bytesLeft))
        return QLX_PASS(error);
    // The count comes from outside: it must fit the bytes that remain (with the hover flag).
    if (count < 0 || count > (bytesLeft - 1) / CColor::kRecordByteCount)
        return QLX_ERROR("@qlxstr_CDynamicColorData_load_BadCount Gradient entry count %1 does not fit the %2 bytes "
                         "left.",
                         count, bytesLeft);
    // Every slot gets a fresh colour.
    mGradient.clear();
    // The number of entries now follows the stream, whatever the constructor was given.
    // CDynamicPalette::getColorData later checks it with matches and replaces a record of the
    // wrong shape.
    for (int index = 0; index < count; ++index)
        if (CErrorChain* error = mGradient.addNew()->load(stream))
            return QLX_PASS(error);
    std::uint8_t hasHover = 0;
    if (CErrorChain* error = stream.read(&hasHover, 1))
        return QLX_PASS(error);
    deleteHoverColor();
    if (hasHover) {
        mHoverColor = new CColor;
        if (CErrorChain* error = mHoverColor->load(stream))
            return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CDynamicColorData::save(COutputStream& stream)
{
    ensureTables();
    const std::int32_t count = mGradient.count();
    const std::uint8_t hasHover = mHoverColor ? 1 : 0;
    // Each write runs only while error is null, so the first failure stops the rest and is the one
    // returned.
    CErrorChain* error = nullptr;
    (error = writeValue(stream, mBrightness)) || (error = writeValue(stream, mContrast)) ||
        (error = writeValue(stream, mHoverBrightness)) || (error = writeValue(stream, mOpacity)) ||
        (error = writeValue(stream, mTones)) || (error = writeValue(stream, count));
    for (int index = 0; !error && index < count; ++index)
        error = mGradient[index]->save(stream);
    if (!error)
        error = writeValue(stream, hasHover);
    if (!error && mHoverColor)
        error = mHoverColor->save(stream);
    return error ? QLX_PASS(error) : nullptr;
}

} // namespace qlx
