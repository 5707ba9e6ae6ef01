// The program's creator tables with a plain object in place of the window renderer, for trees of the
// real data set that are laid out and drawn without a window opening.
#pragma once

#include "Apps/zentrova/AppCreatorTable.h"
#include "Core/App/Application.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"

#include <string>
#include <vector>

namespace testsupport {

// The rows, ended by an empty one; a row of replacements takes the place of the program's row of
// its tag (a test's subclass of a window, say).
inline std::vector<qlx::CCreatorEntry> headlessCreators(const std::vector<qlx::CCreatorEntry>& replacements = {})
{
    std::vector<qlx::CCreatorEntry> rows;
    for (const qlx::CCreatorEntry* table : qlx::programCreatorTables())
        for (const qlx::CCreatorEntry* row = table; row->create; ++row) {
            qlx::CCreatorEntry kept = std::string(row->tag) == "ui:window-renderer"
                                          ? qlx::CCreatorEntry{row->tag, qlx::CObject::create, qlx::CObject::registerHandlers}
                                          : *row;
            for (const qlx::CCreatorEntry& replacement : replacements)
                if (std::string(replacement.tag) == row->tag)
                    kept = replacement;
            rows.push_back(kept);
        }
    rows.push_back({"", nullptr, nullptr});
    return rows;
}

// Runs the program's application with these tables around appMain; its exit code. Once a process,
// as the application runs.
inline int runWithHeadlessCreators(qlx::AppMainFunction appMain, const std::vector<qlx::CCreatorEntry>& replacements = {})
{
    static std::vector<qlx::CCreatorEntry> rows = headlessCreators(replacements);
    static const qlx::CCreatorEntry* const tables[] = {rows.data()};
    const char* const arguments[] = {"zentrova"};
    return qlx::runApplication(1, arguments, qlx::CApplicationSetup{tables}, appMain);
}

} // namespace testsupport
