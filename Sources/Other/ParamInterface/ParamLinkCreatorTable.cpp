#include "Other/ParamInterface/ParamLinkCreatorTable.h"

#include "Other/ParamInterface/CParamInterfaceUni.h"

namespace qlx {

namespace {

const CCreatorEntry kParamLinkCreators[] = {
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
