// Blocks of the user-interface data set's source, for tests that build trees of their own around the
// program's templates.
#pragma once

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
    std::ifstream in(ZENTROVA_SOURCE_DIR "/Gfx/UserInterface.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t start = xml.find("<template name=\"" + name + "\"");
    EXPECT_NE(start, std::string::npos) << name;
    const std::size_t close = xml.find('>', start);
    if (start == std::string::npos || close == std::string::npos)
        return "";
    // A template without children ends with its own tag.
    const std::size_t end = xml[close - 1] == '/' ? close + 1 : xml.find("</template>", start);
    if (end == std::string::npos)
        return "";
    std::string block = xml.substr(start, xml[close - 1] == '/' ? end - start : end + 11 - start);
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
