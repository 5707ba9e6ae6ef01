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
#include "UI/Views/CPreparedImage.h"
#include "UI/Views/CViewBase.h"

namespace qlx {

class CColor;
class CColorSlotSet;
class CImage;
class CImageLayer;
class CImageSet;
class CPreparedLayer;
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
    void invalidateWindowRect(CViewBasePlacement* view) override;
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
    [[nodiscard]] CErrorChain* onTimer() override;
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
    // The render pass's user-interface step for a view, once per pass before any sector is drawn:
    // enters the colour states of the current look and, while morphing, the target look, runs
    // prepareDraw and resolves the colours, so that the render threads only read the set. Returns
    // prepareDraw's answer.
    bool prepareForPass();
    // Draws the view into the sector's target at the sector's view rectangle (any render thread):
    // nothing when its clip area is 0.1 pixel or less or its effective opacity under 0.005; through
    // a layer of its own below opacity 0.99; the two looks cross-faded while morphing; the debug
    // area inverted on top. Leaves the sector's target as it found it.
    void renderToSector(CSector& sector);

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

    // Drawing into a sector from draw(), on any render thread. Index 1 stands for the sector's view
    // rectangle as it is; other rectangles are clipped to it first. An entry is 0..255 of the
    // colour's table (above: white); a drawn-disabled view uses its set's disabled colour.
    void fillDrawRect(CSector& sector, int32_t index, const CColor* color, int32_t entry);
    void invertDrawRect(CSector& sector, int32_t index);
    // Draws the prepared image with its top-left at (x, y) in window pixels, clipped to rectangle
    // index; tiled, it repeats across the whole sector from that position.
    void drawPreparedImage(CSector& sector, const CPreparedImage& image, int32_t x, int32_t y, int32_t index,
                           bool tileX, bool tileY) const;
    // The colour of a slot in the colour state that the drawing of this sector selected.
    const CColor* getSlotColor(const CSector& sector, int32_t slot) const;

    // Preparing from prepareDraw (user-interface thread): image index of the image set (after the
    // start of the look's or the view's range with useStateRange) in the colours of its layer slots,
    // firstLayerColor (may be null) replacing layer 0's; one layer into a pooled record.
    void prepareImageSetImage(CPreparedImage& image, int32_t index, bool useStateRange, double opacityFactor,
                              bool isAbsoluteOpacity, const CColor* firstLayerColor);
    void prepareImage(CPreparedLayer*& itemSlot, CImageLayer* layer, const CColor* color, double opacityFactor,
                      bool isText, bool isAbsoluteOpacity);
    // Queries of an image: the colour-name colour of its first layer's slot with its tone entry (null
    // and 0 without an image); its box size (0 x 0 without one), at the visual scale or at 1.
    void getImageSetColor(int32_t index, bool useStateRange, const CColor*& color, int32_t& entry);
    void getImageSize(int32_t index, bool useStateRange, double& width, double& height, bool withVisualScale) const;
    // Where the image goes in the unclipped draw rectangle rectIndex: alignment 0 centres, 1 puts it
    // at the far side, anything else at the near side. (x, y) is written only when there is an image.
    void getAlignedImageCoords(int32_t index, bool useStateRange, int32_t alignH, int32_t alignV, int32_t rectIndex,
                               int32_t& x, int32_t& y) const;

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
    // The colour-state indices, in the own set, of the current and the target look of this pass.
    int32_t mDrawStates[2] = {0, 0};

private:
    // One "render" tick of the morphs and the gradient animation.
    [[nodiscard]] CErrorChain* onRenderTick();
    // A root view's sector map and the window shared data.
    [[nodiscard]] CErrorChain* attachToWindow();
    // Runs the event on the view's window renderer; nothing without one.
    [[nodiscard]] CErrorChain* runWindowEvent(const char* name);
    void moveInSectorMap(const CAreaRect& oldClip, const CAreaRect& newClip);
    // A view that goes: its place in the sector map is marked and emptied.
    void leaveSectorMap();
    // The image of the set that index (and with useStateRange the range start) names, or null.
    CImage* chooseImage(int32_t index, bool useStateRange) const;
    // Fills or queues one pooled record for a layer; a missing colour leaves it drawing nothing.
    void prepareLayer(CPreparedLayer*& itemSlot, CImageLayer* layer, const CColor* color, double opacityFactor,
                      bool isAbsoluteOpacity);
    [[nodiscard]] CErrorChain* bindColorSlots();
    [[nodiscard]] CErrorChain* bindWindowPalette();
};

} // namespace qlx
