// CScreenshotSaver ("ui:screenshot-saver"): puts the image of the window that holds its parent
// view on the clipboard, pixel for pixel as a PNG beside a line of text ("title" + " Screenshot " +
// the colour scheme's name), then shows a notification from the run-time template
// "notification-tag" under "notification-parent" until the first tick of the notification's
// ".timer" or the next screenshot. The window renderer runs "take-screenshot" on a double click.
// A plain object; keeps the notification by name. User-interface thread only.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Objects/CTarget.h"

namespace qlx {

class CScreenshotSaver : public CObject {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    // Removes the notification (later, through the event bridge); never fails.
    [[nodiscard]] virtual CErrorChain* onNotificationTimeout();
    // The clipboard, then, when that succeeded, the notification.
    [[nodiscard]] virtual CErrorChain* onTakeScreenshot();

    // The notification shown now, or null.
    CObject* getNotification() const;

private:
    [[nodiscard]] CErrorChain* copyToClipboard();
    [[nodiscard]] CErrorChain* showNotification();
    void releaseNotification();

    CFlexString mNotificationName; // full name of the notification shown, empty for none
    CTarget<CObject*> mTimer;       // the notification's ".timer"
};

} // namespace qlx
