// CFont: a bitmap font ("font"): an image set whose slot numbers are code points and whose images
// are the glyphs (one 1-byte alpha layer each, its advance the horizontal advance, its y the top
// relative to the baseline), plus four metrics in pixels at display scale 1. Loaded by one thread,
// then only read by any thread.
#pragma once

#include "Other/Image/CImageSet.h"

namespace qlx {

class CFont : public CImageSet {
public:
    static constexpr std::uint32_t kDataSetType = 0x746E6F66; // "font"
    static constexpr std::uint32_t kFontVersion = 1;

    std::uint32_t getDataSetType() const override { return kDataSetType; }
    // The font file: a version 1, the image-set body, the four metrics. A damaged file fails and
    // leaves the font as it was.
    [[nodiscard]] CErrorChain* load(CPosInputStream& stream) override;
    [[nodiscard]] CErrorChain* save(COutputStream& stream) override;
    using CDataSet::load;

    double getAscent() const { return mAscent; }           // above the baseline
    double getDescent() const { return mDescent; }         // below it; a line is ascent + descent
    double getThirdMetric() const { return mThirdMetric; } // stored and kept; nothing reads it
    double getFontHeight() const { return mFontHeight; }   // height of the letters above the baseline
    void setMetrics(double ascent, double descent, double thirdMetric, double fontHeight);

    // The first layer of the glyph of a character code; null when the font has no glyph with a
    // layer for it.
    CImageLayer* findGlyph(std::uint32_t code) const;
    // The image slot of a character's glyph: its code, except that U+FFFD keeps its glyph in the
    // slot of the substitute control U+001A (so that the glyph table stays short) and that a byte
    // of a name that is not UTF-8 (the escapes U+DC80 to U+DCFF of CFlexString::fromUtf8) shows
    // as U+FFFD, the text keeping the byte.
    static std::int32_t glyphSlot(std::uint32_t code);
    // A glyph's advance in window pixels at display scale s, as a line of text places it: floored,
    // but rounded half away from zero for the text's last character.
    static double lineAdvance(const CImageLayer& glyph, double s, bool isLast);

private:
    double mAscent = 0.0;
    double mDescent = 0.0;
    double mThirdMetric = 0.0;
    double mFontHeight = 0.0;
};

} // namespace qlx
