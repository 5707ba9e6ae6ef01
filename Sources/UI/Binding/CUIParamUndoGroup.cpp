/*
 * Gathers the value changes of one user action into a single undo record. openUndo obtains an id,
 * addParam stamps it on the bridge of each parameter it collects, and close submits or removes the
 * record, then takes the id back from those bridges. finish and restart both close and reopen, so
 * they differ only in the name passed and in whether the new record may merge. The id -1 stands
 * for no record throughout.
 */
#include "UI/Binding/CUIParamUndoGroup.h"

#include "Other/ParamInterface/CParamInterfaceClient.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CUIParam.h"

namespace qlx {

void CUIParamUndoGroup::setClient(CParamInterfaceClient* client)
{
    mClient = client;
    openUndo(false);
}

void CUIParamUndoGroup::openUndo(bool canMerge)
{
    // Without a client the id stays -1; close then skips the submission but still releases the
    // parameters.
    mUndoId = mClient ? mClient->createUndoData(CFlexString(), canMerge, -1) : -1;
}

void CUIParamUndoGroup::addParam(CUIParam& param)
{
    CParamBridge* bridge = param.getBridge();
    if (!bridge)
        return;
    // Compared by address, so adding the same object twice leaves one entry.
    for (const CUIParam* collected : mParams)
        if (collected == &param)
            return;
    mParams.append(&param);
    // A bridge without its description yet counts as single-group until it has one.
    if (bridge->hasDescription() && !bridge->getDescription()->isSingleGroup)
        mIsAllSingleGroup = false;
    bridge->setUndoId(mUndoId);
}

void CUIParamUndoGroup::close(const CFlexString& name)
{
    mNames.clear();
    if (mUndoId != -1 && mClient) {
        for (CUIParam* param : mParams) {
            CParamBridge* bridge = param->getBridge();
            if (!bridge || !bridge->isChanged() || !bridge->hasDescription())
                continue;
            // Grouping keeps equal names apart: Gain changed in Left and Right gives two entries
            // holding one name each.
            COwnedArray<CFlexString>& names = mNames.findOrInsert(mClient->getGroupName(param->getGroup()))->value;
            const CFlexString& visualName = bridge->getDescription()->visualName;
            if (names.indexOf(visualName) < 0)
                names.addCopy(visualName);
        }
        if (mNames.isEmpty())
            mClient->removeUndoData(mUndoId);
        else
            mClient->submitUndoData(mUndoId, makeUndoName(name));
    }
    mUndoId = -1;
    for (CUIParam* param : mParams)
        if (CParamBridge* bridge = param->getBridge())
            bridge->setUndoId(-1);
    mParams.clear();
    mIsAllSingleGroup = true;
}

void CUIParamUndoGroup::finish(const CFlexString& name)
{
    close(name);
    openUndo(false);
}

void CUIParamUndoGroup::restart()
{
    close(CFlexString());
    openUndo(true);
}

CFlexString CUIParamUndoGroup::makeUndoName(const CFlexString& name) const
{
    CFlexString result = name;
    const auto* first = mNames.first();
    // Only the first group is counted. One name there replaces the given name; with two, a given
    // name stays, and an empty one falls back to the first.
    if (first && first->value.count() > 0 && (name.isEmpty() || first->value.count() == 1)) {
        result = *first->value[0];
        result.appendChars(" change");
    }
    if (!mIsAllSingleGroup)
        for (const auto& entry : mNames) {
            result.appendChars(" (");
            result.append(entry.key);
            result.appendChars(")");
        }
    return result;
}

} // namespace qlx
