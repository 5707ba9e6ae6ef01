/*
 * Builds a view from its attributes, places its draw rectangles after layout and keeps its
 * colours, images and animation current. Initialisation binds a colour set, either its own or
 * another view's, and the root view also binds the palette that the other sets of the window pick
 * up. Later, layout results arrive in handleViewAreaUpdate, attribute changes in the attr handlers
 * and window render ticks in onRenderTick; these update the stored state and mostly end in
 * invalidate(), so drawing happens later. The colour set and the draw rectangles are the state
 * these paths share.
 */
#include "UI/Views/CView.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Rounding.h"
#include "Other/Colour/CPaletteObject.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Layout/ELayoutOp.h"
#include "UI/Resources/CImageSetObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include "UI/Views/CColorSlotSet.h"
#include "UI/Views/CViewColorSlot.h"

namespace qlx {

namespace {

void placeDrawRect(CDrawRect& rect, const CAreaRect& area)
{
    // Width and height come from the snapped far edges, not from snapping the size itself, so two
    // areas that meet at one coordinate also meet at one pixel, without a gap or overlap.
    rect.fullX = snapToPixel(area.x);
    rect.fullY = snapToPixel(area.y);
    rect.fullWidth = snapToPixel(area.x + area.width) - rect.fullX;
    rect.fullHeight = snapToPixel(area.y + area.height) - rect.fullY;
    rect.clipToParent();
}

} // namespace

CObject* CView::create() { return new CView; }

CObject* CViewColorSlot::create() { return new CViewColorSlot; }

CErrorChain* CViewColorSlot::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The parent has to be a view whose colour set is already bound, so the parent's init must run
    // before this one. If the parent shares its colours, the name goes into the shared set and
    // shows in every view that uses it.
    mOwnerView = dynamic_cast<CView*>(getParent());
    if (!mOwnerView || !mOwnerView->mColorSlots)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewColorSlot_init_InvalidParent Parent object is not a view.");
    // The leading "/" makes composeName leave out the view's prefix, so the colour attribute is
    // then taken as a full palette name.
    CFlexString name = getAttrBool("is-color-abs-path") ? CFlexString("/") : CFlexString();
    name.append(getAttrString("color"));
    const int32_t index = getAttrInt("slot-index");
    if (index >= 0) // negative slots are outside the model
        mOwnerView->mColorSlots->setSlotName(index, name);
    return nullptr;
}

void CView::registerHandlers(CClassEventTable& table)
{
    // The events and attributes of the view base classes are registered here as well, so a class
    // whose creator row names this function answers to them without a function of its own.
    CViewBasePlacement::registerHandlers(table);
    table.addEvent<&CViewBaseState::onSetState>("set-state");
    table.addEvent<&CViewBaseState::onTimer>("timer");
    table.addEvent<&CViewBaseState::onUnsetState>("unset-state");
    using E = CViewBaseCtlEvents;
    table.addAttr<&E::attrIsClickThrough>("is-click-through");
    table.addEvent<&E::onBlur>("blur");
    table.addEvent<&E::onFocus>("focus");
    table.addEvent<&E::onKeyPress>("key-press");
    table.addEvent<&E::onKeyRelease>("key-release");
    table.addEvent<&E::onMouseCancel>("mouse-cancel");
    table.addEvent<&E::onMouseCancelR>("mouse-cancel-r");
    table.addEvent<&E::onMouseEnter>("mouse-enter");
    table.addEvent<&E::onMouseEnterTop>("mouse-enter-top");
    table.addEvent<&E::onMouseExit>("mouse-exit");
    // "mouse-exit-top" and "mouse-top-exit" are two different events with separate handlers,
    // despite the similar names.
    table.addEvent<&E::onMouseExitTop>("mouse-exit-top");
    table.addEvent<&E::onMouseTopExit>("mouse-top-exit");
    table.addEvent<&E::onMouseMove>("mouse-move");
    table.addEvent<&E::onMousePress>("mouse-press");
    table.addEvent<&E::onMousePressR>("mouse-press-r");
    table.addEvent<&E::onMouseRelease>("mouse-release");
    table.addEvent<&E::onMouseReleaseR>("mouse-release-r");
    table.addEvent<&E::onMouseWheel>("mouse-wheel");
    table.addEvent<&E::onMouseXbuttonPress>("mouse-xbutton-press");
    table.addEvent<&E::onMouseXbuttonRelease>("mouse-xbutton-release");
    table.addAttr<&CView::attrColor>("color");
    table.addAttr<&CView::attrDebugArea>("debug-area");
    table.addAttr<&CView::attrImageSet>("image-set");
    table.addAttr<&CView::attrImageSetRange>("image-set-range");
    table.addAttr<&CView::attrIsGradientAnimated>("is-gradient-animated");
    table.addAttr<&CView::attrPalette>("palette");
    table.addEvent<&CView::onCloseWindow>("close-window");
    table.addEvent<&CView::onDropFiles>("drop-files");
    table.addEvent<&CView::onDynamicPaletteUpdated>("dynamic-palette-updated");
    table.addEvent<&CView::onGradientTimer>("gradient-timer");
    table.addEvent<&CView::onMinimizeWindow>("minimize-window");
    table.addEvent<&CView::onPreCloseWindow>("pre-close-window");
    table.addEvent<&CView::onPopupClosed>("popup-closed");
    table.addEvent<&CView::onPopupCreated>("popup-created");
    table.addEvent<&CView::onPopupResult>("popup-result");
    table.addEvent<&CView::onPopupToggle>("popup-toggle");
    table.addEvent<&CView::onRequestViewAreaUpdates>("request-view-area-updates");
}

CErrorChain* CView::init()
{
    // The order below matters: the colour set must exist before bindWindowPalette writes a palette
    // into it, and the root's set must exist before a child points its own set at it.
    if (CErrorChain* error = CViewBaseCtlEvents::init())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = attachToWindow())
        return QLX_PASS_OBJ(error, getFullName());
    mIsAutoRatioX = getAttrBool("is-auto-ratio-x");
    mIsAutoRatioY = getAttrBool("is-auto-ratio-y");
    mIsDebugArea = false;
    if (CErrorChain* error = bindColorSlots())
        return QLX_PASS_OBJ(error, getFullName());
    mRootCView = dynamic_cast<CView*>(mRootView);
    if (!mRootCView)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CView_init_NoRootView Unable to find root view.");
    if (mParentView) {
        mParentCView = dynamic_cast<CView*>(getParent());
        if (!mParentCView)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CView_init_NoSectorMap Unable to find sector map.");
    } else {
        // Only the root binds a palette; the sets of other views copy its pointers in update().
        if (CErrorChain* error = bindWindowPalette())
            return QLX_PASS_OBJ(error, getFullName());
        mIsWindowDraggable = getAttrBool("is-window-draggable");
        mParentCView = nullptr;
    }
    // Rectangle 0 is the visible area and rectangle 1 the whole view clipped to it. Both are made
    // here, so rectangles added afterwards start at index 2, the first index setDrawRect accepts.
    CDrawRect* clipRect = mDrawRects.addNew();
    mDrawRects.addNew()->clipParent = clipRect;
    // A borrowed set keeps the root, prefix, state and slots its owner gave it; going on would
    // overwrite them for the owner and for every other sharer.
    if (mIsColorShared)
        return nullptr;
    mColorSlots->setRootColors(mRootCView->mColorSlots);
    // The prefix used until the "color" attribute replaces it through attrColor.
    mColorSlots->setNamePrefix("Panel");
    mColorSlots->setState(mStateData ? mStateData->initialLook.colorState : CFlexString());
    COwnedArray<CFlexString> slots;
    // "Text|.|/Accent" sets slot 0 to "Text", slot 1 to an empty name that resolves to the prefix
    // alone, and slot 2 to "Accent" without the prefix. State suffixes are added to all three.
    getAttrString("color-slots").split('|', slots, true, true);
    for (int index = 0; index < slots.count(); ++index)
        mColorSlots->setSlotName(index, *slots[index] == "." ? CFlexString() : *slots[index]);
    return nullptr;
}

CErrorChain* CView::bindColorSlots()
{
    const CFlexString& sharedPath = getAttrString("shared-color");
    // The root ignores "shared-color" and makes its own set, because the palette of the window is
    // bound there. The owner named by the path must have bound its set before this view does, or
    // init fails.
    if (mParentView && !sharedPath.isEmpty()) {
        CView* owner = dynamic_cast<CView*>(findObject(sharedPath));
        if (!owner || !owner->mColorSlots)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CView_init_NoSharedColor Unable to find shared color.");
        // The pointer is borrowed; mIsColorShared is what keeps detach from deleting the owner's
        // set.
        mColorSlots = owner->mColorSlots;
        mIsColorShared = true;
    } else {
        mColorSlots = new CColorSlotSet(getFullName());
    }
    // On a sharing view this changes the owner's set, so the disabled colours change for every
    // view that uses it.
    const CFlexString& disabledName = getAttrString("disabled-color");
    if (!disabledName.isEmpty())
        mColorSlots->setDisabledNames(disabledName);
    return nullptr;
}

CErrorChain* CView::bindWindowPalette()
{
    // A named palette takes precedence, and the dynamic palette is then neither bound nor listened
    // to.
    if (!getAttrString("palette").isEmpty())
        return updatePalette();
    CDynamicPalette* palette = nullptr;
    if (CErrorChain* error = findObjectChecked(palette, "ui.palette"))
        return QLX_PASS_OBJ(error, getFullName());
    mColorSlots->setDynamicPalette(palette);
    listenObject(palette->getFullName(), "dynamic-palette-updated", "dynamic-palette-updated");
    return nullptr;
}

CErrorChain* CView::postInit()
{
    if (CErrorChain* error = CObject::postInit())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::initChilds()
{
    // Children come first so that the root's layout pass sees the complete tree. The root then
    // announces "content-ready" before its own "view-ready", so listeners to either find the first
    // layout done.
    if (CErrorChain* error = CViewBaseState::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    if (!mParentView) {
        if (CErrorChain* error = mArea->updateLayout())
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = runWindowEvent("content-ready"))
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (CErrorChain* error = sendEvent("view-ready"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CView::detach()
{
    // Only an owned set is deleted. Clearing the pointer lets the null tests in bindColorSlots and
    // CViewColorSlot::init notice that it is gone.
    if (!mIsColorShared) {
        delete mColorSlots;
        mColorSlots = nullptr;
    }
    leaveSectorMap();
    CObject::detach();
}

// Layout hooks

CErrorChain* CView::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    // Rectangle 0 must be placed first, since the others are cut to its clipped fields. The extra
    // rectangles are only cut again: their full position stays as setDrawRect last left it, so a
    // view that moves has to set them anew.
    placeDrawRect(*mDrawRects[0], clip);
    placeDrawRect(*mDrawRects[1], total);
    for (int index = 2; index < mDrawRects.count(); ++index)
        mDrawRects[index]->clipToParent();
    // Needs both the old and the new visible area, so it runs before mLastClipRect is overwritten;
    // the same holds for the comparison below.
    moveInSectorMap(mLastClipRect, clip);
    const bool isChanged = !mLastClipRect.isSameAs(clip) || !mLastTotalRect.isSameAs(total);
    mLastClipRect = clip;
    mLastTotalRect = total;
    if (!mParentView)
        if (CErrorChain* error = runWindowEvent("update-window-bounds"))
            return QLX_PASS_OBJ(error, getFullName());
    // Sent only to report a real change, and only once "request-view-area-updates" has been
    // received.
    if (isChanged && mIsAreaUpdateRequested)
        if (CErrorChain* error = sendEvent("view-area-update"))
            return QLX_PASS_OBJ(error, getFullName());
    if (!mIsScrollable)
        return nullptr;
    struct Axis {
        bool isAuto;
        double compact, visible;
        const char *ratioName, *offsetName;
    };
    // For each automatic axis, the ratio is the visible share of the content and the offset may
    // not exceed what the ratio leaves over. With content 400 and 100 visible, the ratio is 0.25
    // and the largest offset 0.75, so an offset of 0.9 is pulled back to 0.75.
    for (const Axis& axis : {Axis{mIsAutoRatioX, mArea->getValue(varCompactWidth), clip.width, "ratio-x", "offset-x"},
                             Axis{mIsAutoRatioY, mArea->getValue(varCompactHeight), clip.height, "ratio-y", "offset-y"}}) {
        if (!axis.isAuto)
            continue;
        // Content under one unit counts as fully visible, which also avoids a division by zero.
        double ratio = axis.compact < 1 ? 1 : std::clamp(axis.visible / axis.compact, 0.0, 1.0);
        // Almost complete visibility counts as complete: 398 of 400 gives 0.995, hence 1, and the
        // offset is forced down to 0.
        if (ratio > 0.99)
            ratio = 1;
        const double offset = getAttrDouble(axis.offsetName);
        if (CErrorChain* error = setAttrDouble(axis.ratioName, ratio, true))
            return QLX_PASS_OBJ(error, getFullName());
        if (offset > 1 - ratio)
            if (CErrorChain* error = setAttrDouble(axis.offsetName, 1 - ratio, true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    return updateScroller();
}

CErrorChain* CView::onRequestViewAreaUpdates()
{
    mIsAreaUpdateRequested = true;
    return nullptr;
}

CErrorChain* CView::updateScroller()
{
    if (CErrorChain* error = sendEvent("update-scroller"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::forwardMouseWheel(CAttrMap& parameters)
{
    if (!mIsScrollable)
        return nullptr;
    // Only the vertical scroll bar gets the wheel event. A scrollable view without such a bar
    // drops the event and reports no error.
    CView* bar = dynamic_cast<CView*>(findObject(".scroller-v.bar"));
    if (!bar)
        return nullptr;
    if (CErrorChain* error = bar->runEvent("mouse-wheel", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Appearance

CErrorChain* CView::attrColor(CAttrValue& value)
{
    // The prefix belongs to the owner of a shared set, so a sharing view ignores its own "color".
    if (mIsColorShared)
        return nullptr;
    mColorSlots->setNamePrefix(value.getText());
    invalidate();
    return nullptr;
}

CErrorChain* CView::attrDebugArea(CAttrValue& value)
{
    if (value.getBool() == mIsDebugArea)
        return nullptr;
    mIsDebugArea = value.getBool();
    invalidate();
    return nullptr;
}

CErrorChain* CView::attrImageSet(CAttrValue&)
{
    CImageSetObject* object = nullptr;
    if (CErrorChain* error = findObjectByAttr(object, "image-set", false))
        return QLX_PASS_OBJ(error, getFullName());
    // With no object found, the view loses its image set and draws on without one.
    mImageSet = object ? object->getImageSet() : nullptr;
    invalidate();
    return nullptr;
}

CErrorChain* CView::attrImageSetRange(CAttrValue&)
{
    // The compact size is worked out again before the redraw is asked for.
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    return nullptr;
}

CErrorChain* CView::attrIsGradientAnimated(CAttrValue& value)
{
    const bool isAnimated = value.getBool();
    // Returning on an equal value keeps the running animation from restarting at its first
    // position and avoids a second subscription.
    if (isAnimated == mIsGradientAnimated)
        return nullptr;
    mIsGradientAnimated = isAnimated;
    // Switching off does not unsubscribe here: the next render tick still has to rewind the
    // gradient, and it ends the subscription itself.
    if (isAnimated) {
        mGradientStartTime = getCurrentTime();
        listenObject(getWindowPath(), "render", "gradient-timer");
    }
    // Setting the attribute runs this same handler in each child view, so the change travels down
    // the whole tree of views.
    for (CObject* child : getChildren())
        if (dynamic_cast<CView*>(child))
            if (CErrorChain* error = child->setAttrInt("is-gradient-animated", isAnimated ? 1 : 0, true))
                return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Morphs and the gradient animation both step on the window's "render", and an object listens to
// one event of a sender once: whichever subscribed first carries both, and the subscription ends
// only when neither runs.
CErrorChain* CView::onTimer() { return onRenderTick(); }

CErrorChain* CView::onGradientTimer() { return onRenderTick(); }

CErrorChain* CView::onRenderTick()
{
    bool isMoving = false;
    if (isMorphing())
        if (CErrorChain* error = stepMorphs(isMoving))
            return QLX_PASS_OBJ(error, getFullName());
    if (mIsGradientAnimated) {
        const double t = getCurrentTime() - mGradientStartTime;
        // A sine wave moved into 0 to 1: at t = 0 the sine is -1 and p is 0, p reaches 1 at t = pi
        // * pi / 20, about 0.49, and is back at 0 at about 0.99, in the units of getCurrentTime.
        const double p = 0.5 + 0.5 * std::sin(t * 20 / std::numbers::pi - std::numbers::pi / 2);
        const double q = mColorSlots->getGradientPosition();
        // setGradientPosition marks the set for a full resolve whatever it is given, so positions
        // that differ by no more than rounding error are skipped.
        if (std::fabs(p - q) > 2.220446049250313e-16 * (std::fabs(p) + std::fabs(q)))
            mColorSlots->setGradientPosition(p);
        // Once the animation is off, the position returns to 0 a single time; later ticks find it
        // at 0 and leave the colours alone.
        invalidate();
    } else if (mColorSlots->getGradientPosition() != 0) {
        mColorSlots->setGradientPosition(0);
        invalidate();
    }
    // A morph still in motion keeps the subscription after the gradient stops, and the other way
    // round.
    if (!isMoving && !mIsGradientAnimated)
        unlistenObject(getWindowPath(), "render");
    return nullptr;
}

CErrorChain* CView::attrPalette(CAttrValue&)
{
    // The palette belongs to the window, so the attribute has no effect on a view with a parent.
    if (mParentView)
        return nullptr;
    if (CErrorChain* error = updatePalette())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CView::updatePalette()
{
    const CFlexString& name = getAttrString("palette");
    // An empty name leaves the palette bound so far in place.
    if (mParentView || name.isEmpty())
        return nullptr;
    // The name "dark" is looked up as "pal.dark" below the shared object. A name that is not found
    // is an error, and the old palette stays bound.
    CFlexString path("pal.");
    path.append(name);
    CObject* shared = getSharedObject();
    auto* paletteObject = shared ? dynamic_cast<CPaletteObject*>(shared->findObject(path)) : nullptr;
    if (!paletteObject)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CView_updatePalette_NoPaletteObj Unable to find palette object '%1'.", name);
    // The colour set keeps the address, not a copy, so the palette object must outlive its use
    // here.
    mColorSlots->setPalette(&paletteObject->getPalette());
    invalidate();
    return nullptr;
}

CErrorChain* CView::onDynamicPaletteUpdated()
{
    // The palette changed its contents but not its address, which update() cannot see by comparing
    // pointers; the mark forces the resolve.
    mColorSlots->markDirty();
    invalidate();
    return nullptr;
}

// Drawing hooks

void CView::draw(CSector&) {}

bool CView::prepareDraw() { return true; }

int32_t CView::addDrawRect()
{
    CDrawRect* rect = mDrawRects.addNew();
    // Any rectangle but the very first is clipped to rectangle 0. The returned index is the handle
    // for setDrawRect.
    if (mDrawRects.count() > 1)
        rect->clipParent = mDrawRects[0];
    return mDrawRects.count() - 1;
}

void CView::setDrawRect(int32_t index, double x, double y, double width, double height)
{
    // Rectangles 0 and 1 are set by layout alone; an index below 2 or past the end is ignored.
    if (index < 2 || index >= mDrawRects.count())
        return;
    CDrawRect& rect = *mDrawRects[index];
    // Coordinates are relative to the view's total area. The origin is snapped apart from the
    // edges, so a rectangle keeps its pixel size when the view moves by a fraction of a pixel.
    // With origin 100, x 10 and width 20, it starts at 110 and is 20 wide.
    const int32_t x0 = snapToPixel(x), y0 = snapToPixel(y), x1 = snapToPixel(x + width), y1 = snapToPixel(y + height);
    const int32_t ox = snapToPixel(mArea->getTotalRect().x), oy = snapToPixel(mArea->getTotalRect().y);
    rect.fullX = ox + x0;
    rect.fullY = oy + y0;
    rect.fullWidth = x1 - x0;
    rect.fullHeight = y1 - y0;
    rect.clipToParent();
}

// The tree dump

CErrorChain* CView::dumpTree(CObject* object, unsigned level, const COwnedArray<CFlexString>* extraLines)
{
    // A null object means this view. Objects that are not views cannot dump themselves, so the
    // nearest view above prints them through this parameter.
    CObject& printed = object ? *object : *this;
    const std::string indent(4 * (level + 1), ' ');
    // Lines are cut to 1023 characters, so a long attribute value may lose its end in the log.
    auto write = [](const std::string& line) { writeDebugLog(line.substr(0, 1023).c_str()); };
    if (level == 0)
        write("<" + narrowForDebugLog(printed.getTag()) + "> // " + narrowForDebugLog(printed.getFullName()));
    if (extraLines)
        for (const CFlexString* line : *extraLines)
            write(indent + narrowForDebugLog(*line));
    if (auto* view = dynamic_cast<CView*>(&printed); view && view->mArea)
        view->mArea->dump(CFlexString(indent.c_str()));
    for (const auto& attribute : printed.getAttributes())
        write(indent + narrowForDebugLog(attribute.key) + "=\"" + narrowForDebugLog(attribute.value.getText()) + "\"");
    for (CObject* child : printed.getChildren()) {
        const std::string tag = narrowForDebugLog(child->getTag());
        // The parent writes the opening and closing lines of a child, and the call for the child
        // writes only what lies between; at level 0 there is no such parent, so the object prints
        // its own pair.
        write(indent + "<" + tag + ">    ");
        CView* childView = dynamic_cast<CView*>(child);
        CErrorChain* error = childView ? childView->dumpTree(nullptr, level + 1, nullptr) : dumpTree(child, level + 1, nullptr);
        if (error)
            return QLX_PASS_OBJ(error, getFullName());
        write(indent + "</" + tag + ">    ");
    }
    if (level == 0)
        write("</" + narrowForDebugLog(printed.getTag()) + ">");
    return nullptr;
}

} // namespace qlx
