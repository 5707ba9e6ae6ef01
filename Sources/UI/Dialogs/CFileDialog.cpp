/*
 * Carries a request from a view across the message loop to a result event. queueRequest stores an
 * adjusted copy under a new id and sends that id to the request's own helper handle; windowProc
 * passes it to handleEvent, which runs the dialog program, reads the chosen paths and may ask
 * about replacing a file. sendResult then answers the requester. Once pending, a request ends in
 * closeDialog, which destroys the helper handle and drops the entry.
 */
#include "UI/Dialogs/CFileDialog.h"

#include "Core/App/CAppData.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CListenerRegistry.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/System/CSystem.h"
#include "UI/Dialogs/FileDialogArguments.h"
#include "UI/Views/CView.h"

#include <string>

namespace qlx {

namespace {

// Posted to the helper handle by the dialog program's reader thread: lParam the process id.
constexpr uint32_t kDialogEndedMessage = WM_FILE_DIALOG + 1;
constexpr int32_t kFolderChunkByteCount = 2048;
// Left out of names proposed for saving: the characters no file name of the system the program was
// made for may hold, so that a name stays valid wherever the file goes.
constexpr char kUnsafeNameChars[] = "|\\/*\"><?";
constexpr char kNoProgramLogLine[] = "File dialog not shown: no dialog program (zenity, kdialog) or no display.";

// What the user reads without a dialog program: what is missing and how to go on, typing the path
// into the requester's field where it has one.
CErrorChain* makeNoProgramError(const CFileDialogRequest& request)
{
    return QLX_ERROR("@qlxstr_CFileDialog_createDialog_NoProgram No file dialog can be shown: neither zenity nor "
                     "kdialog was found on PATH. Install one of them%1.",
                     request.hasPathField ? ", or type the path into the field instead" : "");
}

// The store and item name of an app-data key: "/name" in the global store, else the local one.
CAppData& appDataStore(const CFlexString& key, CFlexString& itemName)
{
    if (key.startsWith("/")) {
        itemName = key.substring(1);
        return CAppDataGlobal::instance();
    }
    itemName = key;
    return CAppDataLocal::instance();
}

// Reads into a local first, so a missing item or a failed read leaves folder as the request gave
// it.
[[nodiscard]] CErrorChain* readRememberedFolder(const CFlexString& key, CFlexString& folder)
{
    CFlexString itemName;
    CAppData& store = appDataStore(key, itemName);
    CInlineBuf<std::uint8_t> payload;
    store.read(itemName, payload, recordIdAppData, true);
    if (payload.size() == 0)
        return nullptr;
    CMemoryReader reader(payload);
    CFlexString stored;
    if (CErrorChain* error = reader.readString(stored))
        return QLX_PASS(error);
    folder = stored;
    return nullptr;
}

// A failure to build the record is logged and goes no further, so the result event is still sent
// when the folder cannot be remembered.
void rememberFolder(const CFlexString& key, const CFlexString& folder, const void* sender)
{
    CWriteSeqBuffer buffer(kFolderChunkByteCount);
    if (CErrorChain* error = buffer.writeString(folder)) {
        logError(error);
        discardError(error);
        return;
    }
    CInlineBuf<std::uint8_t> payload;
    buffer.takeData(payload);
    CFlexString itemName;
    appDataStore(key, itemName).write(itemName, payload, sender, recordIdAppData);
}

CFlexString decimal(int value)
{
    return CFlexString(std::to_string(value).c_str());
}

// The extension rule of the results: a name without one gets the request's.
CFlexString withExtension(const CFlexString& name, const CFileDialogRequest& request)
{
    // With the extension "txt", "report" becomes "report.txt" and "report.doc" stays. An empty
    // name stays empty, which sendResult relies on for folder results.
    CFlexString result = name;
    if (!name.isEmpty() && getLowerExtension(name).isEmpty() && !request.extension.isEmpty()) {
        result.appendChars(".");
        result.append(request.extension);
    }
    return result;
}

void logLine(const std::string& text)
{
    writeDebugLog(text.c_str());
}

} // namespace

CFileDialog& CFileDialog::instance()
{
    static CFileDialog service;
    return service;
}

CFileDialog::~CFileDialog()
{
    // Not set when init found the class registered already, so that registration is left alone.
    if (mIsRegistered)
        [[maybe_unused]] const int ignored = unregisterWindowClass(mClassName.toUtf8().c_str());
}

CErrorChain* CFileDialog::init(const CFlexString& prefix)
{
    CFileDialog& service = instance();
    service.mClassName = prefix;
    service.mClassName.appendChars("FileDialog");
    // Kept in a variable because info.name points into it until the registration call returns.
    const std::string className = service.mClassName.toUtf8();
    CWindowClassInfo info;
    info.name = className.c_str();
    info.procedure = windowProc;
    const int error = registerWindowClass(info);
    if (error == 0)
        service.mIsRegistered = true;
    else if (error != EEXIST)
        return QLX_ERROR("@qlxstr_CFileDialog_init_RegClassError Unable to register window class '%1' (error %2).",
                         service.mClassName, error);
    return nullptr;
}

CErrorChain* CFileDialog::createDialog(CView* view, const CFileDialogRequest& request)
{
    // The button pressed would otherwise do nothing at all: the user learns what is missing and how
    // to go on.
    if (CServiceSlot<IDialogPrograms>::current().findDialogProgram() == EDialogProgram::none) {
        writeDebugLog(kNoProgramLogLine);
        view->showErrorMessage(makeNoProgramError(request), "No file dialog program", false);
        return nullptr;
    }
    // Only the handle, the name and the registry id are kept, not the view pointer, so the later
    // steps never touch the view object itself.
    return queueRequest(static_cast<WindowHandle>(view->getWindowHandle()), view->getFullName(),
                        view->getRegistryId(), request);
}

CErrorChain* CFileDialog::queueRequest(WindowHandle ownerWindow, const CFlexString& requester, int32_t registryId,
                                       const CFileDialogRequest& request)
{
    CFileDialog& service = instance();
    CFileDialogEntry entry;
    if (const int error = createClassWindow(service.mClassName.toUtf8().c_str(), entry.helperWindow))
        return QLX_ERROR("@qlxstr_CFileDialog_createDialog_CreateWin Unable to create new window (error %1).", error);
    entry.ownerWindow = ownerWindow;
    entry.request = request;
    entry.requester = requester;
    entry.registryId = registryId;
    CFileDialogRequest& adjusted = entry.request;
    // For saving, "a/b?.txt" is proposed as "a b .txt". With the slashes gone, the name cannot
    // lead into another folder.
    if (adjusted.mode == CFileDialogRequest::kModeSave) {
        for (const char* unsafe = kUnsafeNameChars; *unsafe; ++unsafe)
            adjusted.fileName.replaceChar(*unsafe, ' ');
    }
    // The map is in key order, so with the types "txt" and "png" the default extension is "png",
    // whichever was added first.
    if (adjusted.extension.isEmpty() && !adjusted.filters.isEmpty())
        adjusted.extension = adjusted.filters.first()->key;
    // A remembered folder takes precedence over the one in the request. On failure the helper
    // handle is destroyed directly, because the entry is not pending yet and closeDialog would not
    // find it.
    if (!adjusted.appDataKey.isEmpty()) {
        if (CErrorChain* error = readRememberedFolder(adjusted.appDataKey, adjusted.folder)) {
            destroyWindow(entry.helperWindow);
            return QLX_PASS(error);
        }
    }
    int32_t id = 0;
    {
        // The id and its entry are made under one lock, and before the message is sent, so
        // handleEvent finds the entry. The lock ends with this block and is not held while
        // sending.
        CCriticalSectionLock lock(service.mLock);
        id = service.mNextId++;
        service.mPending.findOrInsert(id)->value = entry;
    }
    // Without the message nothing would ever run or end this request, so the entry and its handle
    // are removed here.
    if (CErrorChain* error = CSystem::sendEvent(entry.helperWindow, WM_FILE_DIALOG, id)) {
        closeDialog(id);
        return QLX_PASS(error);
    }
    return nullptr;
}

intptr_t CFileDialog::windowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_FILE_DIALOG) {
        // A window procedure has no way to return an error chain, so the chain ends here: logged,
        // then released.
        if (CErrorChain* error = handleEvent(int32_t(lParam))) {
            logError(error);
            discardError(error);
        }
        return 0;
    }
    if (message == kDialogEndedMessage) {
        // Recorded in a set rather than as a flag, because dialogs can nest: the message loop of
        // an inner runProgram may receive the end of an outer dialog's program. The outer loop
        // finds the id in the set once the inner call returns.
        instance().mEndedProcesses.insert(uint64_t(lParam));
        return 0;
    }
    return defaultWindowProc(window, message, wParam, lParam);
}

CErrorChain* CFileDialog::handleEvent(int32_t id)
{
    CFileDialog& service = instance();
    CFileDialogEntry entry;
    // This is a copy. confirmAddedExtension changes its folder and name for the next round of the
    // loop, while the pending entry, which sendResult reads again, keeps the values from queuing.
    // An id no longer pending gives the default entry, and nothing is done.
    getRequest(id, entry);
    if (entry.helperWindow == WindowHandle::none)
        return nullptr;
    // The mode is unsigned, so one comparison catches every invalid value, before the mode is used
    // to pick the program's arguments.
    if (entry.request.mode > CFileDialogRequest::kModeFolder) {
        closeDialog(id);
        return QLX_ERROR("@qlxstr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode.");
    }
    IDialogPrograms& programs = CServiceSlot<IDialogPrograms>::current();
    // Looked up again because the message runs later than the check in createDialog, and
    // queueRequest can be called without that check.
    const EDialogProgram program = programs.findDialogProgram();
    if (program == EDialogProgram::none) {
        writeDebugLog(kNoProgramLogLine);
        closeDialog(id);
        return nullptr;
    }
    const uint64_t ownerNativeId = getWindowNativeId(entry.ownerWindow);
    COwnedArray<CFlexString> results;
    for (;;) {
        // readChosenPaths appends, so the paths of a refused round must go first.
        results.clear();
        CDialogCommand command;
        command.arguments = fileDialogArguments(program, entry.request, ownerNativeId);
        CDialogOutcome outcome;
        if (!service.runProgram(entry, command, outcome)) {
            closeDialog(id);
            return nullptr;
        }
        // Exit code 1 is taken as a cancelled dialog and stays silent; other codes are logged.
        // Both leave the results empty, which confirmAddedExtension lets pass and sendResult
        // answers by closing the request without an event.
        if (outcome.exitCode == 0)
            readChosenPaths(outcome.output, entry.request.isMultiSelect, results);
        else if (outcome.exitCode != 1)
            logLine(std::string("File dialog: ") + dialogProgramName(program) + " failed with exit code " +
                    std::to_string(outcome.exitCode) + ".");
        const EConfirmation confirmation = service.confirmAddedExtension(entry, program, results);
        if (confirmation == EConfirmation::quit) {
            closeDialog(id);
            return nullptr;
        }
        if (confirmation == EConfirmation::confirmed)
            break;
    }
    sendResult(id, results);
    return nullptr;
}

// With the extension "txt", a chosen "/tmp/report" splits after the slash at 4 and is completed to
// "/tmp/report.txt". If no such file is found, or the name already had an extension, there is
// nothing to ask. After a refusal the dialog starts again in "/tmp" with "report"; for "/report"
// the folder is "/", and for a path without a slash it is ".".
CFileDialog::EConfirmation CFileDialog::confirmAddedExtension(CFileDialogEntry& entry, EDialogProgram program,
                                                             const COwnedArray<CFlexString>& results)
{
    const CFileDialogRequest& request = entry.request;
    if (request.mode != CFileDialogRequest::kModeSave || results.count() != 1 || results[0]->isEmpty())
        return EConfirmation::confirmed;
    const CFlexString& chosen = *results[0];
    const int slash = chosen.findLast('/');
    const CFlexString name = chosen.substring(slash + 1);
    const CFlexString completed = withExtension(name, request);
    CFlexString path = chosen.substring(0, slash + 1);
    path.append(completed);
    FileIdentity identity;
    if (completed == name || !CSystem::getFileIdentity(path, identity))
        return EConfirmation::confirmed;
    CDialogCommand command;
    command.arguments = replaceQuestionArguments(program, path, getWindowNativeId(entry.ownerWindow));
    CDialogOutcome outcome;
    if (!runProgram(entry, command, outcome))
        return EConfirmation::quit;
    // Exit code 0 is the yes of both programs; any other code counts as a no and shows the dialog
    // again.
    if (outcome.exitCode == 0)
        return EConfirmation::confirmed;
    // Shown again where the user was, with the name as typed.
    entry.request.folder = slash > 0 ? chosen.substring(0, slash) : CFlexString(slash == 0 ? "/" : ".");
    entry.request.fileName = name;
    return EConfirmation::again;
}

bool CFileDialog::runProgram(const CFileDialogEntry& entry, CDialogCommand command, CDialogOutcome& outcome)
{
    IDialogPrograms& programs = CServiceSlot<IDialogPrograms>::current();
    // The end of the program comes back as a message to the helper handle, whose windowProc adds
    // the process id to the set the loop below watches.
    command.notifyWindow = entry.helperWindow;
    command.notifyMessage = kDialogEndedMessage;
    uint64_t process = 0;
    // A program that does not start is logged and reported as true with a default outcome, so the
    // caller goes on as after a finished run; false is kept for quitting. The log line reads the
    // first argument, so the command must not be empty.
    if (const int error = programs.startProgram(command, process)) {
        logLine("File dialog: " + command.arguments[0] + " could not be started (error " + std::to_string(error) + ").");
        outcome = CDialogOutcome{};
        return true;
    }
    // The earlier state is put back at the end rather than simply enabling the window: with a
    // nested dialog for the same owner, the inner run finds it disabled and must leave it so for
    // the outer one.
    const bool wasOwnerDisabled = isWindowInputDisabled(entry.ownerWindow);
    setWindowInputDisabled(entry.ownerWindow, true);
    bool isQuit = false;
    int quitCode = 0;
    CWindowMessage message;
    // Tested before waiting, so an end that was already recorded does not leave the loop blocked
    // in getMessage.
    while (!mEndedProcesses.contains(process)) {
        // 0 means a quit message, whose wParam holds the exit code; a negative result is a failure
        // and is treated as a quit with code 0.
        const int result = getMessage(message);
        if (result <= 0) {
            isQuit = true;
            quitCode = result == 0 ? int(message.wParam) : 0;
            programs.endProgram(process);
            break;
        }
        dispatchMessage(message);
    }
    // Reached after a quit as well, so the process handed out by startProgram is finished on both
    // paths. Erasing the id keeps a later process with the same number from looking ended at once.
    programs.finishProgram(process, outcome);
    mEndedProcesses.erase(process);
    setWindowInputDisabled(entry.ownerWindow, wasOwnerDisabled);
    // This loop has consumed the quit message, so it is posted again for the loop outside to end
    // too.
    if (isQuit)
        postQuitMessage(quitCode);
    return !isQuit;
}

void CFileDialog::sendResult(int32_t id, const COwnedArray<CFlexString>& results)
{
    CFileDialogEntry entry;
    getRequest(id, entry);
    if (entry.helperWindow == WindowHandle::none)
        return;
    const CFileDialogRequest& request = entry.request;
    if (results.count() > 0 && !results[0]->isEmpty()) {
        CFlexString path = *results[0];
        // The request's attributes go in first, so the result values set below replace attributes
        // of the same name.
        CAttrMap parameters = request.attributes;
        const bool isFileMode = request.mode != CFileDialogRequest::kModeFolder;
        // One file "/tmp/a.txt" gives the path "/tmp/" and the name "a.txt", sent as "filename"
        // or, for a multiple choice, as "0" with a count of 1. In folder mode the path stays whole
        // and the name is empty.
        if (results.count() == 1) {
            CFlexString name;
            if (isFileMode) {
                const int slash = path.findLast('/');
                name = path.substring(slash + 1);
                path = slash < 0 ? CFlexString() : path.substring(0, slash + 1);
            }
            name = withExtension(name, request);
            if (request.isMultiSelect) {
                parameters.valueFor("count").setInt(1);
                parameters.valueFor("0").setText(name);
            } else {
                parameters.valueFor("filename").setText(name);
            }
        } else {
            // The first result is the folder and the others are names in it. Empty names use up no
            // number: "/tmp", "a", "", "b" give "0" as "a", "1" as "b" and a count of 2, so the
            // receiver can read from 0 to count - 1 without gaps.
            path.appendChars("/");
            int stored = 0;
            for (int index = 1; index < results.count(); ++index) {
                if (results[index]->isEmpty())
                    continue;
                parameters.valueFor(decimal(stored)).setText(withExtension(*results[index], request));
                ++stored;
            }
            parameters.valueFor("count").setInt(stored);
        }
        parameters.valueFor("path").setText(path);
        // Stored before the event is sent, so a handler that queues another request with the same
        // key starts in the new folder.
        if (!request.appDataKey.isEmpty())
            rememberFolder(request.appDataKey, path, &instance());
        if (CErrorChain* error =
                CListenerRegistry::sendEventById(entry.registryId, entry.requester, request.resultEvent, parameters)) {
            logError(error);
            discardError(error);
        }
    }
    // Reached after a failed event too, so no answered request stays pending.
    closeDialog(id);
}

void CFileDialog::closeDialog(int32_t id)
{
    CFileDialog& service = instance();
    CFileDialogEntry entry;
    getRequest(id, entry);
    // An id that is not pending any more ends here, so closing twice does nothing the second time.
    if (entry.helperWindow == WindowHandle::none)
        return;
    destroyWindow(entry.helperWindow);
    // Taken only now: getRequest locks for itself, and the handle is destroyed outside the lock.
    CCriticalSectionLock lock(service.mLock);
    service.mPending.eraseKey(id);
}

void CFileDialog::getRequest(int32_t id, CFileDialogEntry& entry)
{
    CFileDialog& service = instance();
    CCriticalSectionLock lock(service.mLock);
    const auto* node = service.mPending.find(id);
    // The default entry has no helper handle, which is the sign callers test for a request that is
    // not pending.
    entry = node ? node->value : CFileDialogEntry{};
}

int CFileDialog::getPendingCount()
{
    CFileDialog& service = instance();
    CCriticalSectionLock lock(service.mLock);
    return int(service.mPending.count());
}

} // namespace qlx
