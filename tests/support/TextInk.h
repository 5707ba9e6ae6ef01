// The ink of a line of text in a picture, and FreeType's drawing of the same line as its reference:
// screenshots of the program's texts are judged by the size and place of their ink. Needs FreeType,
// pixman and the generator's GlyphRendering.h on the include path.
#pragma once

#include "support/GlyphReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The bounding box of the ink; empty when there is none.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool isEmpty() const { return right < left; }
};

inline int colourDifference(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(int(a >> shift & 255) - int(b >> shift & 255));
    return sum;
}

// The pixels of the region [x0, x1) x [y0, y1) that differ from ground by more than a quarter of
// the brightest difference there (and the brightest by more than 60).
inline Ink findInk(const std::vector<uint32_t>& pixels, int stride, int x0, int y0, int x1, int y1, uint32_t ground)
{
    int strongest = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            strongest = std::max(strongest, colourDifference(pixels[std::size_t(y) * stride + x], ground));
    Ink ink{x1, y1, -1, -1};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (4 * colourDifference(pixels[std::size_t(y) * stride + x], ground) > strongest && strongest > 60) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// FreeType's drawing of text in the face of the font file at emPixels pixels an em, pen at 0 and
// baseline at the ascent, in a picture as wide and high as needed: its ink.
inline Ink freeTypeInk(const std::string& fontFile, double emPixels, const std::string& text)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Ink ink;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontFile.c_str(), 0, &face)) {
        ADD_FAILURE() << "no FreeType face " << fontFile;
        return ink;
    }
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(emPixels * 64)), 72, 72);
    const int width = int(glyphLineWidth(face, text)) + 8, height = int(2 * emPixels) + 4;
    std::vector<uint32_t> pixels(std::size_t(width) * height, 0xFF000000);
    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, pixels.data(), width * 4);
    drawGlyphLine(picture, face, 0, int(face->size->metrics.ascender / 64), text, 0xFFFFFF);
    pixman_image_unref(picture);
    ink = findInk(pixels, width, 0, 0, width, height, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ink;
}

} // namespace testsupport
