// The preset manager's file dialogs, the loading of preset and bank files with the id check, and
// the writing of files, whole or not at all.
#include "UI/Presets/CPresetManager.h"

#include "Core/Errors/DebugLog.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Dialogs/CFileDialog.h"
#include "UI/Dialogs/CFileDialogRequest.h"
#include "UI/Text/CTextView.h"

#include <algorithm>

namespace qlx {

namespace {

// The file extensions double as the keys of the dialog's filters, so they stand here without a
// dot.
constexpr const char* kBankExtension = "cbf";
constexpr const char* kPresetExtension = "cpf";

} // namespace

// Joins the "path" and "filename" entries of a dialog's result as they stand. No separator is put
// between them, so "path" must end with its own: "/banks/" and "a.cbf" give "/banks/a.cbf". An
// empty file name gives an empty path, which the onPerform methods take as nothing to do.
CFlexString CPresetManager::filePathOf(CAttrMap& parameters)
{
    const CFlexString& fileName = parameters.valueFor("filename").getText();
    if (fileName.isEmpty())
        return CFlexString();
    CFlexString path = parameters.valueFor("path").getText();
    path.append(fileName);
    return path;
}

// One request serves all four dialogs; the two flags pick the filter, the event for the result and
// the settings key. Loading and saving the same kind of file share one key.
CErrorChain* CPresetManager::openFileDialog(bool isBank, bool isSave, const CFlexString& fileName)
{
    CFileDialogRequest request;
    request.mode = isSave ? CFileDialogRequest::kModeSave : CFileDialogRequest::kModeOpen;
    request.filters.findOrInsert(CFlexString(isBank ? kBankExtension : kPresetExtension))->value =
        isBank ? "Compressed bank files" : "Compressed preset files";
    request.resultEvent = isBank ? (isSave ? "on-bank-save" : "on-bank-load") : (isSave ? "on-preset-save" : "on-preset-load");
    request.appDataKey = isBank ? "defpath-bank" : "defpath-preset";
    // A save proposes a name made of the "filename-prefix" attribute and the text of the selected
    // row: "My " and "Lead" give "My Lead". No extension is added here.
    if (isSave) {
        request.fileName = getAttrString("filename-prefix");
        request.fileName.append(fileName);
    }
    if (CErrorChain* error = CFileDialog::createDialog(this, request))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Callers return this result in place of their own error, so a failed load or write counts as
// handled unless the command itself fails.
CErrorChain* CPresetManager::runFailureCommand(const char* commandName)
{
    if (CErrorChain* error = runCommand(commandName, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onBankLoad()
{
    if (CErrorChain* error = openFileDialog(true, false, CFlexString()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onBankSave()
{
    if (CErrorChain* error = openFileDialog(true, true, getRowText(mBankList, getBankRow())))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onPresetLoad()
{
    if (CErrorChain* error = openFileDialog(false, false, CFlexString()))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onPresetSave()
{
    if (CErrorChain* error = openFileDialog(false, true, getRowText(mPresetList, getSelectedPreset())))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Reads into a local bank and touches mUserBanks only after the file is read, its entries are
// checked and its presets are accepted. A refused file therefore leaves the banks as they were.
CErrorChain* CPresetManager::onPerformBankLoad(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    if (path.isEmpty())
        return nullptr;
    // The position counts user banks, not rows. With a bank list the new bank goes right after the
    // shown one, so with bank 0 of 3 shown it becomes bank 1; a negative index, no user bank
    // shown, puts it first. Without a list it goes second, or first when there are no banks yet.
    std::int32_t position = mUserBanks.getCount() > 0 ? 1 : 0;
    if (mBankList) {
        const std::int32_t userBank = getShownUserBank();
        position = userBank < 0 ? 0 : std::min(userBank + 1, mUserBanks.getCount());
    }
    CAudioPresetBank loaded;
    CErrorChain* error = loaded.loadFile(path);
    if (!error)
        error = loaded.checkEntries(&CDynamicPalette::getSchemeItemForm());
    if (error) {
        logAndDiscardError(error);
        return runFailureCommand("error-bank-load");
    }
    const CFlexString& compatibleId = getAttrString("preset-id-compat");
    // A single preset that is not accepted refuses the whole bank.
    for (int index = 0; index < loaded.getPresetCount(); ++index)
        if (!CPresetBankList::acceptPreset(*loaded.getPreset(index), mRegistryId, compatibleId))
            return runFailureCommand("error-bank-load");
    mUserBanks.insertBank(position)->assign(loaded);
    storeSharedBanks();
    // Rows 0 and 1 of the bank list stand before the user banks, so user bank 1 is found in row 3.
    if (mBankList)
        selectAndReveal(mBankList, position + 2);
    return nullptr;
}

CErrorChain* CPresetManager::onPerformPresetLoad(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    if (path.isEmpty())
        return nullptr;
    CAudioPreset loaded;
    CErrorChain* error = loaded.loadFile(path);
    if (!error)
        error = loaded.checkEntries(&CDynamicPalette::getSchemeItemForm());
    if (error) {
        logAndDiscardError(error);
        return runFailureCommand("error-preset-load");
    }
    if (!CPresetBankList::acceptPreset(loaded, mRegistryId, getAttrString("preset-id-compat")))
        return runFailureCommand("error-preset-load");
    const std::int32_t selected = getSelectedPreset();
    const std::int32_t row = getBankRow();
    // A preset loaded while row 0 is selected is not stored: it goes straight to the listening
    // client, and a client that refuses it leads to the failure command. Without a client nothing
    // happens.
    if (mBankList && row == 0) {
        CParamInterfaceClient* client = getListeningClient();
        if (client && !client->activatePreset(mRegistryListenerId, loaded, -1))
            return runFailureCommand("error-preset-type");
        return nullptr;
    }
    // Row 1 has no user bank to add to, so the load ends there without a message. Without a bank
    // list the row is not looked at.
    CAudioPresetBank* bank = mBankList && row == 1 ? nullptr : mUserBanks.getBank(getShownUserBank());
    if (!bank || selected >= bank->getPresetCount())
        return nullptr;
    // A new row after the selected one: a scheme of the same name kept in the bank (edited since
    // the file was saved, say) stays as it is, and the live colours stay until the user applies one.
    const std::int32_t position = selected + 1;
    CAudioPresetBank grown;
    grown.setName(bank->getName());
    // Runs one step past the last preset so that a position equal to the count gets its turn: with
    // 3 presets and row 2 selected, position 3 is filled after the old ones. A selection of -1
    // gives position 0, in front of them.
    for (int index = 0; index <= bank->getPresetCount(); ++index) {
        if (index == position)
            grown.appendPreset()->assign(loaded);
        if (index < bank->getPresetCount())
            grown.appendPreset()->assign(*bank->getPreset(index));
    }
    bank->assign(grown);
    storeSharedBanks();
    selectAndReveal(mPresetList, position);
    return nullptr;
}

CErrorChain* CPresetManager::onPerformBankSave(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    if (path.isEmpty())
        return nullptr;
    const std::int32_t row = getBankRow();
    // The banks of rows 0 and 1 are not among mUserBanks, so the client is asked for them; the
    // request carries the path along. The row == 1 flag tells the two apart.
    if (mBankList && row < 2) {
        if (CParamInterfaceClient* client = getListeningClient()) {
            CPresetRequest request;
            request.isSaveBankToFile = true;
            request.filePath = path;
            client->requestBank(mRegistryListenerId, makeRequest(request), row == 1);
        }
        return nullptr;
    }
    if (const CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank()))
        if (CErrorChain* error = writeFile(path, nullptr, bank))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onPerformPresetSave(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    const std::int32_t selected = getSelectedPreset();
    if (path.isEmpty() || selected == -1)
        return nullptr;
    const std::int32_t row = getBankRow();
    if (mBankList && row < 2) {
        if (CParamInterfaceClient* client = getListeningClient()) {
            CPresetRequest request;
            request.isSavePresetToFile = true;
            request.filePath = path;
            client->requestPreset(mRegistryListenerId, makeRequest(request), row == 1, selected, -1);
        }
        return nullptr;
    }
    const CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank());
    if (const CAudioPreset* preset = bank ? bank->getPreset(selected) : nullptr)
        if (CErrorChain* error = writeFile(path, preset, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// A failed write keeps the old file; the user hears of it through the failure command, the debug
// log gets the reason.
CErrorChain* CPresetManager::writeFile(const CFlexString& path, const CAudioPreset* preset, const CAudioPresetBank* bank)
{
    // A given preset decides the kind of file; without one the bank must not be null. The same
    // test picks the failure command below.
    CErrorChain* error = preset ? writePresetFile(path, *preset) : writeBankFile(path, *bank);
    if (!error)
        return nullptr;
    logAndDiscardError(error);
    return runFailureCommand(preset ? "error-preset-save" : "error-bank-save");
}

} // namespace qlx
