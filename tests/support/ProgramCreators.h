// The program's creator tables as one table, with some rows taken by others: a test's subclass of
// a window, or a plain object in place of the window renderer.
#pragma once

#include "Apps/zentrova/AppCreatorTable.h"
#include "Core/Objects/CCreatorRegistry.h"

#include <string>
#include <vector>

namespace testsupport {

// The rows, ended by an empty one; a replacement takes the place of the program's row of its tag.
inline std::vector<qlx::CCreatorEntry> programCreatorsReplacing(const std::vector<qlx::CCreatorEntry>& replacements)
{
    std::vector<qlx::CCreatorEntry> rows;
    for (const qlx::CCreatorEntry* table : qlx::programCreatorTables())
        for (const qlx::CCreatorEntry* row = table; row->create; ++row) {
            qlx::CCreatorEntry kept = *row;
            for (const qlx::CCreatorEntry& replacement : replacements)
                if (std::string(replacement.tag) == row->tag)
                    kept = replacement;
            rows.push_back(kept);
        }
    rows.push_back({"", nullptr, nullptr});
    return rows;
}

} // namespace testsupport
