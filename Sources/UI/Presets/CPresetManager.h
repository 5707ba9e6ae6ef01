// CPresetManager ("ui:preset-manager"): a panel to browse, activate, add, replace, rename, sort and
// delete the presets of one parameter registry and keep them in user banks. Its bank list starts
// with the registry's two banks, "Session Bank" (row 0) and "Factory ROM" (row 1); the rows from 2
// on are the user banks, shared through one application-data item with every manager and quick
// preset selector naming it. Loads and saves preset and bank files through the file dialog. Owns
// its banks, names and pending requests; user-interface thread only.
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/Presets/CPresetBankList.h"

#include <cstdint>

namespace qlx {

class CParamGroupSelector;
class CPresetManager;
class CTextView;
class CValueList;

// Turns a write of the shared item into a posted "shared-banks-update" of its manager.
class CPresetManagerListListener : public CAppDataListener<CPresetManager> {
public:
    using CAppDataListener<CPresetManager>::CAppDataListener;
    void onUpdate(const CUpdateInfo* info) override;
};

class CPresetManager : public CWinDrag, public CParamInterfaceRegistryListener {
public:
    // The eleven optional buttons, in the order of their paths.
    enum Button { bankAdd, bankDelete, bankLoad, bankSave, presetAdd, presetDelete, presetReplace, presetLoad,
                  presetSave, presetActivate, presetSetDefault, buttonCount };

    CPresetManager();
    ~CPresetManager() override;

    static void registerHandlers(CClassEventTable& table);
    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void release() override;

    [[nodiscard]] virtual CErrorChain* onBankAdd(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onBankCanRename();
    [[nodiscard]] virtual CErrorChain* onBankDelete();
    [[nodiscard]] virtual CErrorChain* onBankLoad();
    [[nodiscard]] virtual CErrorChain* onBankRename();
    [[nodiscard]] virtual CErrorChain* onBankSave();
    [[nodiscard]] virtual CErrorChain* onBankSort();
    [[nodiscard]] virtual CErrorChain* onPerformBankLoad(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformBankSave(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformPresetLoad(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPerformPresetSave(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPresetActivate();
    [[nodiscard]] virtual CErrorChain* onPresetAdd(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPresetCanRename();
    [[nodiscard]] virtual CErrorChain* onPresetDelete();
    [[nodiscard]] virtual CErrorChain* onPresetLoad();
    [[nodiscard]] virtual CErrorChain* onPresetRename(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onPresetReplace();
    [[nodiscard]] virtual CErrorChain* onPresetSave();
    [[nodiscard]] virtual CErrorChain* onPresetSetDefault();
    [[nodiscard]] virtual CErrorChain* onPresetUpdate();
    [[nodiscard]] virtual CErrorChain* onSharedBanksUpdate();

    // CParamInterfaceRegistryListener
    void onRegistryListen() override {}
    void updateRegistry(bool factory, const CFlexString& registryId, const COwnedArray<CFlexString>& presetNames,
                        std::int32_t currentIndex) override;
    [[nodiscard]] CErrorChain* receivePreset(std::int32_t requestId, CAudioPreset& preset) override;
    [[nodiscard]] CErrorChain* receiveBank(std::int32_t requestId, CAudioPresetBank& bank) override;

    // Rebuilds both lists and the button states ("preset-update").
    [[nodiscard]] CErrorChain* updateLists();
    // Writes the user banks as the item "store-name" (nothing when it is empty).
    void storeSharedBanks();
    // Replaces the user banks by the item's; a missing item keeps them, a damaged one keeps them
    // and is returned.
    [[nodiscard]] CErrorChain* loadSharedBanks(bool reload);

    const CPresetBankList& getUserBanks() const { return mUserBanks; }
    const CFlexString& getRegistryId() const { return mRegistryId; }
    bool isListening() const { return mRegistryListenerId != -1; }
    CTextView* getBankList() const { return mBankList; }
    CTextView* getPresetList() const { return mPresetList; }

private:
    struct CPresetRequest {
        bool isSavePresetToFile = false;
        bool isSaveBankToFile = false;
        bool isAddToBank = false;
        bool isInsert = false;
        bool isReplace = false;
        bool isSetDefault = false;
        CFlexString filePath;
        std::int32_t userBank = -1;
    };

    CAppData& getStore() const;
    // The selected bank row: 0 without a bank list.
    std::int32_t getBankRow() const;
    // The user bank shown: r - 2 for a bank row r of 2 or more, 0 without a bank list, else -1.
    std::int32_t getShownUserBank() const;
    // The preset list's selected row, -1 when it shows nothing to select.
    std::int32_t getSelectedPreset() const;
    // The text of a list's row (empty outside it).
    static CFlexString getRowText(CTextView* list, std::int32_t row);
    void getUserBankPresetNames(std::int32_t bankIndex, COwnedArray<CFlexString>& names) const;
    [[nodiscard]] CErrorChain* updateButtons();
    // Selects a row of a list and scrolls it into view.
    static void selectAndReveal(CTextView* list, std::int32_t row);
    std::int32_t makeRequest(const CPresetRequest& request);
    std::int32_t getGroupIndex();
    // The dialog of the file kind for the manager's window.
    [[nodiscard]] CErrorChain* openFileDialog(bool isBank, bool isSave, const CFlexString& fileName);
    // Runs the view command of that name; its error is returned.
    [[nodiscard]] CErrorChain* runFailureCommand(const char* commandName);
    [[nodiscard]] CErrorChain* writeFile(const CFlexString& path, const CAudioPreset* preset, const CAudioPresetBank* bank);
    void storeDefaultPreset(const CAudioPreset& preset);
    void saveSelection();
    [[nodiscard]] CErrorChain* restoreSelection();
    CParamInterfaceClient* getListeningClient();
    static CFlexString filePathOf(CAttrMap& parameters);

    CTreeMap<std::int32_t, CPresetRequest> mRequests;
    CTextView* mBankList = nullptr; // not owned: children of the manager
    CView* mButtons[buttonCount] = {};
    std::int32_t mRegistryListenerId = -1;
    std::int32_t mCurrentProgram = -1;
    COwnedArray<CFlexString> mFactoryNames;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
    bool mIsCheckRoutingCompatibility = false;
    bool mIsGlobalData = false;
    bool mIsMidSide = false;
    bool mIsSidechain = false;
    std::int32_t mLastRequestId = -1;
    bool mIsBankEditPending = false;
    bool mIsPresetEditPending = false;
    std::int32_t mPendingPresetRow = -1;
    CTarget<CParamGroupSelector*> mGroupSelector;
    CFlexString mRegistryId;
    CTextView* mPresetList = nullptr;
    CPresetBankList mUserBanks;
    CPresetManagerListListener mSharedBanksListener;
    COwnedArray<CFlexString> mProgramNames;
};

} // namespace qlx
