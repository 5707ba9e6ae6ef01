// A window renderer for tests of the window procedure: each event it gets writes
// "name key=value ..." (parameters in map order) to a list the test sets; one event may be made to
// fail.
#pragma once

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "UI/Windows/CWindowRenderer.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qlx::test {

inline constexpr const char* kEvents[] = {"activate-window", "close-app",   "close-window", "deactivate-window",
                                          "drop-files",      "focus-lost",  "key-press",    "key-release",
                                          "mouse-button",    "mouse-exit",  "mouse-move",   "mouse-wheel",
                                          "mouse-xbutton",   "paint"};

class CRecordingRenderer : public CWindowRenderer {
public:
    static inline std::vector<std::string>* sSeen = nullptr;
    static inline const char* sFailingEvent = nullptr;

    static CObject* create() { return new CRecordingRenderer; }
    static void registerHandlers(CClassEventTable& table)
    {
        CWindowRenderer::registerHandlers(table);
        registerAll(table, std::make_index_sequence<std::size(kEvents)>());
    }

private:
    template <size_t... Index>
    static void registerAll(CClassEventTable& table, std::index_sequence<Index...>)
    {
        (table.addEvent<&CRecordingRenderer::onEvent<Index>>(kEvents[Index]), ...);
    }
    template <size_t Index>
    CErrorChain* onEvent(CAttrMap& parameters)
    {
        std::string line = kEvents[Index];
        for (auto& entry : parameters)
            line += " " + entry.key.toUtf8() + "=" + entry.value.getText().toUtf8();
        if (sSeen)
            sSeen->push_back(line);
        if (sFailingEvent && line.rfind(sFailingEvent, 0) == 0)
            return QLX_ERROR("@qlxstr_Test_onEvent_Failed Handler failed.");
        return nullptr;
    }
};

} // namespace qlx::test
