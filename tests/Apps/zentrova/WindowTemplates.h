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
    return controltest::withoutRenderer(block);
}

} // namespace apptest
