// "audio:param-registry": gathers the parameters whose full names begin with its hierarchy prefix
// and makes and applies presets for them. A master registry ("is-master") owns a factory bank, the
// program bank "Session Bank", the current program and a history per program; an enumerated one
// ("is-enumerated") owns a store bank whose presets a selector parameter applies; a plain registry
// makes presets from the live state, and an edit of its parameters renames its preset to "User".
#pragma once

#include "Audio/CAudioParam.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioParamUndo.h"
#include "Core/Objects/CObject.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CUpdateNotifier.h"
#include "Platform/CCriticalSection.h"

namespace qlx {

class CAudioParamCollector;
class CAudioParamRegistry;

// Hears every change of the registry's preset-name parameter: an edit of group 0 made by anyone
// but the registry renames the current program after it.
class CAudioParamRegistryNameListener : public COwnedUpdateListener<CAudioParamRegistry> {
public:
    using COwnedUpdateListener<CAudioParamRegistry>::COwnedUpdateListener;
    void onUpdate(const CUpdateInfo* info) override;
};

// Lock order: main lock, then the parameter lock, then the pending lock or one parameter's lock.
class CAudioParamRegistry : public CObject, public CUpdateNotifier {
public:
    CAudioParamRegistry();
    ~CAudioParamRegistry() override;

    // Attributes, banks and (master) the first program with the stored "default-preset"; the
    // store bank of an enumerated registry from its "store-name" item.
    [[nodiscard]] CErrorChain* init() override;
    // Attaches the name listener and enters the registry in its collector.
    [[nodiscard]] CErrorChain* initChilds() override;
    void release() override;

    // Membership: true when the full name lies below the hierarchy prefix (the parameter joins at
    // the next merge).
    bool addParam(const CFlexString& fullName, CAudioParam& param);
    // Once, after every parameter was offered: a master applies its first program.
    void loadInitialState();
    // Once, after the shared storages restored the live state over the initial one: a master makes
    // the program that state belongs to its current one, named after the scheme its values show,
    // and its first program keeps its own name and values.
    void adoptRestoredState();
    // Whether the locked parameter takes part in this registry's presets.
    bool isParamStorable(CAudioParamLock& holder, bool includePersistent) const;

    // A selector parameter (its definition names this registry) changed: apply the store preset
    // its value rounds to, or reset.
    void applyEnumeratedUpdate(const CAudioParamUpdate& update, const CAudioParamEditContext& context);

    // Moves the parameters that joined into the map (under the parameter lock).
    void mergePendingParams();
    // The preset becomes the live state of the group (-1: all groups).
    void storeToPreset(CAudioPreset& preset, std::int32_t group);
    // The live state into the current program, persistent parameters into every program.
    void storeBank();
    // Loads each entry into its parameter (into the group defaults in defaults mode); outside
    // defaults mode parameters without entry are reset. The updates reach the collector in one list.
    [[nodiscard]] CErrorChain* applyPresetEntries(const CAudioPreset::Entries& entries, bool defaultsMode,
                                                  bool includePersistent, const CAudioParamEditContext& context,
                                                  std::int32_t group, std::int32_t element, bool isReplacing);
    void resetParams(const CAudioParamEditContext& context, std::int32_t group, std::int32_t element, bool isReplacing);

    // Programs and preset commands of the parameter interface. Program operations do nothing on a
    // registry that is not a master and for indices out of range; their errors go to the debug log.
    // Factory: the factory presets, index -1; else the programs and the current one (not a master:
    // none, -1).
    void getPresetNames(bool factory, COwnedArray<CFlexString>& names, std::int32_t& currentIndex);
    // The live state is stored into the program being left and the new one applied (persistent
    // parameters keep their values); each program keeps its own undo history.
    void setCurrentProgram(std::int32_t index, const void* sender);
    void renamePreset(std::int32_t index, const CFlexString& displayName, const void* sender);
    void activateFactoryPreset(std::int32_t index);
    // Any registry: reads a preset and applies it as one undo record; a preset of another registry
    // id ("id:name") is refused.
    [[nodiscard]] CErrorChain* activatePreset(CInputStream& stream, bool includePersistent, std::int32_t group);
    // Writes a factory preset, a program (-1: the current one, stored first) or, not a master,
    // the live state of the group.
    [[nodiscard]] CErrorChain* acquirePreset(bool factory, std::int32_t index, std::int32_t group, COutputStream& stream);
    // Master only: the factory bank, or the programs after storeBank.
    [[nodiscard]] CErrorChain* acquireBank(bool factory, COutputStream& stream);
    // The preset's values become the defaults; the live values stay.
    void setDefaultPreset(CInputStream& stream);
    // Every storable parameter back to its defaults, as one undo record "Master reset".
    void activateDefaultPreset();
    // The shadow preset (and history) keeps a second state to compare with; an exchange swaps it
    // with the live state and history.
    void updateShadowPreset();
    void exchangeShadowPreset();
    // The registry id before the first ":" of the preset's name (none: empty) equals this one's.
    bool isCompatiblePreset(const CAudioPreset& preset) const;
    // The name listener's part: the preset-name parameter's group 0 names the current program.
    void followPresetNameParam(const CUpdateInfo& info);

    // State
    const CFlexString& getHierarchyPrefix() const { return mHierarchyPrefix; }
    const CFlexString& getId() const { return mId; }
    bool isMaster() const { return mIsMaster; }
    bool isEnumerated() const { return mIsEnumerated; }
    bool isDefaultPresetLoaded() const { return mIsDefaultPresetLoaded; }
    CAudioParamCollector* getCollector() const { return mCollector; }
    CAudioParamUndo* getUndo() const { return mUndo; }
    CAudioParam* getPresetNameParam() const { return mPresetNameParam; }
    CAudioParam* getGroupNamesParam() const { return mGroupNamesParam; }
    const CAudioPresetBank* getFactoryBank() const { return mFactoryBank; }
    CAudioPresetBank* getProgramBank() const { return mProgramBank; }
    const CAudioPresetBank* getStoreBank() const { return mStoreBank; }
    std::int32_t getCurrentProgram() const { return mCurrentProgram; }
    int getProgramHistoryCount() const { return mProgramHistories.count(); }
    const COwnedArray<CAudioParamRemap>& getRemapping() const { return mRemapping; }
    // The parameter of a name relative to the prefix, or null (after merging).
    CAudioParam* findMappedParam(const CFlexString& relativeName);
    CCriticalSection& getMainLock() { return mMainLock; }

private:
    struct PendingParam {
        CAudioParam* param;
        const CFlexString* fullName;
    };

    [[nodiscard]] CErrorChain* parseRemapping();
    // Applies the preset's values and renames the current program after it.
    void applyProgramPreset(const CAudioPreset& preset, CAudioParamUndoRecord* record, bool includePersistent,
                            std::int32_t group);
    void renameCurrentProgram(const CFlexString& name, bool makeUndo, bool setInBank, bool setParam, const void* sender,
                              CAudioParamUndoRecord* record, std::int32_t group);
    // "id:displayName".
    CFlexString fullPresetName(const CFlexString& displayName) const;
    void notifyRegistryListeners(const void* sender);
    [[nodiscard]] CErrorChain* loadStoreBank();
    void buildMasterBanks();

    CFlexString mHierarchyPrefix;
    COwnedArray<CAudioParamRemap> mRemapping;
    bool mIsEnumerated = false;
    bool mIsElementEnum = false;
    bool mIsMaster = false;
    bool mStoresGlobals = false;
    bool mIsDefaultPresetLoaded = false;
    CFlexString mInitialName; // the first program's name until the restored live state is adopted
    CFlexString mId;
    CAudioParamCollector* mCollector = nullptr;
    CFlexString mPresetNaming;
    CAudioParamUndo* mUndo = nullptr;
    CAudioPresetBank* mFactoryBank = nullptr; // owned
    CCriticalSection mMainLock{2000};
    CAudioPresetBank* mProgramBank = nullptr; // owned
    std::int32_t mCurrentProgram = 0;
    CAudioParam* mPresetNameParam = nullptr;
    CAudioParam* mGroupNamesParam = nullptr;
    CAudioParamRegistryNameListener mNameListener;
    CCriticalSection mParamLock{2000};
    CTreeMap<CFlexString, CAudioParam*> mParams;
    COwnedArray<CAudioParamUndoList> mProgramHistories;
    CCriticalSection mPendingLock{2000};
    CInlineArray<PendingParam> mPendingParams;
    CAudioPresetBank* mStoreBank = nullptr; // owned
    CAudioPreset* mShadowPreset = nullptr;   // owned, under the main lock
    CAudioParamUndoList* mShadowHistory = nullptr; // owned, under the main lock
};

// Whether a preset's routing switches ("ms-pairs", "sidechain", "sidechain-mute") can be played
// with the mid/side pairs and sidechain the host offers.
bool isPresetRoutingSupported(const CAudioPreset::Entries& entries, bool midSidePairsAvailable, bool sidechainAvailable);

} // namespace qlx
