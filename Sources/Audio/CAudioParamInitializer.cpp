#include "Audio/CAudioParamInitializer.h"

#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamRegistry.h"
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
    // After the registries' initial state: a master applies its first program to every parameter,
    // which would otherwise overwrite the user's stored items with that program's values. The
    // stored values win, and a missing item keeps the program's value.
    definition->registerSharedStorages(getAttrString("base-name"), *collector);
    for (CAudioParamRegistry* registry : collector->getRegistries())
        registry->adoptRestoredState();
    return nullptr;
}

} // namespace qlx
