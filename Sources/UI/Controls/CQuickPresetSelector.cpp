/*
 * Offers presets from two stored bank items, activates the chosen one through a parameter
 * interface client and exchanges single presets with files. Store writes come back as an event
 * that reloads the banks and the name lists derived from them. List rows and stepping both reduce
 * a choice to a list name and an index, which the popup handler turns into a preset. Saving takes
 * two stages: a request is filed under a number, and the file is written when the preset arrives
 * with that number. The registry listener id, -1 while unregistered, gates activation, loading and
 * saving.
 */
#include "UI/Controls/CQuickPresetSelector.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Dialogs/CFileDialog.h"
#include "UI/Dialogs/CFileDialogRequest.h"

namespace qlx {

namespace {

// These names travel in the parameter maps that getItemParams and selectNextItem fill.
// onPopupResult compares only with the user name and takes any other text as the main list.
constexpr const char* kMainList = "preset-list";
constexpr const char* kUserList = "preset-list-user";

// Names are added in the order of the bank's presets, so a position here is also the preset's
// index in bank 0. Adding, dropping or sorting names in this loop would make a click activate a
// different preset. Without a bank the list ends up empty.
void rebuildNames(const CPresetBankList& banks, COwnedArray<CFlexString>& names)
{
    names.clear();
    if (const CAudioPresetBank* bank = banks.getBank(0))
        for (const CAudioPreset* preset : bank->getPresets())
            names.addNew(CPresetBankList::getDisplayName(preset->getName()));
}

} // namespace

void CQuickPresetSelectorListListener::onUpdate(const CUpdateInfo*)
{
    getOwner()->postEvent(CFlexString(), "shared-banks-update");
}

CQuickPresetSelector::CQuickPresetSelector() : mMainListener(this), mUserListener(this) {}

CQuickPresetSelector::~CQuickPresetSelector()
{
    // Detaching here as well as in release covers a selector destroyed without being released.
    mMainListener.attach(nullptr, nullptr);
    mUserListener.attach(nullptr, nullptr);
}

void CQuickPresetSelector::registerHandlers(CClassEventTable& table)
{
    CButton::registerHandlers(table);
    // Both attributes share a handler because the title depends on the two together.
    table.addAttr<&CQuickPresetSelector::attrForcedTitle>("forced-title");
    table.addAttr<&CQuickPresetSelector::attrForcedTitle>("forced-title-filter");
    table.addEvent<&CQuickPresetSelector::onLoadPreset>("load-preset");
    table.addEvent<&CQuickPresetSelector::onPerformLoadPreset>("perform-load-preset");
    table.addEvent<&CQuickPresetSelector::onPerformSavePreset>("perform-save-preset");
    table.addEvent<&CQuickPresetSelector::onSavePreset>("save-preset");
    table.addEvent<&CQuickPresetSelector::onSharedBanksUpdate>("shared-banks-update");
}

CErrorChain* CQuickPresetSelector::init()
{
    if (CErrorChain* error = CButton::init())
        return QLX_PASS_OBJ(error, getFullName());
    mInterfaceClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    mInterfaceClient.setRequired(true);
    mAllowAbsent = true;
    mTitleSlotId = declareUIParam(".ui-param-title", true);
    // Has to be read before initChilds, where getStore uses it to choose the store for the
    // listeners and the first load.
    mIsGlobalData = getAttrBool("is-global-data");
    // openFileDialog passes these "on-" names as the dialog's result events, so the spellings in
    // both places must agree.
    listenObject(getFullName(), "on-load-preset", "perform-load-preset");
    listenObject(getFullName(), "on-save-preset", "perform-save-preset");
    return nullptr;
}

CErrorChain* CQuickPresetSelector::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Without a registry name or a resolvable client the listener id stays -1. The button still
    // lists its presets, but choosing, loading or saving one has no effect on the parameters.
    const CFlexString& registryName = getAttrString("param-registry");
    if (!registryName.isEmpty())
        if (CParamInterfaceClient* client = mInterfaceClient.resolve())
            client->listenRegistry(registryName, *this, mRegistryListenerId);
    if (const CFlexString& mainItem = getAttrString("store-name"); !mainItem.isEmpty())
        mMainListener.attachToItem(&getStore(), mainItem);
    if (const CFlexString& userItem = getAttrString("store-name-user"); !userItem.isEmpty())
        mUserListener.attachToItem(&getStore(), userItem);
    // Errors are logged instead of returned, so a damaged bank item does not keep the button from
    // being created, and a failure of the main list does not stop the user list.
    logAndDiscardError(loadPresetList(false, true));
    logAndDiscardError(loadPresetList(true, true));
    return nullptr;
}

void CQuickPresetSelector::release()
{
    mMainListener.attach(nullptr, nullptr);
    mUserListener.attach(nullptr, nullptr);
    // The id is tested before the client is resolved and reset afterwards, so a second release
    // does not unregister twice.
    if (CParamInterfaceClient* client = mRegistryListenerId == -1 ? nullptr : mInterfaceClient.resolve())
        client->unlistenRegistry(mRegistryListenerId);
    mRegistryListenerId = -1;
    CButton::release();
}

CAppData& CQuickPresetSelector::getStore() const
{
    return mIsGlobalData ? static_cast<CAppData&>(CAppDataGlobal::instance()) : CAppDataLocal::instance();
}

// --- The lists ---

CErrorChain* CQuickPresetSelector::loadPresetList(bool isUserList, bool reload)
{
    const CFlexString& itemName = getAttrString(isUserList ? "store-name-user" : "store-name");
    if (itemName.isEmpty())
        return nullptr;
    CPresetBankList& banks = isUserList ? mUserBanks : mMainBanks;
    // A failed load returns before the names are rebuilt, so the names keep matching the banks
    // they were made from.
    if (CErrorChain* error = banks.load(getStore(), itemName, reload))
        return QLX_PASS_OBJ(error, getFullName());
    rebuildNames(banks, isUserList ? mUserNames : mMainNames);
    // Sent after the rebuild, so a receiver that asks for the titles in response gets the new
    // ones.
    if (CErrorChain* error = sendEvent("dynamic-list-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The event does not say which of the two items was written, so both lists are loaded again. Each
// error is logged on its own, which lets the second list update when the first fails.
CErrorChain* CQuickPresetSelector::onSharedBanksUpdate()
{
    logAndDiscardError(loadPresetList(false, false));
    logAndDiscardError(loadPresetList(true, false));
    return nullptr;
}

void CQuickPresetSelector::getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles)
{
    if (listKey != 0)
        return;
    for (const CFlexString* name : mMainNames)
        titles.addCopy(*name);
    // The separator takes up a row of its own and exists only when user names follow it;
    // getItemParams counts on that row.
    if (mUserNames.isEmpty())
        return;
    titles.addNew(kListSeparatorTitle);
    for (const CFlexString* name : mUserNames)
        titles.addCopy(*name);
}

CErrorChain* CQuickPresetSelector::getItemParams(std::int32_t listKey, std::int32_t itemIndex, CAttrMap& params)
{
    params.clear();
    if (listKey != 0 || itemIndex < 0)
        return nullptr;
    // With three main and two user names, rows 0 to 2 are main, row 3 is the separator and rows 4
    // and 5 are user presets. Row 5 therefore gives user index 5 - 3 - 1 = 1.
    const std::int32_t mainCount = mMainNames.count();
    const bool isMain = itemIndex < mainCount;
    params.valueFor("selected-list").setText(isMain ? kMainList : kUserList);
    params.valueFor("selected-index").setText(formatInt(isMain ? itemIndex : itemIndex - mainCount - 1));
    return nullptr;
}

// --- Activating ---

CErrorChain* CQuickPresetSelector::onPopupResult(CAttrMap& parameters)
{
    if (CErrorChain* error = CView::onPopupResult(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    CUIParam* title = getTitleParam();
    if (!title)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CQuickPresetSelector_onPopupResult_NoParam No 'title' parameter.");
    CParamInterfaceClient* client = mRegistryListenerId == -1 ? nullptr : mInterfaceClient.resolve();
    if (!client)
        return nullptr;
    const bool isUser = parameters.valueFor("selected-list").getText() == kUserList;
    const CAudioPresetBank* bank = (isUser ? mUserBanks : mMainBanks).getBank(0);
    if (!bank)
        return nullptr;
    // An index that is not a number, or one for which the bank returns no preset, ends the call
    // without an error.
    bool isNumber = false;
    const std::int32_t index = CPresetBankList::parseIndex(parameters.valueFor("selected-index").getText(), isNumber);
    const CAudioPreset* preset = isNumber ? bank->getPreset(index) : nullptr;
    if (!preset)
        return nullptr;
    // The group passed on is -1 when the title is active and its bridge is described as
    // single-group; otherwise it is the title parameter's own group.
    const CParamBridge* bridge = title->getBridge();
    const bool isAllGroups = bridge && title->isActive() && bridge->getDescription() &&
        bridge->getDescription()->isSingleGroup;
    client->activatePreset(mRegistryListenerId, *preset, isAllGroups ? -1 : title->getGroup());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::selectNextItem(int32_t step, bool combineChanges)
{
    // This joined list has no separator, unlike the rows of the drop-down list. With three main
    // and two user names, position 4 is user index 4 - 3 = 1, the preset that getItemParams finds
    // at row 5.
    COwnedArray<CFlexString> combined = mMainNames;
    for (const CFlexString* name : mUserNames)
        combined.addCopy(*name);
    CUIParam* title = getTitleParam();
    if (!title)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CQuickPresetSelector_selectNextItem_NoParam No 'title' parameter.");
    CFlexString current;
    title->getValueText(0, current);
    const std::int32_t count = combined.count();
    std::int32_t base = 0;
    // The remembered position is preferred while its name still equals the current value, because
    // names can repeat. With A, B, B, C, a search alone would find the first B each time and never
    // reach C; remembering position 2 lets the next step go to 3.
    if (mStepPosition >= 0 && mStepPosition < count && *combined[mStepPosition] == current) {
        base = mStepPosition;
    } else {
        for (std::int32_t index = 0; index < count; ++index)
            if (*combined[index] == current) {
                base = index;
                break;
            }
    }
    std::int32_t position = base + step;
    // Overshooting either end lands on the opposite end, whatever the step size: with five names,
    // 4 + 3 = 7 becomes 0, not 2.
    if (position < 0)
        position = count - 1;
    if (position >= count)
        position = 0;
    mStepPosition = position;
    const std::int32_t mainCount = mMainNames.count();
    CAttrMap parameters;
    parameters.valueFor("index").setInt(position);
    parameters.valueFor("combine-changes").setInt(combineChanges ? 1 : 0);
    parameters.valueFor("selected-list").setText(position < mainCount ? kMainList : kUserList);
    parameters.valueFor("selected-index").setText(formatInt(position < mainCount ? position : position - mainCount));
    // Running the event a list choice would raise keeps activation in one place, onPopupResult.
    if (CErrorChain* error = runEvent("popup-result", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// --- The title ---

CErrorChain* CQuickPresetSelector::attrForcedTitle(CAttrValue&)
{
    if (CErrorChain* error = updateTitle())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::onUIParamUpdate(const CUIParamUpdateInfo& info)
{
    if (CErrorChain* error = CButton::onUIParamUpdate(info))
        return QLX_PASS_OBJ(error, getFullName());
    // Other slots' updates cannot change the title and are left to the base class.
    if (info.slotId == mTitleSlotId)
        if (CErrorChain* error = updateTitle())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::updateTitle()
{
    const CFlexString& forced = getAttrString("forced-title");
    CFlexString title = forced;
    if (CUIParam* param = getTitleParam()) {
        CFlexString current;
        param->getValueText(0, current);
        // The forced title replaces the current name only while that name matches the filter mask.
        // Without a title parameter this block is skipped and the forced title stands, even when
        // empty.
        if (forced.isEmpty() || !current.matchesMask(getAttrString("forced-title-filter")))
            title = current;
    }
    // The preset's name is the user's text: never expanded.
    if (CErrorChain* error = setAttrLiteral("title", title, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// --- Preset files ---

CFlexString CQuickPresetSelector::filePathOf(CAttrMap& parameters)
{
    // The two parts are joined as they are, so "path" must already end with its separator. An
    // empty file name yields an empty path, which both callers take as nothing to do.
    const CFlexString& fileName = parameters.valueFor("filename").getText();
    if (fileName.isEmpty())
        return CFlexString();
    CFlexString path = parameters.valueFor("path").getText();
    path.append(fileName);
    return path;
}

CErrorChain* CQuickPresetSelector::openFileDialog(bool isSave)
{
    CFileDialogRequest request;
    request.mode = isSave ? CFileDialogRequest::kModeSave : CFileDialogRequest::kModeOpen;
    request.filters.findOrInsert(getAttrString("preset-file-ext"))->value = getAttrString("preset-file-descr");
    request.resultEvent = isSave ? "on-save-preset" : "on-load-preset";
    request.appDataKey = getAttrString("preset-file-defpath");
    // Only saving suggests a file name, taken from the current preset's name.
    if (CUIParam* title = isSave ? getTitleParam() : nullptr)
        title->getValueText(0, request.fileName);
    if (CErrorChain* error = CFileDialog::createDialog(this, request))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::onLoadPreset()
{
    if (CErrorChain* error = openFileDialog(false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::onSavePreset()
{
    if (CErrorChain* error = openFileDialog(true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Failures reach the user through two commands: "error-preset-load" when the file cannot be read
// or its entries fail the check, and "error-preset-type" when the client does not accept the
// preset.
CErrorChain* CQuickPresetSelector::onPerformLoadPreset(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    if (path.isEmpty())
        return nullptr;
    CAudioPreset preset;
    CErrorChain* error = preset.loadFile(path);
    if (!error)
        error = preset.checkEntries(&CDynamicPalette::getSchemeItemForm());
    if (error) {
        // The user is told; the log keeps the reason.
        logAndDiscardError(error);
        if (CErrorChain* commandError = runCommand("error-preset-load", nullptr))
            return QLX_PASS_OBJ(commandError, getFullName());
        return nullptr;
    }
    CParamInterfaceClient* client = mRegistryListenerId == -1 ? nullptr : mInterfaceClient.resolve();
    // A missing client ends quietly, as does a successful activation; only a refusal goes on to
    // the message below. The group is -1 here, whatever group the title belongs to.
    if (!client || client->activatePreset(mRegistryListenerId, preset, -1))
        return nullptr;
    const CFlexString& fullName = getFullName();
    if (fullName.isEmpty())
        writeDebugLog("Error loading preset");
    else
        writeDebugLog(("Error loading preset // " + narrowForDebugLog(fullName)).c_str());
    // The user is told too, not only the log.
    if (CErrorChain* error = runCommand("error-preset-type", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CQuickPresetSelector::onPerformSavePreset(CAttrMap& parameters)
{
    const CFlexString path = filePathOf(parameters);
    if (path.isEmpty())
        return nullptr;
    CParamInterfaceClient* client = mRegistryListenerId == -1 ? nullptr : mInterfaceClient.resolve();
    if (!client)
        return nullptr;
    // Each save gets a fresh number, so several can wait at once without mixing up their paths.
    const std::int32_t requestId = mNextRequestId++;
    SSaveRequest& request = mRequests.findOrInsert(requestId)->value;
    request.filePath = path;
    request.isSaveToFile = true;
    // The request is recorded before this call, so receivePreset finds it even if the answer
    // arrives while the call is still running.
    client->requestPreset(mRegistryListenerId, requestId, false, -1, -1);
    return nullptr;
}

CErrorChain* CQuickPresetSelector::receivePreset(std::int32_t requestId, CAudioPreset& preset)
{
    // An unknown number is ignored. Since the entry is erased on the first answer, a repeated
    // answer writes no second file.
    auto* node = mRequests.find(requestId);
    if (!node)
        return nullptr;
    // Copied because erasing the node ends the life of the value stored in it.
    const SSaveRequest request = node->value;
    mRequests.erase(node);
    if (!request.isSaveToFile)
        return nullptr;
    if (CErrorChain* error = writePresetFile(request.filePath, preset))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
