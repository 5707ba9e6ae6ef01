/*
 * Keeps the pointer position twice, as cursor and frame copy, and both ways of changing it write
 * the two together. Mouse events are real movement and call no handler, while a program move
 * notifies the registered ones.
 */
#include "UI/Windows/CHIDInfo.h"

#include "Core/Objects/CAttrMap.h"
#include "UI/Windows/CHIDInfoUpdateHandler.h"

namespace qlx {

void CHIDInfo::updateFromMouseEvent(CAttrMap& parameters, bool isPositionOnly)
{
    mCursorX = parameters.valueFor("x").getDouble();
    mCursorY = parameters.valueFor("y").getDouble();
    // A position-only event leaves the buttons and modifiers as they were.
    if (!isPositionOnly) {
        mIsLeftButton = parameters.valueFor("is-button-l").getBool();
        mIsRightButton = parameters.valueFor("is-button-r").getBool();
        updateModifiers(parameters);
    }
    mFrameX = mCursorX;
    mFrameY = mCursorY;
}

void CHIDInfo::updateModifiers(CAttrMap& parameters)
{
    mIsAlt = parameters.valueFor("is-alt").getBool();
    mIsCtrl = parameters.valueFor("is-ctrl").getBool();
    mIsShift = parameters.valueFor("is-shift").getBool();
}

void CHIDInfo::setProgramPosition(double x, double y)
{
    mCursorX = mFrameX = x;
    mCursorY = mFrameY = y;
    // Both copies are set before this loop because CDragInfo reads the frame copy in its handler.
    // Handlers must not register or unregister while it runs.
    for (CHIDInfoUpdateHandler* handler : mUpdateHandlers)
        handler->handleHIDInfoUpdate();
}

void CHIDInfo::addUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    if (mUpdateHandlers.indexOf(handler) < 0)
        mUpdateHandlers.append(handler);
}

void CHIDInfo::removeUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    const int index = mUpdateHandlers.indexOf(handler);
    if (index >= 0)
        mUpdateHandlers.removeAt(index);
}

} // namespace qlx
