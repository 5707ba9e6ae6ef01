// The preset manager's object, lists, buttons, bank and preset editing and its conversation with
// the registry; its file dialogs and files are in CPresetManagerFiles.cpp.
#include "UI/Presets/CPresetManager.h"

#include "Audio/CAudioParamRegistry.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Text/NumberText.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextView.h"

#include <algorithm>

namespace qlx {

namespace {

// Rows 0 and 1 of the bank list carry these two names in this order. updateLists adds them ahead
// of the user banks, and the other methods recognise the registry's banks by row number, not by
// name.
constexpr const char* kSessionBankName = "Session Bank";
constexpr const char* kFactoryBankName = "Factory ROM";
constexpr const char* kSelectionItem = "preset-manager-selection";
constexpr const char* kDefaultPresetItem = "default-preset";
// Goes in front of a preset's displayed text only; the preset in the bank keeps its own name.
constexpr const char* kUnavailablePrefix = "[N/A](n/a) ";
constexpr std::int32_t kChunkByteCount = 2048;
// Each entry holds the attribute that names a button group and the child's name within it. The
// order must match the Button enum and the disabled table in updateButtons, since all three share
// one index.
constexpr const char* kButtonPaths[CPresetManager::buttonCount][2] = {
    {"bank-buttons-path", "add"},        {"bank-buttons-path", "delete"},     {"bank-buttons-path", "load"},
    {"bank-buttons-path", "save"},       {"preset-buttons-path", "add"},      {"preset-buttons-path", "delete"},
    {"preset-buttons-path", "replace"},  {"preset-buttons-path", "load"},     {"preset-buttons-path", "save"},
    {"preset-buttons-path", "activate"}, {"preset-buttons-path", "set-default"}};

// The leading dot makes the attribute's value a path relative to the manager when it is handed to
// findObject.
CFlexString belowPath(const CFlexString& value)
{
    CFlexString path(".");
    path.append(value);
    return path;
}

// Finds the value list that feeds a text view, through the view's "text-source" attribute. Gives
// null for a null list or for an object of another type; updateLists then takes the manager as
// having no bank list, or leaves at once if it is the preset list's source that is missing.
CValueList* findTextSource(CTextView* list)
{
    return list ? dynamic_cast<CValueList*>(list->findObject(list->getAttrString("text-source"))) : nullptr;
}

// Reduces the registry's preset names to their display part and keeps their order, so a row of the
// list is still the registry's index for that preset.
void copyDisplayNames(const COwnedArray<CFlexString>& names, COwnedArray<CFlexString>& shown)
{
    for (const CFlexString* name : names)
        shown.addNew(CPresetBankList::getDisplayName(*name));
}

} // namespace

void CPresetManagerListListener::onUpdate(const CUpdateInfo*)
{
    // The banks are reloaded later, in onSharedBanksUpdate, rather than inside the store's
    // notification. The update info isn't needed because the whole item is read again.
    getOwner()->postEvent(CFlexString(), "shared-banks-update");
}

CPresetManager::CPresetManager() : mSharedBanksListener(this) {}

CPresetManager::~CPresetManager()
{
    // Detaches once more for a manager that is destroyed without release having run, so the store
    // keeps no listener that points to a dead object.
    mSharedBanksListener.attach(nullptr, nullptr);
}

// Binds event names to methods. The names must match those passed to listenObject in init and
// initChilds and the one posted by the shared banks listener; a name that differs would leave its
// handler uncalled.
void CPresetManager::registerHandlers(CClassEventTable& table)
{
    CFrame::registerHandlers(table);
    table.addEvent<&CPresetManager::onBankAdd>("bank-add");
    table.addEvent<&CPresetManager::onBankCanRename>("bank-can-rename");
    table.addEvent<&CPresetManager::onBankDelete>("bank-delete");
    table.addEvent<&CPresetManager::onBankLoad>("bank-load");
    table.addEvent<&CPresetManager::onBankRename>("bank-rename");
    table.addEvent<&CPresetManager::onBankSave>("bank-save");
    table.addEvent<&CPresetManager::onBankSort>("bank-sort");
    table.addEvent<&CPresetManager::onPerformBankLoad>("perform-bank-load");
    table.addEvent<&CPresetManager::onPerformBankSave>("perform-bank-save");
    table.addEvent<&CPresetManager::onPerformPresetLoad>("perform-preset-load");
    table.addEvent<&CPresetManager::onPerformPresetSave>("perform-preset-save");
    table.addEvent<&CPresetManager::onPresetActivate>("preset-activate");
    table.addEvent<&CPresetManager::onPresetAdd>("preset-add");
    table.addEvent<&CPresetManager::onPresetCanRename>("preset-can-rename");
    table.addEvent<&CPresetManager::onPresetDelete>("preset-delete");
    table.addEvent<&CPresetManager::onPresetLoad>("preset-load");
    table.addEvent<&CPresetManager::onPresetRename>("preset-rename");
    table.addEvent<&CPresetManager::onPresetReplace>("preset-replace");
    table.addEvent<&CPresetManager::onPresetSave>("preset-save");
    table.addEvent<&CPresetManager::onPresetSetDefault>("preset-set-default");
    table.addEvent<&CPresetManager::onPresetUpdate>("preset-update");
    table.addEvent<&CPresetManager::onSharedBanksUpdate>("shared-banks-update");
}

// --- Life cycle ---

CErrorChain* CPresetManager::init()
{
    if (CErrorChain* error = CWinDrag::init())
        return QLX_PASS_OBJ(error, getFullName());
    // These attributes are read once, here, so a later change to them has no effect. The lists
    // built in initChilds already depend on the routing flags.
    mIsCheckRoutingCompatibility = getAttrBool("is-check-routing-compatibility");
    mIsMidSide = getAttrBool("is-mid-side");
    mIsSidechain = getAttrBool("is-sidechain");
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    mInterfaceClient.setRequired(true);
    // The selector is optional, but once named it must exist: the lookup serves only to make init
    // fail early. Without the attribute the target stays unset and getGroupIndex has no selector
    // to ask.
    if (!getAttrString("group-selector").isEmpty()) {
        CParamGroupSelector* selector = nullptr;
        if (CErrorChain* error = findObjectByAttr(selector, "group-selector", true))
            return QLX_PASS_OBJ(error, getFullName());
        mGroupSelector.init(*this, CFlexString(), CFlexString(), nullptr, "group-selector");
    }
    // Has to be known before initChilds, where getStore picks the store to listen to and to load
    // the banks from.
    mIsGlobalData = getAttrBool("is-global-data");
    const CFlexString& self = getFullName();
    // The manager listens to its own events here: the four file events arrive on it and are passed
    // to the matching perform handlers.
    listenObject(self, "on-bank-load", "perform-bank-load");
    listenObject(self, "on-bank-save", "perform-bank-save");
    listenObject(self, "on-preset-load", "perform-preset-load");
    listenObject(self, "on-preset-save", "perform-preset-save");
    return nullptr;
}

// Connects the manager in a fixed order: views first, then the registry and the shared item, then
// the banks, the lists and last the saved selection, which can only be checked against lists that
// are already filled.
CErrorChain* CPresetManager::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // An empty attribute, a missing view and a view that isn't a text view all give null, so the
    // caller needs a single test.
    const auto findList = [this](const char* attribute) -> CTextView* {
        const CFlexString& value = getAttrString(attribute);
        return value.isEmpty() ? nullptr : dynamic_cast<CTextView*>(findObject(belowPath(value)));
    };
    mBankList = findList("bank-list-path");
    mPresetList = findList("preset-list-path");
    // Only the preset list is mandatory. Many methods use mPresetList without a test and rely on
    // this failure, while mBankList may be null and is tested where it is used.
    if (!mPresetList)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CPresetManager_initChilds_NoPresetList No preset list view found.");
    const CFlexString& presetList = mPresetList->getFullName();
    // A new selection in either list runs the same rebuild: a change of bank refills the presets,
    // and a change of preset refreshes the button states.
    listenObject(presetList, "selected-paragraph-changed", "preset-update");
    listenObject(presetList, "paragraph-dbl-clicked", "preset-activate");
    listenObject(presetList, "paragraph-text-changed", "preset-rename");
    if (mBankList) {
        listenObject(mBankList->getFullName(), "selected-paragraph-changed", "preset-update");
        listenObject(mBankList->getFullName(), "paragraph-text-changed", "bank-rename");
    }
    // With "bank-buttons-path" set to "tools", button 0 is looked up as ".tools.add". A button
    // whose group has no path or whose view is missing stays null, and updateButtons skips it.
    for (int button = 0; button < buttonCount; ++button) {
        const CFlexString& parent = getAttrString(kButtonPaths[button][0]);
        CFlexString path = belowPath(parent);
        path.appendChars(".");
        path.appendChars(kButtonPaths[button][1]);
        mButtons[button] = parent.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(path));
    }
    const CFlexString& registryName = getAttrString("param-registry");
    // The listener id is handed over to be filled in by the client. While it is -1 the manager
    // counts as not listening and the registry's two banks are shown empty.
    if (!registryName.isEmpty())
        if (CParamInterfaceClient* client = mInterfaceClient.resolve())
            client->listenRegistry(registryName, *this, mRegistryListenerId);
    const CFlexString& storeName = getAttrString("store-name");
    if (!storeName.isEmpty())
        mSharedBanksListener.attachToItem(&getStore(), storeName);
    // Banks that can't be read are only logged, so a damaged item doesn't keep the panel from
    // opening.
    logAndDiscardError(loadSharedBanks(true));
    // Needed even after loadSharedBanks, which leaves without touching the lists when there is no
    // store name or when the load fails.
    if (CErrorChain* error = updateLists())
        return QLX_PASS_OBJ(error, getFullName());
    if (mBankList)
        if (CErrorChain* error = restoreSelection())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The selection is saved first, while both list views are still there to be read. The registry
// listener is removed before its id is reset, because getListeningClient returns null once the id
// is -1.
void CPresetManager::release()
{
    if (mBankList && mPresetList)
        saveSelection();
    mSharedBanksListener.attach(nullptr, nullptr);
    if (CParamInterfaceClient* client = getListeningClient())
        client->unlistenRegistry(mRegistryListenerId);
    mRegistryListenerId = -1;
    CWinDrag::release();
}

CAppData& CPresetManager::getStore() const
{
    // The two stores are different classes, so one arm is cast to the common base to give the
    // conditional a single type. Only the user banks follow this choice; the selection and the
    // default preset go to the local store.
    return mIsGlobalData ? static_cast<CAppData&>(CAppDataGlobal::instance()) : CAppDataLocal::instance();
}

// Gives null when the manager isn't listening as well as when the client can't be resolved.
// Callers take null as nothing to do, so they needn't check the listener id themselves.
CParamInterfaceClient* CPresetManager::getListeningClient()
{
    return mRegistryListenerId == -1 ? nullptr : mInterfaceClient.resolve();
}

// --- Selection helpers ---

std::int32_t CPresetManager::getBankRow() const
{
    // No selected row counts as "Session Bank".
    return mBankList ? std::max(mBankList->getWrapper()->mSelectedParagraph, 0) : 0;
}

std::int32_t CPresetManager::getShownUserBank() const
{
    if (!mBankList)
        return 0;
    const std::int32_t row = getBankRow();
    return row >= 2 ? row - 2 : -1;
}

std::int32_t CPresetManager::getSelectedPreset() const
{
    // A list without items is tested apart from its paragraph count, so a paragraph shown in place
    // of items isn't taken for a preset.
    if (!mPresetList || mPresetList->isNoItems() || mPresetList->getWrapper()->getParagraphCount() == 0)
        return -1;
    const std::int32_t row = mPresetList->getWrapper()->mSelectedParagraph;
    return row < -1 ? -1 : row;
}

// Prefers the title held by the value list and falls back on the paragraph's own text when there
// is no such list or it has fewer titles than the view has rows.
CFlexString CPresetManager::getRowText(CTextView* list, std::int32_t row)
{
    if (!list || row < 0 || row >= list->getWrapper()->getParagraphCount() || list->isNoItems())
        return CFlexString();
    const CValueList* source = findTextSource(list);
    if (source && row < source->getTitles().count())
        return *source->getTitles()[row];
    return list->getWrapper()->getParagraph(row).mStoredText;
}

void CPresetManager::selectAndReveal(CTextView* list, std::int32_t row)
{
    list->getWrapper()->selectParagraph(row);
    list->revealSelectedParagraph();
}

// Files what is to be done with a preset or bank the registry has yet to deliver, and returns the
// id that comes back with the answer. Ids count up from 0, since mLastRequestId starts at -1.
std::int32_t CPresetManager::makeRequest(const CPresetRequest& request)
{
    const std::int32_t id = ++mLastRequestId;
    mRequests.findOrInsert(id)->value = request;
    return id;
}

// -1 stands for no group and is what the registry gets when the manager has no selector.
std::int32_t CPresetManager::getGroupIndex()
{
    CParamGroupSelector* selector = mGroupSelector.resolve();
    return selector ? selector->getGroupIndex() : -1;
}

// --- Lists and buttons ---

CErrorChain* CPresetManager::onPresetUpdate()
{
    if (CErrorChain* error = updateLists())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CPresetManager::getUserBankPresetNames(std::int32_t bankIndex, COwnedArray<CFlexString>& names) const
{
    const CAudioPresetBank* bank = mUserBanks.getBank(bankIndex);
    if (!bank)
        return;
    for (const CAudioPreset* preset : bank->getPresets()) {
        const CFlexString displayName = CPresetBankList::getDisplayName(preset->getName());
        // Unsupported presets are marked rather than left out, so that row n of the list remains
        // preset n of the bank. Delete, rename and activate all depend on that match.
        if (mIsCheckRoutingCompatibility && !isPresetRoutingSupported(preset->getEntries(), mIsMidSide, mIsSidechain)) {
            CFlexString* shown = names.addNew(kUnavailablePrefix);
            shown->append(displayName);
        } else {
            names.addNew(displayName);
        }
    }
}

// The central refresh: fills the bank list, picks the names for the selected bank, fills the
// preset list, then applies whatever was waiting for the new rows to exist: the pending selection,
// the button states and a pending name edit. It can be called at any time, as it works only from
// the manager's own state.
CErrorChain* CPresetManager::updateLists()
{
    CValueList* presetSource = findTextSource(mPresetList);
    if (!presetSource)
        return nullptr;
    // Clears the mark of the current program before the rows change; it is set again below only if
    // the list turns out to show "Session Bank".
    mPresetList->getWrapper()->setActiveParagraph(-1);
    COwnedArray<CFlexString> names;
    bool isSessionBank = false;
    if (CValueList* bankSource = findTextSource(mBankList)) {
        COwnedArray<CFlexString> banks;
        banks.addNew(kSessionBankName);
        banks.addNew(kFactoryBankName);
        // User bank n lands in row n + 2, the offset that the rest of the class subtracts again.
        for (int index = 0; index < mUserBanks.getCount(); ++index)
            banks.addCopy(mUserBanks.getBank(index)->getName());
        if (CErrorChain* error = bankSource->setItems(banks))
            return QLX_PASS_OBJ(error, getFullName());
        // The selection is checked against the new rows before getBankRow reads it, since the
        // number of banks may just have changed.
        if (CErrorChain* error = mBankList->checkSelectedParagraph(false))
            return QLX_PASS_OBJ(error, getFullName());
        // The registry's banks are empty while the manager listens to none.
        const std::int32_t row = getBankRow();
        if (row >= 2) {
            getUserBankPresetNames(row - 2, names);
        } else if (isListening() && row == 1) {
            copyDisplayNames(mFactoryNames, names);
        } else if (isListening()) {
            copyDisplayNames(mProgramNames, names);
            isSessionBank = true;
        }
    } else {
        // Without a bank list the manager works on user bank 0 alone.
        getUserBankPresetNames(0, names);
    }
    if (CErrorChain* error = presetSource->setItems(names))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = mPresetList->checkSelectedParagraph(false))
        return QLX_PASS_OBJ(error, getFullName());
    if (isSessionBank)
        mPresetList->getWrapper()->setActiveParagraph(mCurrentProgram);
    // The wanted row is kept while the preset list is empty, for instance until the registry has
    // sent its names. The first filled list uses it up, even if the row lies beyond the end: a
    // pending row 7 in a list of 5 is dropped and nothing is selected for it.
    if (mPendingPresetRow != -1 && mPresetList->getWrapper()->getParagraphCount() > 0 && !mPresetList->isNoItems()) {
        if (mPendingPresetRow < mPresetList->getWrapper()->getParagraphCount())
            selectAndReveal(mPresetList, mPendingPresetRow);
        mPendingPresetRow = -1;
    }
    // Comes after the selection and the active paragraph are set, because the button states are
    // derived from both.
    if (CErrorChain* error = updateButtons())
        return QLX_PASS_OBJ(error, getFullName());
    // The flag is cleared before the editor opens, so an edit that fails isn't tried again at each
    // later refresh.
    if (mIsBankEditPending) {
        mIsBankEditPending = false;
        if (mBankList)
            if (CErrorChain* error = mBankList->editParagraph(getBankRow(), true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    if (mIsPresetEditPending) {
        mIsPresetEditPending = false;
        if (CErrorChain* error = mPresetList->editParagraph(mPresetList->getWrapper()->mSelectedParagraph, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

// Derives the button states from the bank row and the selected preset. Changes to a bank's presets
// need a user bank, while save, activate and set-default need only a selected preset.
CErrorChain* CPresetManager::updateButtons()
{
    const std::int32_t row = getBankRow();
    const bool isUserBank = !mBankList || row >= 2;
    const std::int32_t selected = getSelectedPreset();
    const bool isPresetSelected = selected != -1;
    // The first test matters: the active paragraph is -1 outside "Session Bank", and without it an
    // empty selection, also -1, would count as the current program.
    const bool isCurrentProgram = isPresetSelected && selected == mPresetList->getWrapper()->mActiveParagraph;
    // Listed in the order of the Button enum. The entry with nested conditions is presetLoad:
    // enabled for a user bank, disabled for "Factory ROM", and in "Session Bank" enabled only
    // while the current program is selected.
    const bool disabled[buttonCount] = {
        false, !isUserBank, false, false,
        !isUserBank, !isUserBank || !isPresetSelected, !isUserBank || !isPresetSelected,
        isUserBank ? false : row == 1 ? true : !isCurrentProgram,
        !isPresetSelected, !isPresetSelected, !isPresetSelected};
    for (int button = 0; button < buttonCount; ++button)
        if (mButtons[button])
            if (CErrorChain* error = mButtons[button]->setDisabled(disabled[button]))
                return QLX_PASS_OBJ(error, getFullName());
    // Sorting needs at least two presets in a user bank. The attribute says hidden, hence the
    // reversed text values.
    const bool isSortable = isUserBank && !mPresetList->isNoItems() && mPresetList->getWrapper()->getParagraphCount() >= 2;
    if (CErrorChain* error = setAttrText("is-sort-button-hidden", isSortable ? "false" : "true", true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// --- Bank editing ---

CErrorChain* CPresetManager::onBankAdd(CAttrMap& parameters)
{
    if (!mBankList)
        return nullptr;
    // A plain add goes to the end: with 3 user banks the position is 3, shown in row 5. An insert
    // goes in front of the selected bank: row 4 gives position 2, while rows 0 to 2 all give 0,
    // the first place a user bank can have.
    const bool isInsert = parameters.valueFor("is-insert").getBool();
    const std::int32_t row = getBankRow();
    std::int32_t position = mUserBanks.getCount();
    if (isInsert)
        position = row <= 2 ? 0 : row - 2;
    mUserBanks.insertBank(position)->setName(getAttrString("defbankname"));
    // The name can't be edited until the list has a row for the new bank, so the edit is left to
    // the next updateLists.
    mIsBankEditPending = true;
    storeSharedBanks();
    selectAndReveal(mBankList, position + 2);
    return nullptr;
}

CErrorChain* CPresetManager::onBankCanRename()
{
    // The registry's two banks have fixed names, so the editor opens only from row 2 on.
    if (!mBankList || getBankRow() <= 1)
        return nullptr;
    if (CErrorChain* error = mBankList->editParagraph(getBankRow(), false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onBankRename()
{
    CAudioPresetBank* bank = mBankList ? mUserBanks.getBank(getBankRow() - 2) : nullptr;
    if (!bank || getBankRow() < 2)
        return nullptr;
    // The list already holds the edited text when this event arrives; it is copied back into the
    // bank before the banks are stored.
    bank->setName(mBankList->getWrapper()->getParagraph(getBankRow()).mStoredText);
    storeSharedBanks();
    return nullptr;
}

CErrorChain* CPresetManager::onBankDelete()
{
    if (!mBankList || getBankRow() < 2 || !mUserBanks.getBank(getBankRow() - 2))
        return nullptr;
    mUserBanks.removeBank(getBankRow() - 2);
    storeSharedBanks();
    return nullptr;
}

CErrorChain* CPresetManager::onBankSort()
{
    CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank());
    if (!bank)
        return nullptr;
    // The sorted copy is built apart and then assigned back, so the bank isn't read and
    // overwritten at the same time.
    CAudioPresetBank sorted;
    bank->copySorted(sorted);
    bank->assign(sorted);
    storeSharedBanks();
    return nullptr;
}

// --- Preset editing ---

CErrorChain* CPresetManager::onPresetDelete()
{
    CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank());
    const std::int32_t selected = getSelectedPreset();
    if (!bank || !bank->getPreset(selected))
        return nullptr;
    // Deletes by rebuilding: the other presets are copied in order to a new bank, which then
    // replaces the old one. The new bank starts without a name, so the old name is carried over
    // first.
    CAudioPresetBank kept;
    kept.setName(bank->getName());
    for (int index = 0; index < bank->getPresetCount(); ++index)
        if (index != selected)
            kept.appendPreset()->assign(*bank->getPreset(index));
    bank->assign(kept);
    storeSharedBanks();
    return nullptr;
}

CErrorChain* CPresetManager::onPresetRename(CAttrMap& parameters)
{
    const CAttrValue* indexValue = parameters.findValue("paragraph-index");
    bool isNumber = false;
    // The row comes from the event and not from the selection, which may have moved on by the time
    // the edit ends. A missing, non-numeric or negative index ends the call.
    const std::int32_t index = indexValue ? CPresetBankList::parseIndex(indexValue->getText(), isNumber) : -1;
    if (!isNumber || index < 0)
        return nullptr;
    const CFlexString newName = mPresetList->getWrapper()->getParagraph(index).mStoredText;
    const std::int32_t row = getBankRow();
    if (row == 0) {
        if (CParamInterfaceClient* client = getListeningClient())
            client->renamePreset(mRegistryListenerId, index, newName);
        return nullptr;
    }
    // "Factory ROM" names can't be changed, so row 1 yields no preset and the call ends below.
    CAudioPreset* preset = row == 1 ? nullptr : mUserBanks.getBank(getShownUserBank()) ?
        mUserBanks.getBank(getShownUserBank())->getPreset(index) : nullptr;
    if (!preset)
        return nullptr;
    // Only the display part is replaced. The id in front of the colon is split off and put back,
    // so a rename doesn't change which registry the preset belongs to.
    CFlexString id, displayName;
    splitAtColon(preset->getName(), id, displayName);
    preset->setName(CPresetBankList::makePresetName(id, newName));
    storeSharedBanks();
    return nullptr;
}

CErrorChain* CPresetManager::onPresetCanRename()
{
    if (getBankRow() == 1)
        return nullptr;
    if (CErrorChain* error = mPresetList->editParagraph(mPresetList->getWrapper()->mSelectedParagraph, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onPresetActivate()
{
    CParamInterfaceClient* client = getListeningClient();
    if (!client)
        return nullptr;
    const std::int32_t row = getBankRow();
    const std::int32_t selected = getSelectedPreset();
    // Presets of the registry's own banks are activated by index, since the registry holds their
    // data; a user bank's preset is sent whole, together with the selected group.
    if (mBankList && row == 0) {
        client->setCurrentProgram(mRegistryListenerId, selected);
    } else if (mBankList && row == 1) {
        client->activateFactoryPreset(mRegistryListenerId, selected);
    } else {
        const CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank());
        // A false result means the registry didn't take the preset; the view command then tells
        // the user.
        if (const CAudioPreset* preset = bank ? bank->getPreset(selected) : nullptr)
            if (!client->activatePreset(mRegistryListenerId, *preset, getGroupIndex()))
                return runFailureCommand("error-preset-type");
    }
    return nullptr;
}

// Only asks the registry for its current preset. The bank changes later, in receivePreset, which
// finds this request by its id.
CErrorChain* CPresetManager::onPresetAdd(CAttrMap& parameters)
{
    CPresetRequest request;
    request.isInsert = parameters.valueFor("is-insert").getBool();
    CParamInterfaceClient* client = getListeningClient();
    // Needs a registry that has reported its id, because that id becomes part of the new preset's
    // name, and a user bank to receive the preset.
    if (!client || mRegistryId.isEmpty() || (mBankList && getBankRow() < 2))
        return nullptr;
    // Gives a manager without a bank list a first bank to work on. It is written to the store
    // together with the preset, once the answer arrives.
    if (mUserBanks.getCount() == 0)
        mUserBanks.insertBank(0);
    request.userBank = getShownUserBank();
    if (!mUserBanks.getBank(request.userBank))
        return nullptr;
    request.isAddToBank = true;
    // The request is filed while the arguments are evaluated, before the call itself, so even an
    // answer given during the call finds its entry.
    client->requestPreset(mRegistryListenerId, makeRequest(request), false, -1, getGroupIndex());
    return nullptr;
}

CErrorChain* CPresetManager::onPresetReplace()
{
    CParamInterfaceClient* client = getListeningClient();
    if (!client || mRegistryId.isEmpty() || (mBankList && getBankRow() < 2))
        return nullptr;
    if (mUserBanks.getCount() == 0)
        mUserBanks.insertBank(0);
    CPresetRequest request;
    request.userBank = getShownUserBank();
    if (!mUserBanks.getBank(request.userBank))
        return nullptr;
    request.isAddToBank = true;
    // The choice between replacing and appending is made when the answer arrives: with no preset
    // selected then, receivePreset appends instead.
    request.isReplace = true;
    client->requestPreset(mRegistryListenerId, makeRequest(request), false, -1, getGroupIndex());
    return nullptr;
}

CErrorChain* CPresetManager::onPresetSetDefault()
{
    const std::int32_t selected = getSelectedPreset();
    if (selected == -1)
        return nullptr;
    const std::int32_t row = getBankRow();
    // The registry's presets are known here by name only, so their data has to be requested and is
    // stored in receivePreset. A user bank's preset is at hand and is stored directly.
    if (mBankList && row < 2) {
        if (CParamInterfaceClient* client = getListeningClient()) {
            CPresetRequest request;
            request.isSetDefault = true;
            client->requestPreset(mRegistryListenerId, makeRequest(request), row == 1, selected, -1);
        }
        return nullptr;
    }
    const CAudioPresetBank* bank = mUserBanks.getBank(getShownUserBank());
    if (const CAudioPreset* preset = bank ? bank->getPreset(selected) : nullptr)
        storeDefaultPreset(*preset);
    return nullptr;
}

void CPresetManager::storeDefaultPreset(const CAudioPreset& preset)
{
    CWriteSeqBuffer buffer(kChunkByteCount);
    // If the preset can't be serialised, nothing is written and the earlier default stays in
    // place.
    if (discardError(preset.write(buffer)))
        return;
    CInlineBuf<std::uint8_t> payload;
    buffer.takeData(payload);
    // The registry reads its default preset from the local store only, whatever store keeps the
    // user banks.
    CAppDataLocal::instance().write(kDefaultPresetItem, payload, this, recordIdPreset);
}

// --- Registry answers ---

void CPresetManager::updateRegistry(bool factory, const CFlexString& registryId, const COwnedArray<CFlexString>& presetNames,
                                    std::int32_t currentIndex)
{
    // Each call brings the names of one of the two banks, and the flag tells which. The current
    // index is taken over only with the program names, so a factory update leaves the mark of the
    // current program alone.
    mRegistryId = registryId;
    if (factory) {
        mFactoryNames = presetNames;
    } else {
        mProgramNames = presetNames;
        mCurrentProgram = currentIndex;
    }
    // The listener interface returns nothing, so an error can only be logged.
    logAndDiscardError(updateLists());
}

// Completes a request made through makeRequest: writes the preset to a file, stores it as the
// default or puts it into a user bank, as the request says. An unknown id is ignored.
CErrorChain* CPresetManager::receivePreset(std::int32_t requestId, CAudioPreset& preset)
{
    auto* node = mRequests.find(requestId);
    if (!node)
        return nullptr;
    // Copied because erasing the node ends its life. The erase comes before the work, so a request
    // whose file can't be written doesn't stay in the map.
    const CPresetRequest request = node->value;
    mRequests.erase(node);
    if (request.isSavePresetToFile)
        if (CErrorChain* error = writeFile(request.filePath, &preset, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
    if (request.isSetDefault)
        storeDefaultPreset(preset);
    if (!request.isAddToBank)
        return nullptr;
    // Looked up again by index, since the banks may have changed between the request and its
    // answer.
    CAudioPresetBank* bank = mUserBanks.getBank(request.userBank);
    if (!bank)
        return nullptr;
    const std::int32_t selected = getSelectedPreset();
    const bool isInside = selected >= 0 && selected < bank->getPresetCount();
    bool isReplace = request.isReplace;
    std::int32_t position = bank->getPresetCount();
    CFlexString displayName = CPresetBankList::getDisplayName(preset.getName());
    // An insert rebuilds the bank with an empty slot in front of the selected preset. With presets
    // A, B, C and row 1 selected it becomes A, an empty one, B, C, and position 1 is filled below.
    if (request.isInsert && isInside) {
        position = selected;
        CAudioPresetBank grown;
        grown.setName(bank->getName());
        for (int index = 0; index < bank->getPresetCount(); ++index) {
            if (index == position)
                grown.appendPreset();
            grown.appendPreset()->assign(*bank->getPreset(index));
        }
        bank->assign(grown);
    } else if (isReplace && isInside) {
        position = selected;
        // A replaced preset keeps the name the user gave it; only its contents change.
        displayName = CPresetBankList::getDisplayName(bank->getPreset(position)->getName());
    } else {
        bank->appendPreset();
        // A replace without a valid selection ends up here and is treated as an add from now on,
        // so it gets a default name if needed and opens the name editor.
        isReplace = false;
    }
    if (!isReplace && displayName.isEmpty())
        displayName = getAttrString("defpresetname");
    // Fetched only now, as the insert above replaces the bank's presets and an earlier pointer
    // could be stale.
    CAudioPreset* target = bank->getPreset(position);
    target->assign(preset);
    // The name is rebuilt with this registry's id, whatever name the preset arrived with.
    target->setName(CPresetBankList::makePresetName(mRegistryId, displayName));
    storeSharedBanks();
    // A new preset is scrolled into view and its name opened for editing at the next updateLists.
    // A replaced one is already the selected row, so it is just selected again.
    if (!isReplace) {
        selectAndReveal(mPresetList, position);
        mIsPresetEditPending = true;
    } else {
        mPresetList->getWrapper()->selectParagraph(position);
    }
    return nullptr;
}

CErrorChain* CPresetManager::receiveBank(std::int32_t requestId, CAudioPresetBank& bank)
{
    // Follows the same steps as receivePreset, but saving to a file is the one use a whole bank
    // has here.
    auto* node = mRequests.find(requestId);
    if (!node)
        return nullptr;
    const CPresetRequest request = node->value;
    mRequests.erase(node);
    if (request.isSaveBankToFile)
        if (CErrorChain* error = writeFile(request.filePath, nullptr, &bank))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// --- The shared banks and the selection ---

void CPresetManager::storeSharedBanks()
{
    const CFlexString& storeName = getAttrString("store-name");
    if (!storeName.isEmpty())
        mUserBanks.store(getStore(), storeName, this);
}

CErrorChain* CPresetManager::loadSharedBanks(bool reload)
{
    const CFlexString& storeName = getAttrString("store-name");
    if (storeName.isEmpty())
        return nullptr;
    if (CErrorChain* error = mUserBanks.load(getStore(), storeName, reload))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateLists())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CPresetManager::onSharedBanksUpdate()
{
    // Handled as a log entry, so a damaged item written elsewhere neither fails the event nor
    // replaces the banks in use.
    logAndDiscardError(loadSharedBanks(false));
    return nullptr;
}

void CPresetManager::saveSelection()
{
    // Stored as two numbers with a space between: bank row 3 and preset row 5 give "3 5", the form
    // restoreSelection splits again.
    CFlexString text = formatInt(mBankList->getWrapper()->mSelectedParagraph);
    text.appendChars(" ");
    text.append(formatInt(mPresetList->getWrapper()->mSelectedParagraph));
    CAppDataLocal::instance().writeString(kSelectionItem, text, this);
}

CErrorChain* CPresetManager::restoreSelection()
{
    CFlexString text;
    CAppDataLocal::instance().readString(text, kSelectionItem, CFlexString());
    COwnedArray<CFlexString> parts;
    text.split(' ', parts, true, true);
    // Text that isn't exactly two parts, such as the empty default of a first run, leaves the
    // selection as it is.
    if (parts.count() != 2)
        return nullptr;
    bool isBankNumber = false, isPresetNumber = false;
    std::int32_t bankRow = CPresetBankList::parseIndex(*parts[0], isBankNumber);
    const std::int32_t presetRow = CPresetBankList::parseIndex(*parts[1], isPresetNumber);
    // A part that isn't a number counts as row 0, for the bank here and for the preset below; a
    // row out of range instead ends the restore.
    if (!isBankNumber)
        bankRow = 0;
    // With two user banks the list has 4 rows, so a saved bank row of 4 is refused. This happens
    // when banks were deleted since the selection was saved.
    const std::int32_t rowCount = mBankList->isNoItems() ? 0 : mBankList->getWrapper()->getParagraphCount();
    if (bankRow < 0 || bankRow >= rowCount || (isPresetNumber && presetRow < 0))
        return nullptr;
    selectAndReveal(mBankList, bankRow);
    // The preset row can't be checked yet, because the list still shows the bank selected before.
    // updateLists applies it once the right presets are in, which may be only after the registry
    // has answered.
    mPendingPresetRow = isPresetNumber ? presetRow : 0;
    if (CErrorChain* error = updateLists())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
