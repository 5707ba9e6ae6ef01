// CView ("ui:view"): the base of everything drawn, and a plain container or panel itself. Adds to
// its bases the colour-slot set, the appearance attributes, the services of the view's window, the
// window and popup events, the layout reports and the drawing hooks; a root view owns its window's
// sector map. Owns its draw rectangles, colour set (unless shared) and popup name. Built, configured
// and destroyed on the user-interface thread; read by the render threads during a pass.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "UI/Layout/CAreaRect.h"
#include "UI/Views/CDrawRect.h"
#include "UI/Views/CViewBase.h"

namespace qlx {

class CColorSlotSet;
class CImageSet;
class CSector;
class CSectorMap;
class CWindowRenderer;
class CWindowSharedData;
struct CHIDInfo;

class CView : public CViewBase {
public:
    CView() = default;
    ~CView() override;

    static CObject* create();
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* postInit() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void detach() override;

    // Layout hooks.
    void invalidateWindowRect(CView* view) override;
    [[nodiscard]] CErrorChain* updateViewLayout() override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    double getCurrentTime() override;

    // The tree dump to the debug log: object (null: this view), indent level, extra lines.
    [[nodiscard]] virtual CErrorChain* dumpTree(CObject* object, unsigned level, const COwnedArray<CFlexString>* extraLines);

    // Appearance attributes.
    [[nodiscard]] virtual CErrorChain* attrColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrDebugArea(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrImageSet(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrImageSetRange(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsGradientAnimated(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrPalette(CAttrValue& value);

    // Window, popup, palette and layout events.
    [[nodiscard]] virtual CErrorChain* onCloseWindow();
    [[nodiscard]] virtual CErrorChain* onDropFiles(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onDynamicPaletteUpdated();
    [[nodiscard]] virtual CErrorChain* onGradientTimer();
    [[nodiscard]] virtual CErrorChain* onMinimizeWindow();
    [[nodiscard]] virtual CErrorChain* onPreCloseWindow(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPopupClosed();
    [[nodiscard]] virtual CErrorChain* onPopupCreated(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPopupToggle(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPopupResult(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onRequestViewAreaUpdates();

    // Drawing hooks: the content into one sector (any render thread), and the once-per-pass
    // preparation on the user-interface thread, which says whether the view draws in this pass.
    virtual void draw(CSector& sector);
    virtual bool prepareDraw();

    // Shows the first line of the error in an error popup (template "win-error-message-tag") and
    // consumes the error; false for null. title (may be empty) and the message are shown as they
    // are, never expanded.
    bool showErrorMessage(CErrorChain* error, const CFlexString& title, bool isCopyShown);

    // Binds the root view's set to the palette object named by "palette".
    [[nodiscard]] CErrorChain* updatePalette();
    // Hands a mouse wheel of a scrollable view to its ".scroller-v.bar".
    [[nodiscard]] CErrorChain* forwardMouseWheel(CAttrMap& parameters);

    // Window services; neutral values without a window.
    CWindowRenderer* getWindowRenderer() const;
    uintptr_t getWindowHandle() const;
    void getWindowOrigin(double& x, double& y) const;
    bool getMousePosition(double& x, double& y, bool isClipped, bool isRelative) const;
    double getMonitorScale() const;
    CHIDInfo& getHIDInfo() const;
    CView* getTopRootView() const;
    void moveMouseCursorInView(double x, double y) const;
    void moveMouseCursor(double x, double y) const;
    [[nodiscard]] CErrorChain* updateScroller();
    void setCursorVisible(bool isVisible) const;
    const CFlexString& getWindowPath() const;

    // Draw rectangles: a new one clipped to rectangle 0 (its index); placing one (index 2 and up)
    // from view-relative pixels.
    int32_t addDrawRect();
    void setDrawRect(int32_t index, double x, double y, double width, double height);

    bool mIsDebugArea = false;
    CWindowSharedData* mWindowSharedData = nullptr;
    CSectorMap* mSectorMap = nullptr; // root views; owned
    COwnedArray<CDrawRect> mDrawRects;
    CColorSlotSet* mColorSlots = nullptr; // owned unless mIsColorShared
    double mGradientStartTime = 0;
    CImageSet* mImageSet = nullptr; // not owned
    bool mIsAutoRatioX = false;
    bool mIsAutoRatioY = false;
    bool mIsColorShared = false;
    bool mIsDrawnDisabled = false;
    bool mIsGradientAnimated = false;
    bool mIsPopupOpen = false;
    bool mIsDrawnInPass = false;
    bool mIsAreaUpdateRequested = false;
    bool mIsWindowDraggable = false;
    CAreaRect mLastClipRect;
    CAreaRect mLastTotalRect;
    CView* mParentCView = nullptr;
    CFlexString* mPopupName = nullptr; // owned; the renderer of the local popup opened from here
    CTreeMap<CFlexString, CFlexString> mPopupWindows; // top root views: popup tag -> its renderer
    CView* mRootCView = nullptr;

private:
    [[nodiscard]] CErrorChain* bindColorSlots();
    [[nodiscard]] CErrorChain* bindWindowPalette();
};

} // namespace qlx
