/*
 * Builds two lists of named entries from the object tree, then registers them with a collector
 * under a base name. initChilds has to run first, because the register methods only walk the lists
 * it fills through collect. An entry name starts with a dot, so a base name is joined to it
 * without a separator.
 */
#include "Audio/CAudioProcessDefBaseInit.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamSharedStorage.h"

namespace qlx {

namespace {

// "." + group + "." + name, or "." + name without a group.
CFlexString entryName(const CFlexString& group, const CFlexString& name)
{
    CFlexString text(".");
    if (!group.isEmpty()) {
        text.append(group);
        text.appendChars(".");
    }
    text.append(name);
    return text;
}

} // namespace

CErrorChain* CAudioProcessDefBaseInit::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Emptied first, so that a repeated call doesn't list the same objects twice.
    mSharedStorages.clear();
    mParamDefs.clear();
    for (CObject* child : getChildren()) {
        if (dynamic_cast<CAudioParamSharedStorage*>(child) || dynamic_cast<CAudioParamDef*>(child)) {
            collect(*child, getEmptyString());
        } else if (child->getTag() == "core:object") {
            // Grouping goes one level deep: freq inside the group eq becomes .eq.freq, while a
            // group inside a group is not entered, as collect ignores objects of other types.
            CFlexString group;
            child->getShortName(group);
            for (CObject* grandchild : child->getChildren())
                collect(*grandchild, group);
        }
    }
    return nullptr;
}

void CAudioProcessDefBaseInit::collect(CObject& object, const CFlexString& group)
{
    if (auto* storage = dynamic_cast<CAudioParamSharedStorage*>(&object)) {
        auto* entry = mSharedStorages.addNew();
        entry->object = storage;
        // A storage is listed under its parameter name, a definition under its short name.
        entry->name = entryName(group, storage->getParamName());
    } else if (auto* definition = dynamic_cast<CAudioParamDef*>(&object)) {
        CFlexString shortName;
        definition->getShortName(shortName);
        auto* entry = mParamDefs.addNew();
        entry->object = definition;
        entry->name = entryName(group, shortName);
    }
}

void CAudioProcessDefBaseInit::registerParams(const CFlexString& baseName, CAudioParamCollector& collector)
{
    const CAudioParamEditContext immediate{nullptr, nullptr, true};
    for (const auto* entry : mParamDefs) {
        if (!entry->object->getInfo().isGlobal)
            continue;
        // The base name synth and the entry .eq.freq give synth.eq.freq.
        CFlexString name = baseName;
        name.append(entry->name);
        collector.getParam(name).setDefinition(&entry->object->getInfo(), nullptr, immediate);
    }
}

void CAudioProcessDefBaseInit::registerSharedStorages(const CFlexString& baseName, CAudioParamCollector& collector)
{
    for (const auto* entry : mSharedStorages) {
        // A storage object may have no store; it is passed over here because the store is
        // dereferenced below.
        if (!entry->object->getStore())
            continue;
        CFlexString name = baseName;
        name.append(entry->name);
        collector.addSharedParam(name, *entry->object->getStore(), entry->object->getDataName());
    }
}

} // namespace qlx
