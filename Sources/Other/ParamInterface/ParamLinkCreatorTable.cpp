/*
 * Ties each creator tag of the parameter link to the function that creates the object and the one
 * that registers its handlers.
 */
#include "Other/ParamInterface/ParamLinkCreatorTable.h"

#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioVizCollector.h"
#include "Other/ParamInterface/CParamInterfaceUni.h"

namespace qlx {

namespace {

// The table carries no count, so the row with the null create function must stay last; a new row
// goes before it, at its tag's place in the order.
const CCreatorEntry kParamLinkCreators[] = {
    {"audio:interface-base", createObject<CAudioInterfaceBase>, CAudioInterfaceBase::registerHandlers},
    {"audio:interface-client", createObject<CAudioInterfaceClient>, CAudioInterfaceClient::registerHandlers},
    {"audio:viz-collector", createObject<CAudioVizCollector>, CObject::registerHandlers},
    {"other:param-interface-base-connector-uni", createObject<CParamInterfaceBaseConnectorUni>, CObject::registerHandlers},
    {"other:param-interface-client-connector-uni", createObject<CParamInterfaceClientConnectorUni>,
     CParamInterfaceClientConnectorUni::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace

const CCreatorEntry* paramLinkCreatorTable()
{
    return kParamLinkCreators;
}

} // namespace qlx
