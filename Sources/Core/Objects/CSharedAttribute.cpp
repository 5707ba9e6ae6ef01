// Shared attributes: the store and item chosen at init, the listener and the posted "update".
#include "Core/Objects/CSharedAttribute.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"

namespace qlx {

namespace {

// Mirrors a string item of an application-data store into one attribute of the object. init picks
// the store and item, attaches the listener and reads the first value. Later writes reach
// onDataChanged on the writing thread, which only posts "update"; onUpdate then rereads the item
// on the object's own thread. storeValue writes just to the store, so the attribute follows by
// that same path.
CAppData* storeOfType(const CFlexString& storageType)
{
    if (storageType == "local")
        return &CAppDataLocal::instance();
    if (storageType == "group")
        return &CAppDataGroup::instance();
    if (storageType == "global")
        return &CAppDataGlobal::instance();
    return nullptr;
}

} // namespace

void CSharedAttributeListener::onUpdate(const CUpdateInfo* info)
{
    // info is not used: the item is reread when "update" runs, so after two quick writes even the
    // first update may already see the second value.
    getOwner()->onDataChanged();
}

CSharedAttribute::CSharedAttribute() : mListener(this) {}

CSharedAttribute::~CSharedAttribute()
{
    mListener.attach(nullptr, nullptr);
}

void CSharedAttribute::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addEvent<&CSharedAttribute::onUpdate>("update");
}

CErrorChain* CSharedAttribute::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    const CFlexString& storageType = getAttrString("storage-type");
    CAppData* store = storeOfType(storageType);
    if (!store)
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CSharedAttribute_init_InvalidStorageType Invalid storage type \"%1\" specified.",
                             storageType);
    // Set only once the type is known to be valid; while mStore is null, onUpdate and storeValue
    // do nothing.
    mStore = store;
    mAttributeName = getAttrString("attribute");
    if (mAttributeName.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CSharedAttribute_init_NoAttribute No attached attribute name specified.");
    mDataName = getAttrString("data-name");
    if (mDataName.isEmpty()) {
        const CFlexString& fullName = getAttrString("full-name");
        // For "app.options.volume" the last dot is at 11, so the item is named from 12 on:
        // "volume".
        mDataName = fullName.substring(fullName.findLast('.') + 1);
    }
    mDefaultValue = getAttrString("def-value");
    // Attached before the first read, so a write that falls between the two still posts an update.
    mListener.attachToItem(mStore, mDataName);
    // Called directly and not posted, so the attribute already holds its value when init returns.
    if (CErrorChain* error = onUpdate())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CSharedAttribute::release()
{
    mListener.attach(nullptr, nullptr);
    CObject::release();
}

CErrorChain* CSharedAttribute::onUpdate()
{
    if (!mStore)
        return nullptr;
    CFlexString value;
    mStore->readString(value, mDataName, mDefaultValue);
    if (CErrorChain* error = setAttrLiteral(mAttributeName, value, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CSharedAttribute::onDataChanged()
{
    postEvent(getEmptyString(), "update");
}

void CSharedAttribute::storeValue(const CFlexString& value)
{
    if (!mStore)
        return;
    mStore->writeString(mDataName, value, this);
}

} // namespace qlx
