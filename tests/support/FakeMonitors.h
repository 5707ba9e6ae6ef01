// A fixed list of monitors for tests, set as the current monitor service.
#pragma once

#include "Platform/Monitors.h"

#include <utility>
#include <vector>

namespace qlx {

class CFakeMonitors final : public IMonitors {
public:
    explicit CFakeMonitors(std::vector<CMonitorInfo> monitors) : mMonitors(std::move(monitors)) {}
    std::vector<CMonitorInfo> listMonitors() override { return mMonitors; }

private:
    std::vector<CMonitorInfo> mMonitors;
};

} // namespace qlx
