// CSharedAttribute ("core:shared-attribute"): keeps one attribute of its own equal to a string
// item of an application-data store. It reads the item at init and again after every write of it
// by anyone; storeValue writes a new value. Other objects follow the value by binding to the
// attribute. The user's preferences live this way ("frames-per-second", "high-precision-timer").
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Objects/CObject.h"

namespace qlx {

class CSharedAttribute;

// Told of every write of the item, on the writing thread; hands it to the object's own thread.
class CSharedAttributeListener : public CAppDataListener<CSharedAttribute> {
public:
    using CAppDataListener<CSharedAttribute>::CAppDataListener;
    void onUpdate(const CUpdateInfo* info) override;
};

// Lives on the thread of its tree; the attribute changes only there, when the posted "update"
// runs. storeValue may be called from any thread.
//
// Attributes read at init: "storage-type" ("local", "group" or "global"), "attribute" (the name
// of the own attribute that holds the value), "data-name" (the item; by default the last segment
// of the full name) and "def-value" (the value while the item is missing or empty).
class CSharedAttribute : public CObject {
public:
    CSharedAttribute();
    // Detaches the listener before the object's parts go.
    ~CSharedAttribute() override;

    static void registerHandlers(CClassEventTable& table);

    // Chooses the store and the item, attaches to the item and reads it.
    [[nodiscard]] CErrorChain* init() override;
    // Detaches from the store, then CObject's release.
    void release() override;

    // "update": reads the item and stores it in the attribute as literal text (a stored setting is
    // never expanded as an expression).
    [[nodiscard]] virtual CErrorChain* onUpdate();
    // From the listener, on the writing thread: posts "update" to this object.
    void onDataChanged();
    // Writes the value as the item; every shared attribute of the item follows once its posted
    // "update" has run. A value the store cannot take is lost silently.
    void storeValue(const CFlexString& value);

    // After init: the store (null before), the item and the attribute.
    CAppData* getStore() const { return mStore; }
    const CFlexString& getDataName() const { return mDataName; }
    const CFlexString& getAttributeName() const { return mAttributeName; }

private:
    CSharedAttributeListener mListener;
    CAppData* mStore = nullptr; // one of the three process-wide stores
    CFlexString mAttributeName;
    CFlexString mDataName;
    CFlexString mDefaultValue;
};

} // namespace qlx
