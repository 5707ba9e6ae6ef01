/*
 * Reads the attributes that tie a parameter to an application-data item and picks the store by its
 * type. init stops at the first failed check, so the getters give a complete set only after it has
 * returned null.
 */
#include "Audio/CAudioParamSharedStorage.h"

namespace qlx {

CErrorChain* CAudioParamSharedStorage::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mParamName = getAttrString("param");
    if (mParamName.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CAudioParamSharedStorage_init_InvalidParamName Invalid parameter name specified.");
    mDataName = getAttrString("data-name");
    if (mDataName.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CAudioParamSharedStorage_init_InvalidDataName Invalid shared data name specified.");
    // There is no default store: a missing or unknown type is an error and mStore stays null.
    const CFlexString& storageType = getAttrString("storage-type");
    if (storageType == "local")
        mStore = &CAppDataLocal::instance();
    else if (storageType == "group")
        mStore = &CAppDataGroup::instance();
    else if (storageType == "global")
        mStore = &CAppDataGlobal::instance();
    else
        return QLX_ERROR_OBJ(getFullName(),
                             "@qlxstr_CAudioParamSharedStorage_init_InvalidStorageType Invalid storage type \"%1\" specified.",
                             storageType);
    return nullptr;
}

} // namespace qlx
