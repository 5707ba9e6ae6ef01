/*
 * Turns stored presets into parameter values and live values back into presets, for the parameters
 * below one hierarchy prefix. Initialisation reads the attributes, builds either the master banks
 * or the store bank, and then enters the registry in its collector. Parameters join through a
 * pending list that is merged into the name map under the parameter lock, so the methods that use
 * the map merge first. Loading runs through applyPresetEntries or resetParams, which gather the
 * changes in one update list and pass it to the collector, unless the caller brings a list or asks
 * for immediate updates.
 */
#include "Audio/CAudioParamRegistry.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/ParamNumbers.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

namespace {

// The length test comes first, so the substring is only taken from a text that is long enough to
// contain the prefix.
bool nameStartsWith(const CFlexString& text, const CFlexString& prefix)
{
    return text.length() >= prefix.length() && CFlexString::compare(text.substring(0, prefix.length()), prefix) == 0;
}

// An empty second part just leaves the separator at the end: "plugin", "." and "" give "plugin.".
CFlexString joined(const CFlexString& first, const char* separator, const CFlexString& second)
{
    CFlexString text = first;
    text.appendChars(separator);
    text.append(second);
    return text;
}

} // namespace

CAudioParamRegistry::CAudioParamRegistry() : mNameListener(this) {}

CAudioParamRegistry::~CAudioParamRegistry()
{
    // The listener is detached before anything is deleted, so a change of the preset name can't
    // reach a registry whose banks and history are already gone.
    mNameListener.attach(nullptr, nullptr);
    delete mShadowHistory;
    delete mShadowPreset;
    delete mStoreBank;
    delete mProgramBank;
    delete mFactoryBank;
    retire();
}

CErrorChain* CAudioParamRegistry::parseRemapping()
{
    const CFlexString& text = getAttrString("def-name-remap");
    COwnedArray<CFlexString> parts;
    text.split(' ', parts, true, true);
    for (const CFlexString* part : parts) {
        COwnedArray<CFlexString> names;
        part->split('=', names, true, true);
        // Each part separated by spaces must split at "=" into exactly two names. "osc=osc1
        // env=env1" makes two entries, while a lone "osc" ends the parsing with an error that
        // quotes the whole attribute.
        if (names.count() != 2)
            return QLX_ERROR("@qlxstr_CAudioParamRegistry_init_InvalidRemap Invalid remapping string '%1' defined.", text);
        CAudioParamRemap* remap = mRemapping.addNew();
        remap->prefix = *names[0];
        remap->definitionPrefix = *names[1];
    }
    return nullptr;
}

CErrorChain* CAudioParamRegistry::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The closing dot belongs to the prefix: with the hierarchy "plugin", the name "plugin.gain"
    // matches but "plugins.gain" doesn't.
    mHierarchyPrefix = joined(getAttrString("hierarchy"), ".", getEmptyString());
    // parseRemapping only adds entries, so the list is emptied first; otherwise a second init
    // would double them.
    mRemapping.clear();
    if (CErrorChain* error = parseRemapping())
        return QLX_PASS_OBJ(error, getFullName());
    mIsMaster = getAttrBool("is-master");
    mIsEnumerated = getAttrBool("is-enumerated");
    mIsElementEnum = getAttrBool("is-element-enum");
    mId = getAttrString("id");
    mStoresGlobals = getAttrBool("is-global-param-storable");
    mIsDefaultPresetLoaded = false;
    // The collector is required and has to be found before the block below, which fetches the
    // preset-name and group-names parameters from it.
    if (CErrorChain* error = findObjectByAttr(mCollector, "param-collector", true))
        return QLX_PASS_OBJ(error, getFullName());
    mPresetNaming = getAttrString("preset-naming");
    CErrorChain* storeError = nullptr;
    {
        CCriticalSectionLock lock(mMainLock);
        mCurrentProgram = 0;
        const CFlexString& undoPath = getAttrString("param-undo");
        mUndo = undoPath.isEmpty() ? nullptr : dynamic_cast<CAudioParamUndo*>(findObject(undoPath));
        const CFlexString& presetName = getAttrString("preset-name-param");
        mPresetNameParam = presetName.isEmpty() ? nullptr : &mCollector->getParam(presetName);
        const CFlexString& groupNames = getAttrString("group-names-param");
        mGroupNamesParam = groupNames.isEmpty() ? nullptr : &mCollector->getParam(groupNames);
        // "is-master" wins when both flags are set: such a registry loads no store bank, and
        // applyEnumeratedUpdate then returns at once.
        if (mIsMaster)
            buildMasterBanks();
        else if (mIsEnumerated)
            storeError = loadStoreBank();
    }
    if (storeError)
        return QLX_PASS_OBJ(storeError, getFullName());
    return nullptr;
}

void CAudioParamRegistry::buildMasterBanks()
{
    delete mFactoryBank;
    delete mProgramBank;
    mFactoryBank = new CAudioPresetBank;
    mProgramBank = new CAudioPresetBank;
    const CFlexString& file = getAttrString("file");
    if (!file.isEmpty()) {
        if (CErrorChain* error = mFactoryBank->loadFile(file)) {
            discardError(error);
            // The program bank is still empty here, so assigning it drops whatever a failed load
            // may have left in the factory bank. The error itself doesn't stop the initialisation.
            mFactoryBank->assign(*mProgramBank);
        } else {
            mProgramBank->assign(*mFactoryBank);
        }
    }
    // Both names are set after loading and assigning, so they hold whatever the file contained.
    mFactoryBank->setName("Factory ROM");
    mProgramBank->setName("Session Bank");
    // The program bank has at least one preset from here on. The default preset below is written
    // to index 0 without a further check, and the histories are counted from the same bank.
    if (mProgramBank->getPresetCount() == 0)
        mProgramBank->appendPreset()->setName(joined(mId, ":Default", getEmptyString()));
    mProgramHistories.setCount(mProgramBank->getPresetCount());
    CInlineBuf<std::uint8_t> bytes;
    CAppDataLocal::instance().read("default-preset", bytes, recordIdPreset, false);
    if (bytes.size() == 0)
        return;
    CAudioPreset stored;
    CMemoryReader reader(bytes);
    // A damaged item is no default preset, rather than a program applied in part.
    CErrorChain* error = stored.read(reader);
    // The entries are checked only if reading succeeded, so the first error is the one kept and
    // discarded below.
    if (!error)
        error = stored.checkEntries();
    if (error) {
        discardError(error);
        return;
    }
    // The stored preset replaces the first program only in the program bank; the factory bank
    // keeps what the file gave. The flag makes loadInitialState leave the instance name alone.
    mProgramBank->getPreset(0)->assign(stored);
    mIsDefaultPresetLoaded = true;
}

CErrorChain* CAudioParamRegistry::loadStoreBank()
{
    const CFlexString& storeName = getAttrString("store-name");
    if (storeName.isEmpty())
        return nullptr;
    // A leading slash selects the global store and is not part of the item name: "/presets" reads
    // "presets" from the global data, "presets" reads the same name from the local data. The empty
    // name has already returned, so unit 0 exists.
    const bool isGlobalStore = storeName.unitAt(0) == '/';
    CAppData& store = isGlobalStore ? static_cast<CAppData&>(CAppDataGlobal::instance())
                                    : static_cast<CAppData&>(CAppDataLocal::instance());
    CInlineBuf<std::uint8_t> bytes;
    store.read(isGlobalStore ? storeName.substring(1) : storeName, bytes, recordIdList, false);
    // A missing or empty item is not an error. The registry then has no store bank, and selector
    // changes have no effect.
    if (bytes.size() == 0)
        return nullptr;
    CMemoryReader reader(bytes);
    // The item starts with a bank count, which must be read before the bank itself. Only zero or
    // not zero matters: for any other count one bank is read.
    std::uint32_t bankCount = 0;
    if (CErrorChain* error = reader.read32(bankCount))
        return QLX_PASS(error);
    if (bankCount == 0)
        return nullptr;
    delete mStoreBank;
    mStoreBank = new CAudioPresetBank;
    if (CErrorChain* error = mStoreBank->read(reader))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioParamRegistry::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    if (mPresetNameParam)
        mNameListener.attach(mCollector, mPresetNameParam);
    if (mCollector)
        mCollector->addRegistry(*this);
    return nullptr;
}

void CAudioParamRegistry::release()
{
    if (mPresetNameParam) {
        // Mirrors the condition in addParam, so exactly the kind of registry that hooked itself
        // into its parameters unhooks itself here. Merging first also reaches parameters that were
        // offered but not yet in the map.
        if (!mIsMaster && !mIsEnumerated) {
            CCriticalSectionLock lock(mParamLock);
            mergePendingParams();
            for (auto& node : mParams)
                if (node.value != mPresetNameParam)
                    node.value->removePresetRegistry(*this);
        }
        mNameListener.attach(nullptr, nullptr);
    }
    if (mCollector)
        mCollector->removeRegistry(*this);
    CObject::release();
}

bool CAudioParamRegistry::addParam(const CFlexString& fullName, CAudioParam& param)
{
    // A name equal to the prefix is refused as well, because nothing would remain as the relative
    // name that serves as the map key.
    if (fullName.length() <= mHierarchyPrefix.length() || !nameStartsWith(fullName, mHierarchyPrefix))
        return false;
    {
        // Only the pending lock is taken and the map is left alone, so a parameter can join while
        // a loop over the map is running. The list keeps a pointer to the name, not a copy, so the
        // caller's string must live until the next merge.
        CCriticalSectionLock lock(mPendingLock);
        mPendingParams.append({&param, &fullName});
    }
    // Only a plain registry's preset is renamed "User" by an edit: a master's current program keeps
    // its name through the edits that make it the user's.
    if (!mIsMaster && !mIsEnumerated && mPresetNameParam && &param != mPresetNameParam)
        param.addPresetRegistry(*this);
    return true;
}

void CAudioParamRegistry::mergePendingParams()
{
    CInlineArray<PendingParam> pending;
    {
        // The list is copied and emptied under its own lock, and the map is filled after that lock
        // is left, so joining parameters wait only for the copy.
        CCriticalSectionLock lock(mPendingLock);
        pending = mPendingParams;
        mPendingParams.clear();
    }
    // Last to first: of two parameters of one relative name, the one offered first stays.
    for (int index = pending.count() - 1; index >= 0; --index)
        mParams.findOrInsert(pending[index].fullName->substring(mHierarchyPrefix.length()))->value = pending[index].param;
}

CAudioParam* CAudioParamRegistry::findMappedParam(const CFlexString& relativeName)
{
    // Merging changes the map, so even this lookup needs the parameter lock. The key is relative:
    // with the prefix "plugin.", "plugin.gain" is found as "gain".
    CCriticalSectionLock lock(mParamLock);
    mergePendingParams();
    auto* node = mParams.find(relativeName);
    return node ? node->value : nullptr;
}

bool CAudioParamRegistry::isParamStorable(CAudioParamLock& holder, bool includePersistent) const
{
    const CAudioParamInfo* description = holder.getParam().getDescription();
    if (!description)
        return false;
    // A parameter that is only persistent counts when presets are saved, but not in resetParams,
    // which passes false and so leaves its value alone. Global parameters count only if the
    // registry was set up to store them.
    return description->isStorable || (includePersistent && description->isPersistent) ||
           (mStoresGlobals && description->isGlobal);
}

void CAudioParamRegistry::storeToPreset(CAudioPreset& preset, std::int32_t group)
{
    preset.clear();
    if (mIsMaster) {
        CCriticalSectionLock lock(mMainLock);
        if (const CAudioPreset* program = mProgramBank ? mProgramBank->getPreset(mCurrentProgram) : nullptr)
            preset.setName(program->getName());
    } else {
        // Group -1 means all groups, but a name must come from one of them, so group 0 is used.
        // With the id "fx" and the shown name "Warm" the preset is called "fx:Warm"; without a
        // name parameter it is "fx:".
        const CFlexString displayName =
            mPresetNameParam ? mPresetNameParam->getString(group < 0 ? 0 : group, 0) : CFlexString();
        preset.setName(joined(mId, ":", displayName));
    }
    CCriticalSectionLock lock(mParamLock);
    mergePendingParams();
    for (auto& node : mParams) {
        CAudioParamLock holder(*node.value, nullptr);
        if (!node.value->getDescription() || !isParamStorable(holder, true))
            continue;
        // A parameter with no elements in the requested group gets no entry. When the preset is
        // applied later outside defaults mode, the missing entry makes that parameter go back to
        // its defaults.
        if (group == -1 || node.value->getValues().getElementCount(group) >= 1)
            node.value->save(preset.getOrAddEntry(node.key), &holder, group);
    }
    // Takes in parameters that joined during the loop. They are in the map for the next call but
    // not in this preset.
    mergePendingParams();
}

void CAudioParamRegistry::storeBank()
{
    // Held for the whole operation so that the current program can't change midway. storeToPreset
    // enters the same lock again on this thread, so the lock has to be re-entrant.
    CCriticalSectionLock mainLock(mMainLock);
    CAudioPreset* current = mProgramBank ? mProgramBank->getPreset(mCurrentProgram) : nullptr;
    if (!current)
        return;
    // The name needs a copy: storeToPreset clears the preset it is given before it looks up the
    // current program's name, and here both are the same object.
    const CFlexString name = current->getName();
    storeToPreset(*current, -1);
    current->setName(name);
    CCriticalSectionLock lock(mParamLock);
    mergePendingParams();
    for (auto& node : mParams) {
        CAudioParamLock holder(*node.value, nullptr);
        const CAudioParamInfo* description = node.value->getDescription();
        if (!description || !description->isPersistent)
            continue;
        // The value is saved once and its bytes are copied to the other programs. With four
        // programs and current program 1, these are 0, 2 and 3; program 1 already got it from
        // storeToPreset.
        CInlineBuf<std::uint8_t> bytes;
        node.value->save(bytes, &holder, -1);
        for (int index = 0; index < mProgramBank->getPresetCount(); ++index)
            if (index != mCurrentProgram)
                mProgramBank->getPreset(index)->getOrAddEntry(node.key) = bytes;
    }
    mergePendingParams();
}

CErrorChain* CAudioParamRegistry::applyPresetEntries(const CAudioPreset::Entries& entries, bool defaultsMode,
                                                     bool includePersistent, const CAudioParamEditContext& context,
                                                     std::int32_t group, std::int32_t element, bool isReplacing)
{
    if (!mCollector)
        return nullptr;
    // Opens an operation on the collector that endAccess(1) closes at the end. No path in between
    // may return early, which is why an error is kept in failure and the loop is left with break.
    mCollector->beginRegistryOperation();
    CPendingParamUpdateList* ownPending = nullptr;
    CErrorChain* failure = nullptr;
    {
        CCriticalSectionLock lock(mParamLock);
        mergePendingParams();
        CAudioParamEditContext editContext = context;
        // A list is made only if the caller neither collects the updates nor wants them
        // immediately. A caller's list is filled but not queued here; that stays with the caller.
        if (!editContext.pending && !editContext.immediate)
            editContext.pending = ownPending = new CPendingParamUpdateList;
        struct NoValue {};
        CTreeMap<CAudioParam*, NoValue> notSet;
        // Starts with every known parameter and loses those that have an entry; what remains is
        // reset after the loop. In defaults mode it stays empty, so nothing is reset.
        if (!defaultsMode)
            for (auto& node : mParams)
                notSet.findOrInsert(node.value);
        for (const auto& entry : entries) {
            auto* node = mParams.find(entry.key);
            if (!node) {
                // Asking the collector for the full name gives a parameter not yet in the map the
                // chance to join. If it still isn't there after the merge, the entry is skipped
                // without an error.
                mCollector->getParam(joined(mHierarchyPrefix, "", entry.key));
                mergePendingParams();
                node = mParams.find(entry.key);
                if (!node)
                    continue;
            }
            CAudioParam& param = *node->value;
            // Removed before the checks below, so a parameter that has an entry but no definition,
            // or that isn't storable, is neither loaded nor reset.
            if (!defaultsMode)
                notSet.eraseKey(&param);
            CAudioParamLock holder(param, nullptr);
            if (!param.findDefinition(mRemapping, &holder, editContext) || !isParamStorable(holder, includePersistent))
                continue;
            if (CErrorChain* error =
                    param.load(entry.value, &holder, defaultsMode, editContext, group, element, isReplacing)) {
                // The first failing entry ends the loading: the remaining entries, the resets and
                // the queueing of the own list are all skipped.
                failure = QLX_PASS_OBJ(error, getFullName());
                break;
            }
        }
        if (!failure) {
            for (auto& node : notSet) {
                CAudioParamLock holder(*node.key, nullptr);
                if (node.key->findDefinition(mRemapping, &holder, editContext) && isParamStorable(holder, includePersistent))
                    node.key->resetToDefaultValues(group, element, isReplacing, &holder, editContext);
            }
            if (ownPending)
                mCollector->queueUpdates(ownPending);
            mergePendingParams();
        }
    }
    // Reached on success and on failure, and harmless if no list was made.
    delete ownPending;
    mCollector->endAccess(1);
    return failure;
}

void CAudioParamRegistry::resetParams(const CAudioParamEditContext& context, std::int32_t group, std::int32_t element,
                                      bool isReplacing)
{
    if (!mCollector)
        return;
    mCollector->beginRegistryOperation();
    {
        CCriticalSectionLock lock(mParamLock);
        mergePendingParams();
        CAudioParamEditContext editContext = context;
        CPendingParamUpdateList* ownPending = nullptr;
        if (!editContext.pending && !editContext.immediate)
            editContext.pending = ownPending = new CPendingParamUpdateList;
        for (auto& node : mParams) {
            CAudioParamLock holder(*node.value, nullptr);
            // Persistence alone doesn't qualify here, so a parameter that is persistent but
            // neither storable nor a stored global keeps its value.
            if (node.value->findDefinition(mRemapping, &holder, editContext) && isParamStorable(holder, false))
                node.value->resetToDefaultValues(group, element, isReplacing, &holder, editContext);
        }
        if (ownPending)
            mCollector->queueUpdates(ownPending);
        delete ownPending;
        mergePendingParams();
    }
    mCollector->endAccess(1);
}

void CAudioParamRegistry::loadInitialState()
{
    if (!mIsMaster || !mCollector)
        return;
    CCriticalSectionLock lock(mMainLock);
    if (const CAudioPreset* first = mProgramBank ? mProgramBank->getPreset(0) : nullptr) {
        // The first program is applied twice. This pass sets the live values, persistent
        // parameters included; the second one, in defaults mode, makes the same entries the group
        // defaults and leaves out parameters that are only persistent. A failure is logged and
        // doesn't prevent the second pass.
        CErrorChain* error = applyPresetEntries(first->getEntries(), false, true, {}, -1, -1, false);
        logError(error);
        discardError(error);
        error = applyPresetEntries(first->getEntries(), true, false, {}, -1, -1, false);
        logError(error);
        discardError(error);
    }
    if (!mIsDefaultPresetLoaded)
        mCollector->getParam("plugin.modMain.instance-name").resetToGroupDefaults(0, 0, nullptr, {}, false);
    if (const CAudioPreset* first = mProgramBank ? mProgramBank->getPreset(0) : nullptr)
        mInitialName = first->getName();
}

void CAudioParamRegistry::applyEnumeratedUpdate(const CAudioParamUpdate& update, const CAudioParamEditContext& context)
{
    if (!mStoreBank)
        return;
    // Pending list and immediate flag are taken over, so the preset's changes travel the same way
    // as the selector's own change. The undo record is left out.
    const CAudioParamEditContext editContext{nullptr, context.pending, context.immediate};
    const int presetCount = mStoreBank->getPresetCount();
    // An update without values gives -1, which lies outside any bank and therefore leads to a
    // reset.
    auto presetAt = [&](std::int32_t index) { return update.values ? roundToInt32(update.values[index]) : -1; };
    if (mIsElementEnum) {
        // A replacing update with no elements empties the selector, so all elements of the group
        // are reset in one call instead of one by one.
        if (update.isReplacing && update.elementOffset == 0 && update.elementCount == 0) {
            resetParams(editContext, update.group, -1, false);
            return;
        }
        for (std::int32_t index = 0; index < update.elementCount; ++index) {
            const std::int32_t preset = presetAt(index);
            // Only the last element passes on the replacing flag. A replacing update with offset 2
            // and count 3 handles elements 2 and 3 without it and element 4 with it.
            const bool isReplacing = index == update.elementCount - 1 ? update.isReplacing : false;
            const std::int32_t element = update.elementOffset + index;
            if (preset >= 0 && preset < presetCount) {
                CErrorChain* error = applyPresetEntries(mStoreBank->getPreset(preset)->getEntries(), false, false,
                                                        editContext, update.group, element, isReplacing);
                logError(error);
                discardError(error);
            } else {
                resetParams(editContext, update.group, element, isReplacing);
            }
        }
        return;
    }
    // Outside element mode only the selector's first element chooses a preset, so a change that
    // starts further on has no effect.
    if (update.elementOffset > 0)
        return;
    const std::int32_t preset = update.elementCount > 0 ? presetAt(0) : -1;
    // With four presets the values 0 to 3 select one; -1, 4 or an update without elements resets
    // the group instead.
    if (preset < 0 || preset >= presetCount) {
        resetParams(editContext, update.group, -1, false);
        return;
    }
    CErrorChain* error =
        applyPresetEntries(mStoreBank->getPreset(preset)->getEntries(), false, false, editContext, update.group, -1, false);
    logError(error);
    discardError(error);
}

// Works on the saved bytes alone and needs no registry or live parameter, so a preset can be
// tested before it is applied.
bool isPresetRoutingSupported(const CAudioPreset::Entries& entries, bool midSidePairsAvailable, bool sidechainAvailable)
{
    // Whether any value of group 0 of the saved entry makes test(index, rounded value) true.
    auto isUsed = [&](const char* name, bool (*test)(std::int32_t, std::int32_t)) {
        // A switch without an entry counts as not used.
        const auto* entry = entries.find(name);
        if (!entry)
            return false;
        CMemoryReader reader(entry->value);
        CFlexString definitionName;
        CAudioParamStorage saved;
        saved.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
        // The entry begins with the definition's name. It isn't needed here, but has to be read to
        // reach the values behind it.
        if (CErrorChain* error = reader.readString(definitionName))
            return !discardError(error);
        if (CErrorChain* error = saved.load(reader))
            return !discardError(error);
        for (std::int32_t index = 0; index < saved.getElementCount(0); ++index)
            if (test(index, roundToInt32(saved.getGroupValues(0)[index])))
                return true;
        return false;
    };
    const bool usesMidSide = isUsed("ms-pairs", [](std::int32_t, std::int32_t value) { return value != 0; });
    // For this entry each element holds an index, and pointing to itself means unused: the values
    // 0, 1 need no sidechain, while 0, 0 do because element 1 differs.
    const bool usesSidechain = isUsed("sidechain", [](std::int32_t index, std::int32_t value) { return value != index; });
    const bool usesSidechainMute = isUsed("sidechain-mute", [](std::int32_t, std::int32_t value) { return value != 0; });
    if (usesMidSide && !midSidePairsAvailable)
        return false;
    // If muting is used, the sidechain alone decides, because missing mid/side pairs have already
    // been refused above. Otherwise only a changed sidechain assignment requires it.
    if (usesSidechainMute)
        return sidechainAvailable;
    return !(usesSidechain && !sidechainAvailable);
}

} // namespace qlx
