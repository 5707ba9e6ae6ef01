// CTextLine and CTextLineItem: one laid-out line of a text paragraph and the glyphs and inline
// images on it. Made and owned by the paragraph; the line links chain every line of the text in
// order across paragraph borders. Used by the thread of the owning view.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CInlineArray.h"

#include <cstdint>

namespace qlx {

class CImage;

struct CTextLineItem {
    std::uint32_t colorIndex;   // 0 text colour, 1 colour 1, 2 colour 2
    CImage* image;              // the glyph or the inline image
    std::int32_t colorNameIndex; // into the paragraph's colour names; -1 none
    double advance;             // pixels
    bool followsTextColor;      // false only for an inline image with a colour name
    bool isGlyph;
    bool isRule;                // the horizontal-rule image
    bool isSpace;
    std::int32_t charIndex;     // of the character, or of the tag's "[", in the processed text
    double verticalShift;       // drawing origin below the line's top plus its raise
};

class CTextLine : public CPooled {
public:
    CInlineArray<CTextLineItem> mItems;
    double mHeight = 0.0;        // whole pixels once positioned
    double mNaturalHeight = 0.0; // the tallest content of the line
    CTextLine* mNext = nullptr;  // in text order; null after the last line
    CTextLine* mPrevious = nullptr;
    std::int32_t mFirstChar = 0;
    std::int32_t mParagraphIndex = 0;
    double mX = 0.0;             // left edge from the alignment
    double mY = 0.0;             // top edge
    double mRaise = 0.0;         // added to every item's vertical position when drawn
    double mWidth = 0.0;
    double mJustifyExtra = 0.0;  // added after every space item when drawn or measured
    double mIndexY = 0.0;        // its key in the wrapper's line index
};

} // namespace qlx
