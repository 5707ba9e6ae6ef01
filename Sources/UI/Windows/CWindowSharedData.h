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
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "UI/Windows/CHIDInfo.h"

namespace qlx {

class CColor;
class CImageLayer;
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

    ~CWindowSharedData() override;

    // Prepare pass (minimal bodies, on the calling thread): a record from the pool, valid until the
    // end of the pass's prepare step; a record of an atlas layer queued for the layer's scaled copy;
    // one queued layer, false when none remained; the whole step, which then takes the records back.
    CPreparedLayer* takePreparedLayer();
    void addPrepareItem(CPreparedLayer* record, CImageLayer* source, const CColor* color, double opacity,
                        bool isAbsoluteOpacity, double imageScale);
    bool prepareNextBatch();
    void prepare(int workerLimit);

private:
    struct CPrepareRequest {
        CPreparedLayer* record;
        CImageLayer* source;
        double imageScale;
    };

    CHIDInfo mHIDInfo;
    COwnedArray<CFlexString> mMouseOverChain; // the mouse-over view and its parent views, innermost first
    double mCurrentTime = 0;
    CInlineArray<CPreparedLayer*> mLayerBlocks; // owned blocks of kLayerBlockSize records
    CPreparedLayer* mFreeLayers = nullptr;      // linked through mNext
    CPreparedLayer* mHandedOutFirst = nullptr;  // handed out since the last prepare step
    CPreparedLayer* mHandedOutLast = nullptr;
    CInlineArray<CPrepareRequest> mPrepareQueue;
};

} // namespace qlx
