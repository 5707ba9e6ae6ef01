// The application's window templates as the user-interface data set has them, for headless tests:
// made with another tag (a test's class) and without their renderer, which would open a native
// window as soon as the view is laid out.
#pragma once

#include "UI/Controls/ControlTestSupport.h"

#include <string>

namespace apptest {

inline std::string headlessWindowTemplate(const std::string& name, const std::string& tag)
{
    std::string block = controltest::dataSetTemplate(name);
    const std::size_t at = block.find(" tag=\"");
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos)
        block.replace(at, block.find('"', at + 6) + 1 - at, " tag=\"" + tag + "\"");
    const std::size_t start = block.find("<ui:window-renderer");
    const std::string close = "</ui:window-renderer>";
    const std::size_t end = block.find(close, start);
    EXPECT_NE(end, std::string::npos) << name << " has a renderer";
    if (start != std::string::npos && end != std::string::npos)
        block.erase(start, end + close.size() - start);
    return block;
}

} // namespace apptest
