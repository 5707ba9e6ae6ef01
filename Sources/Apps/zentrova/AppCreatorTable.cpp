#include "Apps/zentrova/AppCreatorTable.h"

#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Apps/zentrova/Windows/CBatchWindow.h"
#include "Apps/zentrova/Windows/CProcessManagerWindow.h"
#include "Audio/AudioCreatorTable.h"
#include "Core/Objects/CObject.h"
#include "Core/Objects/CoreCreatorTable.h"
#include "Other/ParamInterface/ParamLinkCreatorTable.h"
#include "UI/UICreators.h"

namespace qlx {

namespace {

// "ui:param-data" (an attribute and its value among a command's parameters) and "ui:textview-p" (a
// paragraph of a value list's item texts, read by the list) carry attributes only: plain objects.
const CCreatorEntry kAppCreators[] = {
    {"ui:batch-window", createObject<CBatchWindow>, CBatchWindow::registerHandlers},
    {"ui:param-data", CObject::create, CObject::registerHandlers},
    {"ui:process-manager-window", createObject<CProcessManagerWindow>, CProcessManagerWindow::registerHandlers},
    {"ui:textview-p", CObject::create, CObject::registerHandlers},
    // The main window.
    {"ui:win-app", createObject<CAppMainWindow>, CAppMainWindow::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace

const CCreatorEntry* appCreatorTable()
{
    return kAppCreators;
}

std::span<const CCreatorEntry* const> programCreatorTables()
{
    static const CCreatorEntry* const tables[] = {coreCreatorTable(), audioCreatorTable(), paramLinkCreatorTable(),
                                                  kUiViewCreators, appCreatorTable()};
    return tables;
}

} // namespace qlx
