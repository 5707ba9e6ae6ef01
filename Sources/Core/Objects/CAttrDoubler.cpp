// The attribute doubler: targets by path and the copy of "value".
#include "Core/Objects/CAttrDoubler.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Errors/CErrorChain.h"

namespace qlx {

void CAttrDoubler::registerHandlers(CClassEventTable& table)
{
    // The base class enters its names first. Entering a name again rebinds it, so in this order
    // "value" ends at attrValue even if a base class entered the same name.
    CObject::registerHandlers(table);
    table.addAttr<&CAttrDoubler::attrValue>("value");
}

CErrorChain* CAttrDoubler::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    COwnedArray<CFlexString> paths;
    getAttrString("target").split(' ', paths, true, true);
    if (paths.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CAttrDoubler_init_NoTargets No target objects specified.");
    for (const CFlexString* path : paths) {
        CObject* target = findObject(*path);
        if (!target)
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CAttrDoubler_init_TargetNotFound Target object '%1' not found.",
                                 *path);
        // If a later path fails, the targets found so far stay in the list, but mIsReady is still
        // false, so attrValue does not touch them.
        mTargets.append(target);
    }
    mIsReady = true;
    return nullptr;
}

CErrorChain* CAttrDoubler::attrValue(CAttrValue& value)
{
    if (!mIsReady)
        return nullptr;
    // Read at every copy, so a new "attr" applies to the next value.
    const CFlexString attrName = getAttrString("attr");
    // Copied, because getText gives a reference that holds only until the value is stored again,
    // which must not matter while the targets are being set.
    const CFlexString text = value.getText();
    for (CObject* target : mTargets)
        if (CErrorChain* error = target->setAttrLiteral(attrName, text, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
