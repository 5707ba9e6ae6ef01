// The interface scale as a user sets it in the Interface settings, for tests of the program's
// windows: stored where the settings keep it, and taken up by an open window.
#pragma once

#include "Core/App/CAppData.h"
#include "Core/Objects/CObject.h"

#include <string>

namespace apptest {

// The scale stored as the Interface settings store it when the user picks one from the list; an
// item is written only when it changes (each write goes to the disk).
inline void setInterfaceScale(double scale)
{
    const struct {
        const char* name;
        std::string value;
    } items[] = {{"ui-scale-usesr", "false"}, {"ui-scale", std::to_string(scale)}};
    for (const auto& item : items) {
        qlx::CFlexString stored;
        qlx::CAppDataLocal::instance().readString(stored, item.name, "");
        if (stored.toUtf8() != item.value)
            qlx::CAppDataLocal::instance().writeString(item.name, qlx::CFlexString(item.value.c_str()), nullptr);
    }
}

// The scale stored, and the window of the renderer computing its scale again
// ("update-window-scale"), as every open window does once the setting changed.
[[nodiscard]] inline qlx::CErrorChain* rescaleWindow(qlx::CObject& renderer, double scale)
{
    constexpr int32_t kRecomputeScale = 2;
    setInterfaceScale(scale);
    qlx::CAttrMap mode;
    mode.valueFor("mode").setInt(kRecomputeScale);
    return renderer.runEvent("update-window-scale", mode);
}

} // namespace apptest
