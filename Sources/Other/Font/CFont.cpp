/*
 * Looks up glyphs by turning a character code into an image slot, and scales their advances for
 * laying out a line. Loading sets the old content aside first and puts it back on failure. Saving
 * writes version, image set and metrics in the order in which loading reads them.
 */
#include "Other/Font/CFont.h"

#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Rounding.h"
#include "Core/Streams/CPosInputStream.h"
#include "Other/Image/CImage.h"

#include <cmath>

namespace qlx {

void CFont::setMetrics(double ascent, double descent, double thirdMetric, double fontHeight)
{
    mAscent = ascent;
    mDescent = descent;
    mThirdMetric = thirdMetric;
    mFontHeight = fontHeight;
}

std::int32_t CFont::glyphSlot(std::uint32_t code)
{
    constexpr std::uint32_t kFirstByteEscape = 0xDC80, kLastByteEscape = 0xDCFF, kReplacement = 0xFFFD;
    constexpr std::int32_t kReplacementSlot = 0x1A;
    if (code == kReplacement || (code >= kFirstByteEscape && code <= kLastByteEscape))
        return kReplacementSlot;
    // Compared as unsigned before the cast, so a huge code cannot turn into a negative slot by
    // accident. findGlyph takes -1 as no glyph.
    return code > std::uint32_t(kMaxSlot) ? -1 : std::int32_t(code);
}

CImageLayer* CFont::findGlyph(std::uint32_t code) const
{
    const std::int32_t slot = glyphSlot(code);
    if (slot < 0 || slot >= getImageCount())
        return nullptr;
    const CImage* glyph = getImage(slot);
    return glyph && glyph->getLayerCount() > 0 ? glyph->getLayer(0) : nullptr;
}

double CFont::lineAdvance(const CImageLayer& glyph, double s, bool isLast)
{
    // An exact advance of 7.5 moves the line on by 7 in mid-text and by 8 at its end.
    const double exact = glyph.mAdvance * glyph.mInvScale * s;
    return isLast ? roundHalfAwayDouble(exact) : std::floor(exact);
}

CErrorChain* CFont::load(CPosInputStream& stream)
{
    // From here on previous owns the old images. The metrics are copied separately, as swapContent
    // is not relied on for them.
    CFont previous;
    swapContent(previous);
    previous.setMetrics(mAscent, mDescent, mThirdMetric, mFontHeight);
    CErrorChain* error = nullptr;
    std::uint32_t version = 0;
    if ((error = stream.read32(version)))
        error = QLX_PASS(error);
    else if (version != kFontVersion)
        error = QLX_ERROR("@qlxstr_CFont_load_BadVersion Font version %1 is not supported (1 expected).", version);
    else if ((error = loadBody(stream)))
        error = QLX_PASS(error);
    // Once an error is set, the remaining metrics are skipped and the first error is kept.
    for (double* metric : {&mAscent, &mDescent, &mThirdMetric, &mFontHeight})
        if (!error && (error = stream.read64(*metric)))
            error = QLX_PASS(error);
    if (error) {
        // The partly loaded content is dropped before the swap, so previous has nothing of it to
        // destroy.
        clear();
        swapContent(previous);
        setMetrics(previous.mAscent, previous.mDescent, previous.mThirdMetric, previous.mFontHeight);
    }
    return error;
}

CErrorChain* CFont::save(COutputStream& stream)
{
    const std::uint32_t version = kFontVersion;
    if (CErrorChain* error = stream.write(&version, sizeof version))
        return QLX_PASS(error);
    if (CErrorChain* error = CImageSet::save(stream))
        return QLX_PASS(error);
    for (double metric : {mAscent, mDescent, mThirdMetric, mFontHeight})
        if (CErrorChain* error = stream.write(&metric, sizeof metric))
            return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
