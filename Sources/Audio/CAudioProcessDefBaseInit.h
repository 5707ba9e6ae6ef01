// "audio:stdmodbase-params": the parameters of one processing module. Its children are parameter
// definitions and shared storages, directly or inside plain grouping objects ("core:object"); it
// lists them under names relative to the module and registers them with a collector under a base
// name when a parameter initializer asks.
#pragma once

#include "Core/Objects/CObject.h"
#include "Core/Memory/COwnedArray.h"

namespace qlx {

class CAudioParamCollector;
class CAudioParamDef;
class CAudioParamSharedStorage;

class CAudioProcessDefBaseInit : public CObject {
public:
    template <class T>
    struct Entry : CPooled {
        T* object = nullptr; // a child or grandchild; not owned
        CFlexString name;    // ".gain", ".eq.freq"
    };

    // Lists the children once they exist.
    [[nodiscard]] CErrorChain* initChilds() override;
    // The global definitions become parameters base name + entry name.
    void registerParams(const CFlexString& baseName, CAudioParamCollector& collector);
    // The shared storages become shared parameters of the collector, which take their items' values.
    void registerSharedStorages(const CFlexString& baseName, CAudioParamCollector& collector);

    const COwnedArray<Entry<CAudioParamDef>>& getParamDefs() const { return mParamDefs; }
    const COwnedArray<Entry<CAudioParamSharedStorage>>& getSharedStorages() const { return mSharedStorages; }

private:
    // Lists one object found directly below (group empty) or in the grouping object of that short name.
    void collect(CObject& object, const CFlexString& group);

    COwnedArray<Entry<CAudioParamSharedStorage>> mSharedStorages;
    COwnedArray<Entry<CAudioParamDef>> mParamDefs;
};

} // namespace qlx
