// Lines of text drawn independently of the program, as references for its screenshots: FreeType
// renders each glyph of the generator's face at the generator's size and load flags, the pen steps
// by FreeType's advances (floored, the line's last rounded), and pixman blends the coverage OVER in
// the colour. Needs FreeType, pixman and the generator's GlyphRendering.h on the include path.
#pragma once

#include "GlyphRendering.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The pen's way over the line.
inline double glyphLineWidth(FT_Face face, const std::string& text)
{
    double width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (FT_Load_Char(face, FT_ULong(text[i]), gfxgen::kGlyphLoadFlags))
            return -1;
        const double advance = face->glyph->advance.x / 64.0;
        width += i + 1 < text.size() ? std::floor(advance) : std::round(advance);
    }
    return width;
}

// The line from the pen position on the baseline in colour (0xRRGGBB); the pen's end, or a negative
// value when FreeType has no glyph of a character.
inline double drawGlyphLine(pixman_image_t* picture, FT_Face face, double pen, int baseline, const std::string& text,
                            uint32_t colour)
{
    pixman_color_t ink = {uint16_t((colour >> 16 & 255) * 257), uint16_t((colour >> 8 & 255) * 257),
                          uint16_t((colour & 255) * 257), 0xFFFF};
    pixman_image_t* fill = pixman_image_create_solid_fill(&ink);
    for (size_t i = 0; i < text.size() && pen >= 0; ++i) {
        if (FT_Load_Char(face, FT_ULong(text[i]), gfxgen::kGlyphLoadFlags)) {
            pen = -1;
            break;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        if (bitmap.width > 0 && bitmap.rows > 0) {
            const int stride = (int(bitmap.width) + 3) & ~3;
            std::vector<uint32_t> rows(size_t(stride) * bitmap.rows / 4 + 1, 0);
            auto* bytes = reinterpret_cast<uint8_t*>(rows.data());
            // As the image layers store coverage: below 4 transparent, from 254 on opaque.
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
                    bytes[size_t(row) * stride + column] = coverage < 4 ? 0 : coverage >= 254 ? 255 : coverage;
                }
            pixman_image_t* mask =
                pixman_image_create_bits(PIXMAN_a8, int(bitmap.width), int(bitmap.rows), rows.data(), stride);
            pixman_image_composite32(PIXMAN_OP_OVER, fill, mask, picture, 0, 0, 0, 0, int(pen) + glyph->bitmap_left,
                                     baseline - glyph->bitmap_top, int(bitmap.width), int(bitmap.rows));
            pixman_image_unref(mask);
        }
        const double advance = glyph->advance.x / 64.0;
        pen += i + 1 < text.size() ? std::floor(advance) : std::round(advance);
    }
    pixman_image_unref(fill);
    return pen;
}

} // namespace testsupport
