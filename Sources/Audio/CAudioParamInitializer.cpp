#include "Audio/CAudioParamInitializer.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioProcessDefBaseInit.h"

namespace qlx {

CErrorChain* CAudioParamInitializer::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    CAudioProcessDefBaseInit* definition = nullptr;
    if (CErrorChain* error = findObjectChecked(definition, getAttrString("path")))
        return QLX_PASS_OBJ(error, getFullName());
    CAudioParamCollector* collector = nullptr;
    if (CErrorChain* error = findObjectByAttr(collector, "param-collector", true))
        return QLX_PASS_OBJ(error, getFullName());
    definition->registerParams(getAttrString("base-name"), *collector);
    collector->linkParams();
    return nullptr;
}

} // namespace qlx
