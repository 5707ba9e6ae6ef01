// How the generator renders a glyph with FreeType: the characters of every embedded font, the
// fixed load flags and the size at the design scale. The glyph coverage test renders with the same.
#pragma once

#include "Catalog.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <vector>

namespace gfxgen {

// Light hinting only, rendered to 8-bit coverage; never changed between builds.
constexpr FT_Int32 kGlyphLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// The character size in 26.6 points at 72 dpi (so in pixels) at the design scale.
inline FT_F26Dot6 glyphCharSize(double emPixels) { return FT_F26Dot6(std::lround(emPixels * kDesignScale * 64)); }

// 190 characters: printable ASCII, 68 of Latin-1 (the letters with diacritics first), 26 more, and
// the replacement character.
inline std::vector<unsigned> fontCodePoints()
{
    std::vector<unsigned> codes;
    for (unsigned code = 32; code <= 126; ++code)
        codes.push_back(code);
    for (unsigned code : {161u, 163u, 169u, 176u, 177u, 191u})
        codes.push_back(code);
    for (unsigned code = 192; code <= 255; ++code)
        if (code != 215 && code != 247)
            codes.push_back(code);
    for (unsigned code : {338u, 339u, 352u, 353u, 376u, 381u, 382u, 402u, 8211u, 8212u, 8216u, 8217u, 8218u,
                          8220u, 8221u, 8222u, 8224u, 8225u, 8226u, 8230u, 8240u, 8249u, 8250u, 8364u, 8482u, 8710u})
        codes.push_back(code);
    codes.push_back(0xFFFD); // shown for a byte of a name that is not UTF-8
    return codes;
}

} // namespace gfxgen
