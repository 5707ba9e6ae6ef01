// The program's creator tables with a plain object in place of the window renderer, for benchmarks
// that time render passes of their own (RenderPass.h) on trees of the real data set, with no window
// opening.
#pragma once

#include "Apps/zentrova/AppCreatorTable.h"
#include "Core/App/Application.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"

#include <string>
#include <vector>

namespace testsupport {

// The rows, ended by an empty one.
inline std::vector<qlx::CCreatorEntry> headlessCreators()
{
    std::vector<qlx::CCreatorEntry> rows;
    for (const qlx::CCreatorEntry* table : qlx::programCreatorTables())
        for (const qlx::CCreatorEntry* row = table; row->create; ++row)
            rows.push_back(std::string(row->tag) == "ui:window-renderer"
                               ? qlx::CCreatorEntry{row->tag, qlx::CObject::create, qlx::CObject::registerHandlers}
                               : *row);
    rows.push_back({"", nullptr, nullptr});
    return rows;
}

// Runs the program's application with these tables around appMain; its exit code.
inline int runWithHeadlessCreators(qlx::AppMainFunction appMain)
{
    static std::vector<qlx::CCreatorEntry> rows = headlessCreators();
    static const qlx::CCreatorEntry* const tables[] = {rows.data()};
    const char* const arguments[] = {"zentrova"};
    return qlx::runApplication(1, arguments, qlx::CApplicationSetup{tables}, appMain);
}

} // namespace testsupport
