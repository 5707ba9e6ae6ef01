// One pattern for every system service a test cannot run for real (clock, file system, clipboard,
// monitors, native windows, file dialog, URL opener): a neutral interface, its real backend, a fake
// in the tests, and the current instance, which a test may set.
//
// Each service declares, beside its interface, the real backend's accessor:
//     template <> IClock& CServiceSlot<IClock>::realBackend();
// and defines it in its backend file (…Posix.cpp, …X11.cpp). Any thread may read the current
// instance; a test sets it before the threads that use it start and restores it after they end.
#pragma once

#include <atomic>

namespace qlx {

template <class Interface>
class CServiceSlot {
public:
    // The instance a test set, else the real backend.
    static Interface& current() noexcept
    {
        Interface* service = sOverride.load(std::memory_order_acquire);
        return service ? *service : realBackend();
    }
    // Null restores the real backend. Returns the instance that was set before.
    static Interface* setCurrent(Interface* service) noexcept
    {
        return sOverride.exchange(service, std::memory_order_acq_rel);
    }
    static Interface& realBackend() noexcept;

private:
    static inline constinit std::atomic<Interface*> sOverride{nullptr};
};

// Sets a service for one scope (a test) and restores the previous instance at its end.
template <class Interface>
class CScopedService {
public:
    explicit CScopedService(Interface& service) : mPrevious(CServiceSlot<Interface>::setCurrent(&service)) {}
    ~CScopedService() { CServiceSlot<Interface>::setCurrent(mPrevious); }
    CScopedService(const CScopedService&) = delete;
    CScopedService& operator=(const CScopedService&) = delete;

private:
    Interface* mPrevious;
};

} // namespace qlx
