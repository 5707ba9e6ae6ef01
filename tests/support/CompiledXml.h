// Data sets written in a test: the build's xmlc compiles the XML text into the bytes that the tree
// builder reads. The test binary's folder depends on the xmlc target.
#pragma once

#include "support/XmlCompiler.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The compiled bytes; a test failure when xmlc refuses the text.
inline CompiledBytes compileXmlOrFail(const std::string& xml)
{
    CompiledBytes compiled;
    EXPECT_EQ(compileXml(xml, compiled), 0) << xml;
    return compiled;
}

} // namespace testsupport
