#include "Apps/zentrova/AppCreatorTable.h"

#include "Core/Objects/CObject.h"

namespace qlx {

namespace {

// The two "ui:" tags stand for views still to be built, as plain objects so the data sets load
// meanwhile.
const CCreatorEntry kAppCreators[] = {
    {"ui:param-data", CObject::create, CObject::registerHandlers},
    {"ui:textview-p", CObject::create, CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace

const CCreatorEntry* appCreatorTable()
{
    return kAppCreators;
}

} // namespace qlx
