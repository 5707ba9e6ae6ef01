// CWindowSharedData ("ui:window-shared-data"): the state all windows of the application share, the
// one object "ui.window-shared-data": the user-interface clock, the pointer state, the mouse-over
// view and the prepare pass of images. Owns its names and the prepare queues; user-interface thread,
// the prepare batches also on worker threads.
//
// Minimal form: the clock, the cursor counter and the mouse-over events; the window registry,
// hover, focus, timers and the prepare pass come with the shared-state work, which keeps these
// operations and their meaning.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Memory/COwnedArray.h"
#include "UI/Windows/CHIDInfo.h"

namespace qlx {

class CColor;
class CImageLayerData;
class CPreparedLayer;
class CView;
class CWindowRenderer;

class CWindowSharedData : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    // The clock: seconds since program start, stored once per render pass and returned; views read
    // the stored value (getCurrentTime) so that one pass sees one time.
    double updateTime();
    double getCurrentTime() const { return mCurrentTime; }

    CHIDInfo& getHIDInfo() { return mHIDInfo; }
    // Counts hides (false) and shows (true); the cursor is hidden while hides outnumber shows.
    void showCursor(bool isVisible);

    // The view under the shared cursor position in the window (or its popup), or null.
    CView* findViewAtCursor(CWindowRenderer* window, bool isHintSearch, bool skipClickThrough);
    // Makes view (may be null) the mouse-over view: "mouse-exit", "mouse-exit-top" and
    // "mouse-top-exit" to the views it leaves (innermost first), "mouse-enter" and "mouse-enter-top"
    // to those it enters (outermost first).
    [[nodiscard]] CErrorChain* setMouseOverView(CView* view);
    const COwnedArray<CFlexString>& getMouseOverChain() const { return mMouseOverChain; }

    // Prepare pass (its bodies arrive with CPreparedLayer): a record from the pool, valid until the
    // end of the pass's prepare step; a record filled now or queued for the layer's scaled copy; one
    // queued layer of the first group with work, false when none remained.
    CPreparedLayer* takePreparedLayer();
    void addPrepareItem(CPreparedLayer* record, const CImageLayerData* source, const CColor* color, double opacity,
                        bool isAbsoluteOpacity, double imageScale);
    bool prepareNextBatch();

private:
    CHIDInfo mHIDInfo;
    COwnedArray<CFlexString> mMouseOverChain; // the mouse-over view and its parent views, innermost first
    double mCurrentTime = 0;
};

} // namespace qlx
