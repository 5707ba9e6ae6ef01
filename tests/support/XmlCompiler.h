// Data sets for tests, compiled from XML text by the build's xmlc.
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// Runs xmlc on the XML text; the exit status and, on success, the compiled bytes.
inline int compileXml(const std::string& xml, std::vector<std::uint8_t>& compiled)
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

// The compiled bytes; fails the test when xmlc refuses the text.
inline std::vector<std::uint8_t> compileXml(const std::string& xml)
{
    std::vector<std::uint8_t> compiled;
    EXPECT_EQ(compileXml(xml, compiled), 0) << xml;
    return compiled;
}

} // namespace testsupport
