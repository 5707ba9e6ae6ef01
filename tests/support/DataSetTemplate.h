// Blocks of the user-interface data set's source, for tests that build trees of their own around the
// program's templates.
#pragma once

#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The block of the run-time template of that name, as the user-interface data set's source has it;
// empty (and a failed test) when it is not there. Its fonts and image sets become the fixture's one
// font and set unless the test loads the real ones (isKeepingResources).
inline std::string dataSetTemplate(const std::string& name, bool isKeepingResources = false)
{
    std::ifstream in(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t start = xml.find("<template name=\"" + name + "\"");
    EXPECT_NE(start, std::string::npos) << name;
    const std::size_t close = xml.find('>', start);
    if (start == std::string::npos || close == std::string::npos)
        return "";
    // A template without children ends with its own tag; one with children at the end tag that
    // closes it, past those of the templates defined in its body.
    std::size_t end = close + 1;
    for (int depth = xml[close - 1] == '/' ? 0 : 1; depth > 0 && end != std::string::npos;) {
        const std::size_t open = xml.find("<template ", end);
        const std::size_t shut = xml.find("</template>", end);
        if (shut == std::string::npos)
            return "";
        if (open < shut && xml[xml.find('>', open) - 1] != '/') {
            ++depth;
            end = open + 1;
        } else if (open < shut) {
            end = open + 1;
        } else {
            --depth;
            end = shut + 11;
        }
    }
    std::string block = xml.substr(start, end - start);
    for (const char* resource : {"font", "is"}) {
        if (isKeepingResources)
            break;
        const std::string prefix = std::string("\"shared::") + resource;
        for (std::size_t at; (at = block.find(prefix + ".")) != std::string::npos;)
            block.replace(at, block.find('"', at + 1) + 1 - at, prefix + "\"");
    }
    return block;
}

// A window template's block without its renderer, which would open a native window as soon as the
// view is laid out.
inline std::string withoutRenderer(std::string block)
{
    const std::size_t start = block.find("<ui:window-renderer");
    const std::string close = "</ui:window-renderer>";
    const std::size_t end = block.find(close, start);
    EXPECT_NE(end, std::string::npos) << "the block has a renderer";
    if (start != std::string::npos && end != std::string::npos)
        block.erase(start, end + close.size() - start);
    return block;
}

} // namespace testsupport
