// The registry's programs and the preset commands of the parameter interface: switching and
// renaming programs, factory, client, default and shadow presets, presets and banks handed out, and
// the current program following its preset-name parameter.
#include "Audio/CAudioParamRegistry.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CPendingParamUpdate.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/NumberText.h"

#include <algorithm>

namespace qlx {

namespace {

// Ends an error chain that no caller receives: the commands using this return nothing, so the
// failure goes to the log, the chain is given up, and the command carries on with its next step.
void logAndDrop(CErrorChain* error)
{
    logError(error);
    discardError(error);
}

// Reverses fullPresetName: a name built from the id "synth" and the display name "Warm" gives back
// "Warm". The name parameter holds this short form, while presets hold the full one.
CFlexString displayNameOf(const CFlexString& fullName)
{
    CFlexString registryId, displayName;
    splitAtColon(fullName, registryId, displayName);
    return displayName;
}

} // namespace

void CAudioParamRegistryNameListener::onUpdate(const CUpdateInfo* info)
{
    if (info)
        getOwner()->followPresetNameParam(*info);
}

// The id in front of the colon is what isCompatiblePreset compares later, so each name given to a
// program from user text has to pass through here.
CFlexString CAudioParamRegistry::fullPresetName(const CFlexString& displayName) const
{
    CFlexString name = mId;
    name.appendChars(":");
    name.append(displayName);
    return name;
}

// The notice lives on the stack for the length of the call, so a listener must not keep the
// pointer. The sender lets a listener recognise a change it made itself.
void CAudioParamRegistry::notifyRegistryListeners(const void* sender)
{
    CUpdateInfo info;
    info.sender = sender;
    notifyListeners(&info);
}

// Only the id before the colon decides; the entries are not looked at. With mId "synth",
// "synth:Warm" passes and "drum:Warm" does not.
bool CAudioParamRegistry::isCompatiblePreset(const CAudioPreset& preset) const
{
    CFlexString registryId, displayName;
    splitAtColon(preset.getName(), registryId, displayName);
    return registryId == mId;
}

void CAudioParamRegistry::followPresetNameParam(const CUpdateInfo& info)
{
    // The collector tells this listener of changes of the preset-name parameter only.
    const auto& notice = static_cast<const CAudioParamNotification&>(info);
    // Names the registry writes with itself as sender come back here and must be ignored, or each
    // rename would set off another. Only group 0 carries the program's name.
    if (info.sender == this || !notice.update || notice.update->group != 0 || !mPresetNameParam)
        return;
    CCriticalSectionLock lock(mMainLock);
    // The notice's lock is passed on only if it belongs to the parameter read here; otherwise
    // getString is given none.
    const CFlexString displayName = mPresetNameParam->getString(0, 0, notice.param == mPresetNameParam ? notice.lock : nullptr);
    // The parameter already shows the new name, so only the bank is changed; setParam is false to
    // avoid writing the name back to where it came from.
    renameCurrentProgram(fullPresetName(displayName), false, true, false, this, nullptr, 0);
}

// Two independent halves: setInBank renames the stored program and tells the registry's listeners
// with the caller's sender, and setParam writes the display name to the name parameter. The group
// matters for the parameter only. Callers hold mMainLock, since mCurrentProgram and the bank are
// used here.
void CAudioParamRegistry::renameCurrentProgram(const CFlexString& name, bool makeUndo, bool setInBank, bool setParam,
                                               const void* sender, CAudioParamUndoRecord* record, std::int32_t group)
{
    if (mIsMaster && setInBank) {
        if (CAudioPreset* current = mProgramBank ? mProgramBank->getPreset(mCurrentProgram) : nullptr) {
            current->setName(name);
            notifyRegistryListeners(sender);
        }
    }
    if (!setParam || !mPresetNameParam)
        return;
    // A record of its own is made only when the caller wants undo and brings none. A caller's
    // record takes precedence, so that the rename is undone together with the caller's other
    // changes.
    CAudioParamUndoRecord* ownRecord =
        makeUndo && !record && mUndo ? new CAudioParamUndoRecord("Program name change", false, -1) : nullptr;
    // The sender is the registry, not the caller's sender, so that followPresetNameParam skips the
    // resulting notice.
    mPresetNameParam->setString(group, 0, displayNameOf(name), this, nullptr, {ownRecord ? ownRecord : record, nullptr, false});
    if (ownRecord)
        mUndo->addUndoRecord(ownRecord);
}

// Puts a preset's values and then its name into the live state, both under the one record. A
// negative group is passed on for the entries, but the name needs a real group: -1 writes it to
// group 0, and 2 writes it to group 2. An error in the entries is logged and the rename still
// happens.
void CAudioParamRegistry::applyProgramPreset(const CAudioPreset& preset, CAudioParamUndoRecord* record,
                                             bool includePersistent, std::int32_t group)
{
    logAndDrop(applyPresetEntries(preset.getEntries(), false, includePersistent, {record, nullptr, false}, group, -1, false));
    renameCurrentProgram(preset.getName(), false, true, true, this, record, group < 0 ? 0 : group);
}

// Reconciles the program bank with a state restored from outside: it finds the program that the
// live values belong to, makes it current and stores the live values in it. Matching values count
// for more than a matching name.
void CAudioParamRegistry::adoptRestoredState()
{
    CCriticalSectionLock lock(mMainLock);
    if (!mIsMaster || !mProgramBank || mProgramBank->getPresetCount() == 0 || mInitialName.isEmpty())
        return;
    // The restored name renamed the current program, the first, after the live scheme: the first
    // program is the initial state and keeps its name.
    const CFlexString initialName = mInitialName;
    // Cleared once used, so that a second call returns at the check above and cannot rename the
    // first program again.
    mInitialName = CFlexString();
    mProgramBank->getPreset(0)->setName(initialName);
    CAudioPreset live;
    storeToPreset(live, -1);
    CFlexString name = mPresetNameParam ? fullPresetName(mPresetNameParam->getString(0, 0)) : initialName;
    // A preset holds the values shown when each of its entries is the live one (the persistent
    // parameters a stored program adds or a factory preset lacks do not count against it).
    auto sameValues = [&](const CAudioPreset& preset) {
        // Without this a preset with no entries would match any live state, because the loop below
        // would find nothing that differs.
        if (preset.getEntries().count() == 0)
            return false;
        for (const auto& entry : preset.getEntries()) {
            const auto* shown = live.getEntries().find(entry.key);
            if (!shown || shown->value.size() != entry.value.size() ||
                !std::equal(entry.value.begin(), entry.value.end(), shown->value.begin()))
                return false;
        }
        return true;
    };
    const int count = mProgramBank->getPresetCount();
    // A program that holds the values shown (of the stored name first) is the one the user left;
    // else values a factory preset holds are that preset, whatever name was stored beside them.
    std::int32_t current = -1;
    // The first match is kept unless a later one has the stored name and the kept one does not. If
    // programs 0 "A" and 2 "B" both match and the stored name is "B", current goes from 0 to 2;
    // with the name "C" it stays 0.
    for (int index = 0; index < count; ++index)
        if (sameValues(*mProgramBank->getPreset(index)) &&
            (current < 0 || (mProgramBank->getPreset(index)->getName() == name &&
                             mProgramBank->getPreset(current)->getName() != name)))
            current = index;
    if (current >= 0) {
        name = mProgramBank->getPreset(current)->getName();
    } else {
        // A factory match supplies only the name; the values still need a program to live in,
        // which the search below picks by that name.
        for (int index = 0; mFactoryBank && index < mFactoryBank->getPresetCount(); ++index)
            if (sameValues(*mFactoryBank->getPreset(index))) {
                name = mFactoryBank->getPreset(index)->getName();
                break;
            }
        // Values of no program: the user's own scheme takes the program of its name, or one after
        // the first while that holds a stored default.
        const int first = mIsDefaultPresetLoaded && count > 1 ? 1 : 0;
        for (int index = first; index < count && current < 0; ++index)
            if (mProgramBank->getPreset(index)->getName() == name)
                current = index;
        if (current < 0)
            current = first;
    }
    mCurrentProgram = current;
    live.setName(name);
    mProgramBank->getPreset(current)->assign(live);
    // Written only when it differs, to avoid a needless notice, and with the registry as sender so
    // that followPresetNameParam does not act on it.
    if (mPresetNameParam && mPresetNameParam->getString(0, 0) != displayNameOf(name))
        mPresetNameParam->setString(0, 0, displayNameOf(name), this, nullptr, {});
    notifyRegistryListeners(this);
}

// The index stays -1 for the factory bank, which has no current entry, and for a registry that is
// not the master. Program names and index are read under one lock so that they fit together.
void CAudioParamRegistry::getPresetNames(bool factory, COwnedArray<CFlexString>& names, std::int32_t& currentIndex)
{
    names.clear();
    currentIndex = -1;
    if (!mIsMaster)
        return;
    auto listBank = [&](const CAudioPresetBank* bank) {
        for (int index = 0; bank && index < bank->getPresetCount(); ++index)
            names.addCopy(bank->getPreset(index)->getName());
    };
    if (factory) {
        listBank(mFactoryBank);
        return;
    }
    CCriticalSectionLock lock(mMainLock);
    listBank(mProgramBank);
    currentIndex = mCurrentProgram;
}

// Switches programs in a fixed order: save the live values to the program being left, exchange the
// undo histories, move the index, then apply the new program. An index that is out of range or
// already current changes nothing.
void CAudioParamRegistry::setCurrentProgram(std::int32_t index, const void* sender)
{
    if (!mIsMaster)
        return;
    CCriticalSectionLock lock(mMainLock);
    const int programCount = mProgramBank ? mProgramBank->getPresetCount() : 0;
    if (index < 0 || index == mCurrentProgram || index >= programCount)
        return;
    // Must come before the index moves and the new values are applied, or the edits made to the
    // program being left would be lost.
    if (CAudioPreset* leaving = mProgramBank->getPreset(mCurrentProgram))
        storeToPreset(*leaving, -1);
    if (mUndo) {
        if (mProgramHistories.count() < programCount)
            mProgramHistories.setCount(programCount);
        CAudioParamUndoList** histories = mProgramHistories.slots();
        // The history in use goes to the slot of the program being left and the one kept for the
        // new program comes in. Going from 0 to 2 fills slot 0 and takes from slot 2, so each
        // program has its own undo steps.
        mUndo->swapHistory(histories[mCurrentProgram], histories[index]);
    }
    // Moved before the name parameter is written, because followPresetNameParam renames the
    // program at mCurrentProgram; with the old index the new name would land on the program just
    // left.
    mCurrentProgram = index;
    const CAudioPreset& program = *mProgramBank->getPreset(index);
    logAndDrop(applyPresetEntries(program.getEntries(), false, false, {}, -1, -1, false));
    if (mPresetNameParam)
        mPresetNameParam->setString(0, 0, displayNameOf(program.getName()), sender, nullptr, {});
    notifyRegistryListeners(sender);
}

void CAudioParamRegistry::renamePreset(std::int32_t index, const CFlexString& displayName, const void* sender)
{
    if (!mIsMaster)
        return;
    CCriticalSectionLock lock(mMainLock);
    if (index == mCurrentProgram) {
        // The current program's name is also shown by the name parameter, so this path updates
        // both and can be undone; another program changes in the bank alone, without an undo
        // record.
        renameCurrentProgram(fullPresetName(displayName), true, true, true, sender, nullptr, 0);
    } else if (CAudioPreset* program = mProgramBank ? mProgramBank->getPreset(index) : nullptr) {
        program->setName(fullPresetName(displayName));
        notifyRegistryListeners(sender);
    }
}

void CAudioParamRegistry::activateFactoryPreset(std::int32_t index)
{
    if (!mIsMaster)
        return;
    CCriticalSectionLock lock(mMainLock);
    const CAudioPreset* preset = mFactoryBank ? mFactoryBank->getPreset(index) : nullptr;
    if (!preset)
        return;
    CAudioParamUndoRecord* record = mUndo ? new CAudioParamUndoRecord("ROM preset activate", false, -1) : nullptr;
    // Group -1 applies the preset to all groups, and persistent entries are left out. The record
    // is handed to the undo list only after it has collected the changes.
    applyProgramPreset(*preset, record, false, -1);
    if (record)
        mUndo->addUndoRecord(record);
}

// The stream is read and its id checked before the lock is taken and before a record exists, so a
// broken or foreign preset leaves the live state and the undo list as they were.
CErrorChain* CAudioParamRegistry::activatePreset(CInputStream& stream, bool includePersistent, std::int32_t group)
{
    CAudioPreset preset;
    if (CErrorChain* error = preset.read(stream))
        return QLX_PASS_OBJ(error, getFullName());
    if (!isCompatiblePreset(preset))
        return QLX_ERROR("@qlxstr_CAudioParamRegistry_activatePreset_IncompatiblePreset Incompatible preset.");
    CAudioParamUndoRecord* record = nullptr;
    if (mUndo) {
        CFlexString recordName = mPresetNaming;
        recordName.appendChars(" activate");
        if (group >= 0) {
            // Groups count from 0 but are labelled from 1: if mPresetNaming is "Preset", group 1
            // without a names parameter gives "Preset activate (2)".
            CFlexString label = mGroupNamesParam ? mGroupNamesParam->getString(0, group) : formatInt(group + 1);
            recordName.appendChars(" (");
            recordName.append(label);
            recordName.appendChars(")");
        }
        record = new CAudioParamUndoRecord(recordName, false, -1);
    }
    {
        CCriticalSectionLock lock(mMainLock);
        applyProgramPreset(preset, record, includePersistent, group);
    }
    if (record)
        mUndo->addUndoRecord(record);
    return nullptr;
}

// Writes a factory preset, a stored program or, in a registry that is not the master, a fresh
// snapshot of the live values. The group is used only for the snapshot; the master writes its
// presets whole. The lock is held through the write because the preset may still belong to the
// bank.
CErrorChain* CAudioParamRegistry::acquirePreset(bool factory, std::int32_t index, std::int32_t group, COutputStream& stream)
{
    auto indexError = [&] {
        return QLX_ERROR("@qlxstr_CAudioParamRegistry_acquirePreset_PresetIndexError Invalid preset index %1 specified.",
                         index);
    };
    const CAudioPreset* preset = nullptr;
    CAudioPreset live;
    CCriticalSectionLock lock(mMainLock);
    if (mIsMaster && factory) {
        preset = mFactoryBank ? mFactoryBank->getPreset(index) : nullptr;
        if (!preset)
            return indexError();
    } else if (mIsMaster) {
        const std::int32_t programIndex = index == -1 ? mCurrentProgram : index;
        CAudioPreset* program = mProgramBank ? mProgramBank->getPreset(programIndex) : nullptr;
        if (!program)
            return indexError();
        // The bank's copy of the current program lags behind edits, so it is refreshed from the
        // live values first.
        if (programIndex == mCurrentProgram)
            storeToPreset(*program, -1);
        preset = program;
    } else {
        storeToPreset(live, group);
        preset = &live;
    }
    if (CErrorChain* error = preset->write(stream))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CAudioParamRegistry::acquireBank(bool factory, COutputStream& stream)
{
    if (!mIsMaster)
        return QLX_ERROR("@qlxstr_CAudioParamRegistry_acquireBank_NonMasterRegistry Acquiring bank in a non-master "
                         "registry is an error.");
    CCriticalSectionLock lock(mMainLock);
    if (!factory)
        storeBank();
    const CAudioPresetBank* bank = factory ? mFactoryBank : mProgramBank;
    if (CErrorChain* error = bank->write(stream))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CAudioParamRegistry::setDefaultPreset(CInputStream& stream)
{
    if (!mIsMaster)
        return;
    CAudioPreset preset;
    if (CErrorChain* error = preset.read(stream)) {
        discardError(error);
        return;
    }
    // Taken only after the stream has been read in full; a preset that fails to read changes
    // nothing.
    CCriticalSectionLock lock(mMainLock);
    logAndDrop(applyPresetEntries(preset.getEntries(), true, false, {}, -1, -1, false));
}

void CAudioParamRegistry::activateDefaultPreset()
{
    if (!mIsMaster || !mCollector)
        return;
    CAudioParamUndoRecord* record = mUndo ? new CAudioParamUndoRecord("Master reset", false, -1) : nullptr;
    // Paired with endAccess(1) below; a return between the two would leave the operation open.
    mCollector->beginRegistryOperation();
    {
        CCriticalSectionLock lock(mParamLock);
        mergePendingParams();
        auto* pending = new CPendingParamUpdateList;
        const CAudioParamEditContext context{record, pending, false};
        auto reset = [&](CAudioParam& param) {
            // Each parameter is held for its own reset only, and the lock is passed on so that the
            // reset works under this hold.
            CAudioParamLock holder(param, nullptr);
            param.resetToGroupDefaults(-1, -1, &holder, context, false);
        };
        for (auto& node : mParams)
            if (node.value->getDescription() && node.value->getDescription()->isStorable)
                reset(*node.value);
        // The program's name goes back to its default too, though presets carry it apart.
        if (mPresetNameParam)
            reset(*mPresetNameParam);
        // The changes of all the resets are collected in one list and queued together while
        // mParamLock is still held. The list itself remains this function's to delete.
        mCollector->queueUpdates(pending);
        delete pending;
    }
    mCollector->endAccess(1);
    if (record)
        mUndo->addUndoRecord(record);
}

void CAudioParamRegistry::updateShadowPreset()
{
    CCriticalSectionLock lock(mMainLock);
    if (!mShadowPreset)
        mShadowPreset = new CAudioPreset;
    // exchangeShadowPreset calls this while it already holds mMainLock, so that lock has to allow
    // a second entry by the same thread.
    storeToPreset(*mShadowPreset, -1);
    if (mUndo)
        mUndo->copyHistory(mShadowHistory);
}

// Swaps the live state with the shadow: with A live and B in the shadow, one call shows B and
// keeps A, and a second call brings A back. If there is no shadow yet, one is first taken from the
// live state, so the values stay the same.
void CAudioParamRegistry::exchangeShadowPreset()
{
    CCriticalSectionLock lock(mMainLock);
    if (!mShadowPreset)
        updateShadowPreset();
    auto* live = new CAudioPreset;
    // The snapshot must be taken before the shadow is applied, which overwrites the live values.
    storeToPreset(*live, -1);
    // No undo record is passed: the whole undo history changes sides along with the values.
    applyProgramPreset(*mShadowPreset, nullptr, false, -1);
    if (mUndo) {
        CAudioParamUndoList* previous = nullptr;
        mUndo->swapHistory(previous, mShadowHistory);
        mShadowHistory = previous;
    }
    delete mShadowPreset;
    mShadowPreset = live;
}

} // namespace qlx
