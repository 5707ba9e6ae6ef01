// CQuickPresetSelector ("ui:quick-preset-selector"): a button whose title names the current preset
// and whose drop-down list offers the presets of two shared bank items, the main list and, after a
// separator, the user list (the first bank of each), to activate with one click. It steps to the
// next or previous preset with the extra mouse buttons and loads and saves single preset files.
// It edits no banks. Owns its copies of the banks and names and its pending save requests;
// user-interface thread only.
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Controls/CButton.h"
#include "UI/Lists/CDynList.h"
#include "UI/Presets/CPresetBankList.h"

#include <cstdint>

namespace qlx {

class CQuickPresetSelector;

// Turns a write of one of the two items into a posted "shared-banks-update" of its selector.
class CQuickPresetSelectorListListener : public CAppDataListener<CQuickPresetSelector> {
public:
    using CAppDataListener<CQuickPresetSelector>::CAppDataListener;
    void onUpdate(const CUpdateInfo* info) override;
};

class CQuickPresetSelector : public CButton, public CDynList, public CParamInterfaceRegistryListener {
public:
    CQuickPresetSelector();
    ~CQuickPresetSelector() override;

    static void registerHandlers(CClassEventTable& table);
    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void release() override;

    [[nodiscard]] CErrorChain* onPopupResult(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* selectNextItem(int32_t step, bool combineChanges) override;
    [[nodiscard]] CErrorChain* onUIParamUpdate(const CUIParamUpdateInfo& info) override;
    [[nodiscard]] virtual CErrorChain* attrForcedTitle(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onLoadPreset();
    [[nodiscard]] virtual CErrorChain* onPerformLoadPreset(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformSavePreset(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onSavePreset();
    [[nodiscard]] virtual CErrorChain* onSharedBanksUpdate();

    // CDynList: list 0 holds the main names, then the separator and the user names.
    [[nodiscard]] CErrorChain* getItemParams(std::int32_t listKey, std::int32_t itemIndex, CAttrMap& params) override;
    void getItemTitles(std::int32_t listKey, COwnedArray<CFlexString>& titles) override;

    // CParamInterfaceRegistryListener
    void onRegistryListen() override {}
    [[nodiscard]] CErrorChain* receivePreset(std::int32_t requestId, CAudioPreset& preset) override;

    // Reads one list's item ("store-name" or "store-name-user") and rebuilds its names; a missing
    // item keeps the list, a damaged one keeps it and is returned.
    [[nodiscard]] CErrorChain* loadPresetList(bool isUserList, bool reload);
    const COwnedArray<CFlexString>& getMainNames() const { return mMainNames; }
    const COwnedArray<CFlexString>& getUserNames() const { return mUserNames; }
    bool isListening() const { return mRegistryListenerId != -1; }

private:
    struct SSaveRequest {
        CFlexString filePath;
        bool isSaveToFile = false;
    };

    CAppData& getStore() const;
    [[nodiscard]] CErrorChain* updateTitle();
    [[nodiscard]] CErrorChain* openFileDialog(bool isSave);
    CUIParam* getTitleParam() const { return findUIParam(mTitleSlotId); }
    static CFlexString filePathOf(CAttrMap& parameters);

    CTreeMap<std::int32_t, SSaveRequest> mRequests;
    std::int32_t mRegistryListenerId = -1;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
    bool mIsGlobalData = false;
    std::int32_t mNextRequestId = 1;
    COwnedArray<CFlexString> mMainNames;
    COwnedArray<CFlexString> mUserNames;
    CPresetBankList mMainBanks;
    CPresetBankList mUserBanks;
    CQuickPresetSelectorListListener mMainListener;
    CQuickPresetSelectorListListener mUserListener;
    std::int32_t mTitleSlotId = -1;
    std::int32_t mStepPosition = -1;
};

} // namespace qlx
