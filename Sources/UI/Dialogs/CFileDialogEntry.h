// CFileDialogEntry: one request the file dialog service holds from its queuing to its end, with
// the handles and names it needs to run and answer it. A value type; user-interface thread.
#pragma once

#include "Platform/MessageLoop.h"
#include "UI/Dialogs/CFileDialogRequest.h"

namespace qlx {

struct CFileDialogEntry {
    WindowHandle helperWindow = WindowHandle::none; // the request's message-only handle; none: not pending
    WindowHandle ownerWindow = WindowHandle::none;  // the requesting view's window, kept from input meanwhile
    CFileDialogRequest request;                     // as adjusted when queued
    CFlexString requester;                          // full name of the view: the result's sender
    int32_t registryId = 0;                         // listener registry of the view's tree
};

} // namespace qlx
