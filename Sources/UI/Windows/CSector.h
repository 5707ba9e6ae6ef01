// CSector: one cell of a window's sector map: the views filed in it by z-index, its dirty part, and
// the surfaces it is drawn into. Owned by its CSectorMap; built and filed on the user-interface
// thread, drawn by one render thread at a time.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"
#include "UI/Drawing/CIntRect.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CAreaRect.h"

#include <cstdint>

namespace qlx {

class CView;

class CSector : public CPooled {
public:
    static constexpr int kScratchOpacity = 0;   // layer of a view drawn translucent
    static constexpr int kScratchMorphFrom = 1; // current look of a morphing view
    static constexpr int kScratchMorphTo = 2;   // target look of a morphing view

    CSector(int32_t tileWidth, int32_t tileHeight) : mTileWidth(tileWidth), mTileHeight(tileHeight) {}
    ~CSector();
    CSector(const CSector&) = delete;
    CSector& operator=(const CSector&) = delete;

    int32_t mTileWidth = 0;
    int32_t mTileHeight = 0;
    int32_t mColumn = 0;
    int32_t mRow = 0;
    CIntRect mValidRect; // the part of the sector inside the window, in sector-bitmap pixels
    CIntRect mGridRect;  // where the sector lies in the window bitmap
    // The part being drawn, in pixels of the target: the pass's redrawn part once the draw list is
    // built, then the part of each view as it is drawn.
    CIntRect mDrawRect;
    CLinearBitmap* mBitmap = nullptr; // owned; only while the render pass draws the sector
    CLinearBitmap* mTarget = nullptr; // what view drawing writes to: mBitmap or a scratch surface
    // The colour-state index, in the drawn view's colour-slot set, that the drawing reads; set by
    // the view before each draw, so that threads drawing one view never share a selection.
    int32_t mStateIndex = 0;
    CFlexString mStateName; // the colour state of the drawing, for diagnostics
    CTreeMap<int32_t, CInlineArray<CView*>> mZLevels; // filed views by z-index, not owned
    CLinearBitmap mStaticCache;                        // the sector up to its first dynamic view
    CInlineArray<CView*> mStaticLayers;                // views held in the cache; empty: cache invalid
    CAreaRect mDirtyRect;                              // window-bitmap pixels
    CInlineArray<CView*> mDrawList;                    // lowest z-index first
    CInlineArray<CIntRect> mDrawRects;                 // one per draw-list entry
    CSector* mNextRendered = nullptr;
    CLinearBitmap* mScratchBitmaps[3] = {}; // owned, null until first used

    // A scratch bitmap (kScratch...), made empty at its first use; only the thread drawing the sector.
    CLinearBitmap& getScratchBitmap(int which);
};

} // namespace qlx
