// The build's xmlc run on XML text written by a test or benchmark: the bytes the tree builder
// reads. The binary's target depends on the xmlc target.
#pragma once

#include "BuildPaths.h"
#include "support/TempFolder.h"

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
    const std::string command = buildpaths::binaryPath("/tools/xmlc") + " '" + input + "' '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    const std::string content = readWholeFile(output);
    compiled.assign(content.begin(), content.end());
    return status;
}

} // namespace testsupport
