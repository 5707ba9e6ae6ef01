// The state and command children of a view: they file themselves with their parent view.
#include "UI/Views/CViewBaseState.h"
#include "UI/Views/CViewCommand.h"
#include "UI/Views/CViewState.h"

namespace qlx {

// Files state and command children with the view that is their parent. Each casts its parent to
// CViewBaseState, fails with an error if that is no view, and registers under a name read from its
// attributes. Commands do so in init and states in initChilds, so the two are entered at different
// stages. On detach each withdraws its entry while its own base part is still attached.
CObject* CViewState::create() { return new CViewState; }

CErrorChain* CViewState::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mOwnerView = dynamic_cast<CViewBaseState*>(getParent());
    if (!mOwnerView)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewState_initChilds_InvalidParent Parent object is not a view.");
    mStateName = getAttrString("state-name");
    if (mStateName.isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewState_initChilds_NoStateName State name is empty.");
    if (CErrorChain* error = mOwnerView->registerViewState(mStateName, this))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CViewState::detach()
{
    // Uses the name stored at registration, so a later change of "state-name" cannot miss the
    // entry.
    if (mOwnerView)
        mOwnerView->unregisterViewState(mStateName);
    CObject::detach();
}

CObject* CViewCommand::create() { return new CViewCommand; }

CErrorChain* CViewCommand::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mOwnerView = dynamic_cast<CViewBaseState*>(getParent());
    if (!mOwnerView)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CViewCommand_init_InvalidParent Parent object is not a view.");
    mOwnerView->addCommand(getAttrString("on-event"), this);
    return nullptr;
}

void CViewCommand::detach()
{
    if (mOwnerView)
        mOwnerView->removeCommand(getAttrString("on-event"), this);
    CObject::detach();
}

} // namespace qlx
