/*
 * Renders one catalog font into a data set, glyph by glyph. The face is opened at twice the em
 * size, each code point is rendered into FreeType's glyph slot and copied from there into a layer
 * of the font, and the line metrics follow from the em alone. Only a complete font is written out.
 */
#include "Fonts.h"

#include "GlyphRendering.h"
#include "Output.h"

#include "Other/Font/CFont.h"

#include <cstdio>
#include <vector>

namespace gfxgen {

namespace {

// Metrics are kept to quarter pixels at display scale 1.
double quarter(double value) { return std::floor(value * 4 + 0.5) / 4; }

// Metric proportions of the em: line ascent, line descent, the third metric, cap height.
constexpr double kAscentPerEm = 1.0;
constexpr double kDescentPerEm = 0.225;
constexpr double kThirdPerEm = 0.21;
constexpr double kCapHeightPerEm = 0.729;

void addGlyph(qlx::CFont& font, unsigned code, const FT_GlyphSlot glyph)
{
    const FT_Bitmap& bitmap = glyph->bitmap;
    int width = int(bitmap.width), height = int(bitmap.rows);
    // FreeType counts bitmap_top upwards from the baseline; the layer's y runs downwards, hence
    // the sign.
    int x = glyph->bitmap_left, y = -glyph->bitmap_top;
    std::vector<std::uint8_t> pixels;
    if (width == 0 || height == 0) {
        // A blank glyph keeps one transparent pixel so that it is packed like the others.
        width = height = 1;
        x = y = 0;
        pixels.assign(4, 0);
    } else {
        // White pixels with the coverage as alpha. Rows are stepped by pitch, which can be larger
        // than the width.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.insert(pixels.end(), {255, 255, 255, bitmap.buffer[row * bitmap.pitch + column]});
    }
    qlx::CImageLayer* layer = font.addImage(qlx::CFont::glyphSlot(code))->addLayer();
    layer->encode(0, pixels.data(), width, height, 32, x, y, 0, 0, 0, glyph->advance.x / 64.0, 1, kDesignScale, true, 0, -1);
}

} // namespace

bool writeFont(const SFontDef& definition, const std::string& ttfPath, const std::string& outPath)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, ttfPath.c_str(), 0, &face) ||
        FT_Set_Char_Size(face, 0, glyphCharSize(definition.emPixels), 72, 72)) {
        std::fprintf(stderr, "gfxgen: cannot open %s at its size\n", ttfPath.c_str());
        // Releasing the library also releases a face that was opened but could not be sized.
        if (library)
            FT_Done_FreeType(library);
        return false;
    }
    qlx::CFont font;
    bool isComplete = true;
    for (unsigned code : fontCodePoints()) {
        if (FT_Load_Char(face, code, kGlyphLoadFlags) || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            std::fprintf(stderr, "gfxgen: no glyph for U+%04X in %s\n", code, ttfPath.c_str());
            isComplete = false;
            break;
        }
        // The next FT_Load_Char overwrites the slot, so the glyph is copied out before the loop
        // goes on.
        addGlyph(font, code, face->glyph);
    }
    const double em = definition.emPixels;
    // Metrics are at display scale 1, unlike the glyphs: an em of 14.4 gives 14.5, 3.25, 3 and
    // 10.5.
    font.setMetrics(quarter(em * kAscentPerEm), quarter(em * kDescentPerEm), quarter(em * kThirdPerEm),
                    quarter(em * kCapHeightPerEm));
    const bool isWritten = isComplete && writeDataSet(font, outPath);
    // The face goes first, as releasing the library would destroy it too.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return isWritten;
}

} // namespace gfxgen
