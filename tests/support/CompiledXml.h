// Data sets written in a test: the build's xmlc compiles the XML text into the bytes that the tree
// builder reads. The test binary's folder depends on the xmlc target.
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

using CompiledBytes = std::vector<std::uint8_t>;

// Runs xmlc on the XML text; the exit status and, on success, the compiled bytes.
inline int compileXml(const std::string& xml, CompiledBytes& compiled)
{
    TempFolder folder("xmlc");
    const std::string input = folder.makeFile("in.xml", xml);
    const std::string output = folder / "out.bin";
    const std::string command =
        std::string(ZENTROVA_BINARY_DIR) + "/tools/xmlc '" + input + "' '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    const std::string content = readWholeFile(output);
    compiled.assign(content.begin(), content.end());
    return status;
}

// The compiled bytes; a test failure when xmlc refuses the text.
inline CompiledBytes compileXmlOrFail(const std::string& xml)
{
    CompiledBytes compiled;
    EXPECT_EQ(compileXml(xml, compiled), 0) << xml;
    return compiled;
}

} // namespace testsupport
