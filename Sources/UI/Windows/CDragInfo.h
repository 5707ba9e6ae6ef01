// CDragInfo: the drag tracker that dragged controls embed. It measures the pointer between mouse
// moves in window-bitmap pixels, turns the movement into a step per item (fine mode, a monitor of
// 1080 pixels, per-item factors), accumulates and limits it, and handles the cursor around the
// drag: hidden from the first movement, wrapped at the screen edges, centred on a part of the
// control, put back where the drag began. A follower drag copies another drag's steps. Owns its
// items; the view and the source drag are not owned. User-interface thread.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CTarget.h"
#include "UI/Windows/CDragItem.h"
#include "UI/Windows/CHIDInfoUpdateHandler.h"

namespace qlx {

struct CHIDInfo;
class CGlobalSettings;
class CView;

class CDragInfo : public CHIDInfoUpdateHandler {
public:
    // Inactive, with one fresh item.
    CDragInfo();
    // Ends an active drag first.
    ~CDragInfo() override;
    CDragInfo(const CDragInfo&) = delete;
    CDragInfo& operator=(const CDragInfo&) = delete;

    // The step factor of fine dragging for a "shift-key-precision" (0.667 at 0, 0.258 at 0.5, 0.1
    // at 1). Drags read the user's from "ui.global-settings", and use kShiftKeyPrecision only
    // where there is none.
    static double getFineFactor(double shiftKeyPrecision);
    static constexpr double kShiftKeyPrecision = 0.5;

    // Starts (or restarts) a drag of view on one axis, anchored where the pointer is, or at the
    // source's anchor for a follower; a drag still active first shows the cursor it hid. Always
    // succeeds.
    [[nodiscard]] CErrorChain* begin(CView* view, CDragInfo* source, bool isVertical, bool isHideCursor,
                                     bool isRestorePosition);
    // One mouse move: the steps of every item (the source's first step for a follower), their
    // accumulation and limits; the cursor hides at the first movement when asked. No allocation.
    void update(bool isFine, bool isMonitorScaled);
    void applyMove(CDragItem& item);
    // Range mode: the limits apply to the raw total on the drag axis and shorten the step.
    void setRange(double min, double max);
    // A one-sided limit at the first item's value on the drag axis (upper when above 0); the
    // limits then clamp the value only.
    void limitToCurrent();
    // The pointer in window-bitmap pixels of the view's window, as of the current frame.
    void getCursorPos(double& x, double& y) const;
    // In tablet mode ("tablet-mode" of the global settings) the cursor is never hidden, moved,
    // centred or wrapped; the drag still measures the pointer.
    // Moves the pointer to the middle of the rectangle (view coordinates) and anchors there.
    void centerCursor(double x, double y, double width, double height);
    // Puts the pointer back at the anchor (hidden first when the drag hides it).
    void restoreCursor();
    // Has the window wrap the pointer at the edges of its monitor; the jump is no movement.
    void wrapCursor();
    // Unregisters, shows a cursor the drag hid, and puts the pointer back when asked.
    void end();
    CDragItem& addItem();
    CDragItem& getFirstItem() { return *mItems[0]; }

    // A program move of the pointer: measurement starts again from there.
    void handleHIDInfoUpdate() override;

    double mSpeedFactor = 1; // the owner's: it multiplies what it reads; the drag never does
    bool mHasMinX = false;
    bool mHasMinY = false;
    bool mHasMaxX = false;
    bool mHasMaxY = false;
    double mMinX = 0; // limits, in item units
    double mMinY = 0;
    double mMaxX = 0;
    double mMaxY = 0;
    COwnedArray<CDragItem> mItems;
    bool mIsRangeMode = false;
    bool mIsCursorHiddenByDrag = false;
    bool mIsRestorePosition = false;
    bool mIsActive = false;
    bool mIsVertical = false; // the drag axis: y, else x
    double mLastX = 0;        // window-bitmap pixels of the last measurement
    double mLastY = 0;
    CDragInfo* mSourceDrag = nullptr; // not owned
    bool mIsHideCursor = false;
    double mAnchorX = 0; // window-bitmap pixels
    double mAnchorY = 0;
    CView* mView = nullptr; // not owned

private:
    void clearLimits();
    // Back to one fresh item.
    void resetItems();
    void hideCursorForDrag();
    // Gives back this drag's hide request, if it holds one.
    void showCursorHiddenByDrag();
    double getFineFactor();
    bool isTabletMode();

    CHIDInfo* mHIDInfo = nullptr; // where the drag is registered while active
    CTarget<CGlobalSettings*> mGlobalSettings; // "ui.global-settings", from the view
};

} // namespace qlx
