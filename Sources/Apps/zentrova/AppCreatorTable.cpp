#include "Apps/zentrova/AppCreatorTable.h"

#include "Core/Objects/CObject.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"

namespace qlx {

namespace {

// "font" and "imageset" are classes of the UI layer that its table does not list yet; the two
// "ui:" tags stand for views still to be built, as plain objects so the data sets load meanwhile.
const CCreatorEntry kAppCreators[] = {
    {"font", CFontObject::create, CObject::registerHandlers},
    {"imageset", CImageSetObject::create, CImageSetObject::registerHandlers},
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
