// The run-time parameter: one per name, owned by the parameter collector. It binds the name to a
// description, keeps the current values, and funnels every change through applyUpdate, which
// records undo, changes the storage, hands the change to the processing side, lets a bound
// registry react and tells the listeners, all under the parameter's lock.
#pragma once

#include "Audio/CAudioParamStorage.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CUpdateListener.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace qlx {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamInfo;
class CAudioParamRegistry;
class CAudioParamUndoRecord;
class CPendingParamUpdateList;

// Holds a parameter's lock for one operation, or joins an outer holder of the same parameter
// (nested calls never lock twice). A holder that took the lock counts one access in the collector.
class CAudioParamLock {
public:
    CAudioParamLock(CAudioParam& param, CAudioParamLock* outer);
    ~CAudioParamLock();
    CAudioParamLock(const CAudioParamLock&) = delete;
    CAudioParamLock& operator=(const CAudioParamLock&) = delete;

    CAudioParam& getParam() const { return mParam; }
    // The holder that took the lock.
    CAudioParamLock* getOutermost() { return mOuter ? mOuter : this; }

private:
    CAudioParam& mParam;
    CAudioParamLock* mOuter; // the outermost holder, or null when this one took the lock
};

// What a caller passes down with a change.
struct CAudioParamEditContext {
    CAudioParamUndoRecord* undo = nullptr;     // collects before/after values, or null
    CPendingParamUpdateList* pending = nullptr; // hand-offs go here, or null
    bool immediate = false; // without pending: true writes the processing copy, false queues in the collector
};

// What listeners of a parameter receive; sender is the update's source, updateId the parameter.
struct CAudioParamNotification : CUpdateInfo {
    CAudioParam* param = nullptr;
    const CAudioParamUpdate* update = nullptr;
    CAudioParamLock* lock = nullptr; // holds the parameter during the call
    const CAudioParamEditContext* context = nullptr;
};

// One pair of a registry's name remapping: parameters named prefix + rest take the definition at
// definitionPrefix + rest.
struct CAudioParamRemap : CPooled {
    CFlexString prefix;
    CFlexString definitionPrefix;
};

// Lives inside the collector's name map (its address never changes). Any thread may call its
// operations; each holds the lock for its whole run, listener calls included.
class CAudioParam {
public:
    CAudioParam() = default;
    CAudioParam(const CAudioParam&) = delete;
    CAudioParam& operator=(const CAudioParam&) = delete;

    // Setting values (source null: the parameter itself)
    // Numbers of element size 1 only: the group becomes this one element. Wider elements: logged, nothing.
    void setValue(double value, std::int32_t group, const void* source, CAudioParamLock* outer);
    // String parameters only: the element's text.
    void setString(std::int32_t group, std::int32_t element, const CFlexString& text, const void* source,
                   CAudioParamLock* outer, const CAudioParamEditContext& context);
    // Raw parameters only: the element's bytes, taken over from the caller.
    void setRaw(std::int32_t group, std::int32_t element, CInlineBuf<std::uint8_t>& bytes, const void* source,
                CAudioParamLock* outer, const CAudioParamEditContext& context);
    // The text of a string parameter's element; empty for other types.
    CFlexString getString(std::int32_t group, std::int32_t element, CAudioParamLock* outer = nullptr);

    // Resetting
    void resetToGroupDefaults(std::int32_t group, std::int32_t element, CAudioParamLock* outer,
                              const CAudioParamEditContext& context, bool useFirst);
    void resetToDefaultValues(std::int32_t group, std::int32_t element, bool isReplacing, CAudioParamLock* outer,
                              const CAudioParamEditContext& context);

    // Definitions
    // Stores the description and loads its default groups; the same definition again changes nothing.
    void setDefinition(const CAudioParamInfo* description, CAudioParamLock* outer, const CAudioParamEditContext& context);
    // True when the parameter has a description or one of the remapping pairs gives it one.
    bool findDefinition(const COwnedArray<CAudioParamRemap>& remapList, CAudioParamLock* outer,
                        const CAudioParamEditContext& context);

    // Saving and loading (registries)
    // The definition's name, then the values of the group (-1: all); needs a description.
    void save(CInlineBuf<std::uint8_t>& bytes, CAudioParamLock* outer, std::int32_t group);
    [[nodiscard]] CErrorChain* load(const CInlineBuf<std::uint8_t>& blob, CAudioParamLock* outer, bool toGroupDefaults,
                                    const CAudioParamEditContext& context, std::int32_t group, std::int32_t element,
                                    bool isReplacing);

    // The central change.
    void applyUpdate(const CAudioParamUpdate& update, CAudioParamLock* outer, const CAudioParamEditContext& context);
    // After a client change: each registry holding this parameter sets its preset-name parameter
    // of the group to "User" (once).
    void markPresetNamesUser(CAudioParamLock* holder, std::int32_t group, CAudioParamUndoRecord* undo);

    // State (read under the lock)
    CAudioParamCollector* getCollector() const { return mCollector; }
    const CAudioParamInfo* getDescription() const { return mDescription; }
    const CFlexString& getName() const { return mName ? *mName : getEmptyString(); }
    CAudioParamStorage& getValues() { return mValues; }
    CAudioParamStorage& getGroupDefaults() { return mGroupDefaults; }
    CAudioParamStorage& getProcessingCopy() { return mProcessingCopy; }
    CAudioParamRegistry* getRegistry() const { return mRegistry; }
    CCriticalSection& getLock() { return mLock; }

    // Links (collector and registries)
    void link(CAudioParamCollector& collector, const CFlexString* name);
    // Registries that hold this parameter and have a preset-name parameter; appended once.
    void addPresetRegistry(CAudioParamRegistry& registry);
    void removePresetRegistry(CAudioParamRegistry& registry);

private:
    friend class CAudioParamLock;
    // Steps 3 to 5 of applyUpdate: hand-off, registry, listeners.
    void handOff(const CAudioParamUpdate& update, CAudioParamLock& holder, const CAudioParamEditContext& context,
                 bool tellRegistry);
    // The enumerated registry a selector's description names, or none.
    void findSelectorRegistry();
    void applyOne(const CAudioParamUpdate& update, CAudioParamLock& holder, const CAudioParamEditContext& context);
    CAudioParamUpdate makeUpdate(std::int32_t group, std::int32_t offset, std::int32_t count, bool isReplacing,
                                 const double* values, const CAudioParamData* data) const;
    void logElementMismatch(const char* what, std::int32_t element, std::int32_t expected) const;

    CCriticalSection mLock{2000};
    CAudioParamCollector* mCollector = nullptr;
    const CAudioParamInfo* mDescription = nullptr;
    const CFlexString* mName = nullptr; // the key of the collector's map
    CAudioParamStorage mValues;
    CAudioParamStorage mGroupDefaults;
    CAudioParamStorage mProcessingCopy;
    CAudioParamRegistry* mRegistry = nullptr;
    CCriticalSection mRegistryListLock{2000};
    CInlineArray<CAudioParamRegistry*> mPresetRegistries;
};

} // namespace qlx
