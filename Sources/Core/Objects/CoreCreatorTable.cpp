/*
 * Lists the object classes that can be created by name, pairing each name with its creating
 * function and the function that registers its handlers.
 */
#include "Core/Objects/CoreCreatorTable.h"

#include "Core/Objects/CAttrDoubler.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Objects/CStdEventBridge.h"
#include "Core/Objects/CTimerQueued.h"

namespace qlx {

namespace {

// The accessor returns no length, so the row with null functions must stay last.
const CCreatorEntry kCoreCreators[] = {
    {"core:attr-doubler", createObject<CAttrDoubler>, CAttrDoubler::registerHandlers},
    {"core:object", CObject::create, CObject::registerHandlers},
    {"core:shared-attribute", createObject<CSharedAttribute>, CSharedAttribute::registerHandlers},
    {"core:timer", createObject<CTimerQueued>, CTimerQueued::registerHandlers},
    {"ui:ui-event-bridge", CStdEventBridge::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace

const CCreatorEntry* coreCreatorTable()
{
    return kCoreCreators;
}

} // namespace qlx
