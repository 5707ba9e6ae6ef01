#pragma once

// The cache of fractional-delay banks: a list for fractional interpolation (no limit: there are
// only as many keys as design rows) and a list for whole-ratio interpolation (soft limit of 12
// banks), both most recently used first and guarded by one lock, the bank lock. A bank that is
// missing is designed under the lock. Any thread may call it.
//
// A referenced bank holds the cache alive, so the process-wide cache and its banks are freed
// when the program has ended and the last bank has been released, whichever comes later.

#include <memory>
#include <mutex>

namespace ztv {

class CDSPFracDelayBank;

class CDSPFracDelayBankCache : public std::enable_shared_from_this<CDSPFracDelayBankCache>
{
public:
    static constexpr int wholeSoftLimit = 12;

    // The process-wide cache.
    static std::shared_ptr<CDSPFracDelayBankCache> shared();

    // Make one with std::make_shared: banks refer back to it.
    CDSPFracDelayBankCache() = default;
    ~CDSPFracDelayBankCache();

    CDSPFracDelayBankCache(const CDSPFracDelayBankCache&) = delete;
    CDSPFracDelayBankCache& operator=(const CDSPFracDelayBankCache&) = delete;

    // The bank for the design row of attenuationDb; one reference for the caller.
    CDSPFracDelayBank* acquireFrac(double attenuationDb, bool isSecondTable);
    CDSPFracDelayBank* acquireWhole(int fractionCount, double attenuationDb, bool isSecondTable);
    // Gives back one reference; the bank stays in its list.
    void release(CDSPFracDelayBank* bank);

    // Banks in the whole-ratio list.
    int getWholeCount() const;

private:
    CDSPFracDelayBank* addReference(CDSPFracDelayBank* bank);
    CDSPFracDelayBank* makeBank(int requestedFractionCount, int order, int extraRowCount, double attenuationDb,
                                bool isSecondTable);
    void makeRoomInWholeList();

    mutable std::mutex lock_;
    CDSPFracDelayBank* fracHead_ = nullptr;
    CDSPFracDelayBank* wholeHead_ = nullptr;
    int wholeCount_ = 0;
};

} // namespace ztv
