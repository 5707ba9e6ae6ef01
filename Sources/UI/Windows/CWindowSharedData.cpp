#include "UI/Windows/CWindowSharedData.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/DebugLog.h"
#include "Core/System/ProcessValues.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

namespace {

// The one place the user-interface clock is read; it moves to the clock service with the
// shared-state work.
double readUiClockSeconds() { return secondsSinceStart(); }

// The full names of object and its ancestors, innermost first.
void collectChain(CObject* object, COwnedArray<CFlexString>& chain)
{
    chain.clear();
    for (; object && !object->getFullName().isEmpty(); object = object->getParent())
        chain.addCopy(object->getFullName());
}

} // namespace

CView* CWindowSharedData::findViewAtCursor(CWindowRenderer* window, bool isHintSearch, bool skipClickThrough)
{
    if (!window || !window->mRootView || !window->mRootView->mSectorMap || !window->mRootView->mArea)
        return nullptr;
    const double pixelFactor = window->mRootView->mArea->getScaleRecord()[0];
    const double x = (mHIDInfo.mCursorX - window->mWindowOriginX) * pixelFactor;
    const double y = (mHIDInfo.mCursorY - window->mWindowOriginY) * pixelFactor;
    return window->mRootView->mSectorMap->findHintView(x, y, isHintSearch, skipClickThrough);
}

CObject* CWindowSharedData::create() { return new CWindowSharedData; }

void CWindowSharedData::registerHandlers(CClassEventTable& table) { CObject::registerHandlers(table); }

double CWindowSharedData::updateTime()
{
    mCurrentTime = readUiClockSeconds();
    return mCurrentTime;
}

void CWindowSharedData::showCursor(bool isVisible)
{
    mHIDInfo.mCursorHideCount += isVisible ? -1 : 1;
    if (mHIDInfo.mCursorHideCount < 0)
        writeDebugLog("ERROR: Number of cursor hide/show calls mismatch");
    mHIDInfo.mIsCursorHidden = mHIDInfo.mCursorHideCount > 0;
}

CErrorChain* CWindowSharedData::setMouseOverView(CView* view)
{
    COwnedArray<CFlexString> newChain;
    collectChain(view, newChain);
    COwnedArray<CFlexString> oldChain(std::move(mMouseOverChain));
    mMouseOverChain = std::move(newChain);
    for (const CFlexString* name : oldChain) {
        if (mMouseOverChain.indexOf(*name) >= 0)
            continue;
        if (CObject* left = findObject(*name))
            for (const char* event : {"mouse-exit", "mouse-exit-top", "mouse-top-exit"})
                if (CErrorChain* error = left->runEvent(event))
                    return QLX_PASS_OBJ(error, getFullName());
    }
    for (int index = mMouseOverChain.count() - 1; index >= 0; --index) {
        if (oldChain.indexOf(*mMouseOverChain[index]) >= 0)
            continue;
        if (CObject* entered = findObject(*mMouseOverChain[index]))
            for (const char* event : {"mouse-enter", "mouse-enter-top"})
                if (CErrorChain* error = entered->runEvent(event))
                    return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

} // namespace qlx
