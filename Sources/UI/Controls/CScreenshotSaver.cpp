/*
 * Puts a picture of the window on the clipboard when "take-screenshot" runs, then shows a
 * short-lived notification. The event copies first and goes on to the notification unless an error
 * came back. The text line is written before the PNG is added to it, so a window without pixels
 * still leaves the text. The notification's full name links the later steps: showing sets it, and
 * the timer's tick or the next screenshot releases the object and empties it.
 */
#include "UI/Controls/CScreenshotSaver.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Other/Image/PngWriter.h"
#include "Platform/Clipboard.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CSectorMap.h"

#include <algorithm>
#include <vector>

namespace qlx {

namespace {

// Window sizes far beyond any screen; also what a PNG can hold.
constexpr double kMaxSide = 65535;

} // namespace

void CScreenshotSaver::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CScreenshotSaver::onNotificationTimeout>("notification-timeout");
    table.addEvent<&CScreenshotSaver::onTakeScreenshot>("take-screenshot");
}

CErrorChain* CScreenshotSaver::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CObject* CScreenshotSaver::getNotification() const
{
    return mNotificationName.isEmpty() ? nullptr : findObject(mNotificationName);
}

void CScreenshotSaver::releaseNotification()
{
    // The release happens later, so the object may outlive this call; emptying the name at once
    // makes getNotification return null from here on.
    if (CObject* notification = getNotification())
        notification->releaseBridged();
    mNotificationName = CFlexString();
}

CErrorChain* CScreenshotSaver::onNotificationTimeout()
{
    releaseNotification();
    return nullptr;
}

CErrorChain* CScreenshotSaver::onTakeScreenshot()
{
    if (CErrorChain* error = copyToClipboard())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = showNotification())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CScreenshotSaver::copyToClipboard()
{
    CView* view = nullptr;
    if (CErrorChain* error = findObjectChecked(view, "^"))
        return QLX_PASS_OBJ(error, getFullName());
    CView* root = view->mRootCView;
    if (!view->getWindowRenderer() || !root || !root->mSectorMap || !root->mArea)
        return nullptr;
    // The smaller of the rounded view size and the bitmap's size is used, so that the encoder
    // stays within the bitmap: a width of 800.5 becomes 801 with a bitmap 1024 wide, but 640 with
    // one 640 wide.
    const CAreaRect& area = root->mArea->getTotalRect();
    const CLinearBitmap& bitmap = root->mSectorMap->mWindowBitmap;
    // The bitmap's own pixels, never stretched: the blit scale plays no part here.
    const auto width = int32_t(std::min<int64_t>(roundHalfAwayClamped(area.width, kMaxSide), bitmap.getWidth()));
    const auto height = int32_t(std::min<int64_t>(roundHalfAwayClamped(area.height, kMaxSide), bitmap.getHeight()));

    CFlexString text = getAttrString("title");
    text.appendChars(" Screenshot ");
    CFlexString scheme;
    CAppDataLocal::instance().readString(scheme, "uicolor-name", "Gray");
    text.append(scheme);
    text.copyToClipboard();

    std::vector<std::uint8_t> png;
    if (width < 1 || height < 1 || !bitmap.getPixels())
        return nullptr;
    // The picture can be narrower than the bitmap; the stride steps over the rest of each row.
    if (CErrorChain* error = encodePngRgb(bitmap.getPixels(), width, height, bitmap.getStride(), png))
        return QLX_PASS_OBJ(error, getFullName());
    // A clipboard taken by another program meanwhile keeps what it has.
    CServiceSlot<IClipboard>::current().addImagePng(png);
    return nullptr;
}

CErrorChain* CScreenshotSaver::showNotification()
{
    // The parent is looked up before the old notification goes, so a failed search leaves that one
    // in place.
    CObject* parent = nullptr;
    if (CErrorChain* error = findObjectByAttr(parent, "notification-parent", true))
        return QLX_PASS_OBJ(error, getFullName());
    releaseNotification();
    CObject* notification = nullptr;
    if (CErrorChain* error = parent->createChild(notification, getAttrString("notification-tag"),
                                                 "screenshot-saver-notification", true, nullptr, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    mNotificationName = notification->getFullName();
    CFlexString timerPath = mNotificationName;
    timerPath.appendChars(".timer");
    // The target is set up anew each time, since the notification, and with it the timer, is a new
    // object.
    mTimer.init(*this, timerPath, CFlexString(), nullptr, CFlexString());
    mTimer.addEventLink("tick", "notification-timeout");
    return nullptr;
}

} // namespace qlx
