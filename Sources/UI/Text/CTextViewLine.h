// CTextViewLine: the draw record of one visible line of a text view, rebuilt by every prepare pass:
// the line's top in content coordinates, the placed layers of the items that overlap the view (a
// run the bitmap draws in one call) and the arrow of an item that opens a sub-list.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CInlineArray.h"
#include "UI/Drawing/CPreparedLayer.h"

#include <cstdint>

namespace qlx {

struct CTextViewGlyph {
    static constexpr int kMaxLayers = 8; // an image with more shows its first eight
    double left = 0, right = 0;          // window pixels
    int32_t x = 0, y = 0;                // where the layers are drawn
    int32_t firstLayer = 0;              // the glyph's layers in its line's mLayers
    int32_t layerCount = 0;
};

class CTextViewLine : public CPooled {
public:
    // Layer n of glyph index.
    const CPreparedLayer& glyphLayer(int32_t index, int32_t n) const
    {
        return *mLayers[mGlyphs[index].firstLayer + n].layer;
    }

    double mY = 0;         // the key by which the draw step culls lines
    bool mIsRule = false;  // a rule's items are not culled by their right edge
    CInlineArray<CTextViewGlyph> mGlyphs;
    CInlineArray<SLayerPlacement> mLayers; // the glyphs' layers in order, at window pixels
    bool mHasArrow = false; // the line's item opens a sub-list
    int32_t mArrowX = 0, mArrowY = 0;
    CPreparedLayer* mArrow = nullptr;
};

} // namespace qlx
