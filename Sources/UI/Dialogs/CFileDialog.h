// CFileDialog: the process-wide file dialog service, outside every object tree. A view queues a
// CFileDialogRequest; the dialog runs later from the message loop, through a message-only helper
// handle of the "…FileDialog" class sent WM_FILE_DIALOG, as the desktop's dialog program
// (Platform/DialogProgram.h). The loop keeps running meanwhile, the owner window taking no input.
// A confirmed dialog sends the request's result event as an event of the requesting view and
// remembers the folder; a cancelled one sends nothing. Owns the pending entries and the class
// registration; user-interface thread (the pending map is also guarded by its lock).
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"
#include "Platform/CCriticalSection.h"
#include "Platform/DialogProgram.h"
#include "UI/Dialogs/CFileDialogEntry.h"

#include <cstdint>
#include <set>

namespace qlx {

class CErrorChain;
class CView;

// Posted to a helper handle: wParam 0, lParam the request id.
constexpr uint32_t WM_FILE_DIALOG = 0x1403;

class CFileDialog {
public:
    ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Start-up, once, after the native window classes: registers the class prefix + "FileDialog"
    // (one registered already is taken as it is).
    [[nodiscard]] static CErrorChain* init(const CFlexString& prefix);

    // From an event handler of the view: queues the request for the view's window and returns;
    // the outcome comes later as the result event. Without a dialog program nothing is queued:
    // the view shows an error window (its "win-error-message-tag") naming the programs looked for
    // and, for a request with a path field, saying that the path can be typed there.
    [[nodiscard]] static CErrorChain* createDialog(CView* view, const CFileDialogRequest& request);
    // The same for a requester given by its parts: the window kept from input while the dialog
    // runs (none: no window), its full name and its tree's registry id.
    [[nodiscard]] static CErrorChain* queueRequest(WindowHandle ownerWindow, const CFlexString& requester,
                                                   int32_t registryId, const CFileDialogRequest& request);

    // The procedure of the helper handles.
    static intptr_t windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Runs the dialog of a pending request and hands the outcome to sendResult.
    [[nodiscard]] static CErrorChain* handleEvent(int32_t id);
    // Sends the result event for the results (one path; or a folder and names), remembers the
    // folder, then closes the request. No result, or an empty first one: only the closing.
    static void sendResult(int32_t id, const COwnedArray<CFlexString>& results);
    // Destroys the request's helper handle and forgets the request.
    static void closeDialog(int32_t id);
    // A copy of the id's entry, taken under the lock; the default entry when it is not pending.
    static void getRequest(int32_t id, CFileDialogEntry& entry);

    // The number of requests pending now.
    static int getPendingCount();

private:
    CFileDialog() = default;
    static CFileDialog& instance();

    // Runs one command of the dialog program while the thread's messages go on being dispatched;
    // false when a quit message came first (the program was then ended and the quit posted again).
    bool runProgram(const CFileDialogEntry& entry, CDialogCommand command, CDialogOutcome& outcome);
    // Save dialogs: a name chosen without an extension gets one, which the program's own overwrite
    // question did not see; when a file of the completed name exists, the user is asked. To show
    // the dialog again, the entry's request then starts at the name as typed.
    enum class EConfirmation { confirmed, again, quit };
    EConfirmation confirmAddedExtension(CFileDialogEntry& entry, EDialogProgram program,
                                        const COwnedArray<CFlexString>& results);

    CFlexString mClassName;
    bool mIsRegistered = false;
    CCriticalSection mLock{2000};
    CTreeMap<int32_t, CFileDialogEntry> mPending; // under mLock
    int32_t mNextId = 1;                          // under mLock
    std::set<uint64_t> mEndedProcesses;           // dialog programs whose end was posted, not yet taken
};

} // namespace qlx
