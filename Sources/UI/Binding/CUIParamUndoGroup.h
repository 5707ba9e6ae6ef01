// CUIParamUndoGroup: collects the UI parameters one user action touches (several parameters, or
// one in several groups) into one undo record of the parameter owner, handing the record's id to
// their bridges, and names the record after what changed ("Gain change (Left) (Right)"). A plain
// member of the controls that change many values at once; holds plain pointers to the client and
// the UI parameters, which outlive it. User-interface thread only.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

class CParamInterfaceClient;
class CUIParam;

class CUIParamUndoGroup {
public:
    CUIParamUndoGroup() = default;
    CUIParamUndoGroup(const CUIParamUndoGroup&) = delete;
    CUIParamUndoGroup& operator=(const CUIParamUndoGroup&) = delete;

    // Takes the client and opens the first record; from then on one record is always open.
    void setClient(CParamInterfaceClient* client);
    void openUndo(bool canMerge);
    // Collects a UI parameter with a bridge, once; its bridge sends into the open record.
    void addParam(CUIParam& param);
    // Submits the record when anything changed (else drops it), releases the parameters and opens
    // the next record; restart opens it merging with the entry before.
    void finish(const CFlexString& name);
    void restart();
    // The visual name of what changed + " change", the groups' names in parentheses unless every
    // parameter is single-group; name when given and more than one parameter changed.
    CFlexString makeUndoName(const CFlexString& name) const;

    std::int32_t getUndoId() const { return mUndoId; }
    bool hasClient() const { return mClient != nullptr; }

private:
    void close(const CFlexString& name);

    CParamInterfaceClient* mClient = nullptr;
    std::int32_t mUndoId = -1;
    CInlineArray<CUIParam*> mParams;
    bool mIsAllSingleGroup = true;
    CTreeMap<CFlexString, COwnedArray<CFlexString>> mNames; // group name -> visual names changed there
};

} // namespace qlx
