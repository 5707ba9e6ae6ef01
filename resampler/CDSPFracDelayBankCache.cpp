#include "resampler/CDSPFracDelayBankCache.h"

#include "resampler/CDSPFracDelayBank.h"

#include <cassert>

namespace ztv {
namespace {

// Unlinks the first bank of the list that matches, moves it to the front and returns it;
// null when none matches.
template <class Matches>
CDSPFracDelayBank* findAndMoveToFront(CDSPFracDelayBank*& head, CDSPFracDelayBank* CDSPFracDelayBank::*next,
                                      Matches matches)
{
    CDSPFracDelayBank* previous = nullptr;
    for (CDSPFracDelayBank* bank = head; bank != nullptr; previous = bank, bank = bank->*next) {
        if (!matches(*bank))
            continue;
        if (previous != nullptr) {
            previous->*next = bank->*next;
            bank->*next = head;
            head = bank;
        }
        return bank;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<CDSPFracDelayBankCache> CDSPFracDelayBankCache::shared()
{
    static const std::shared_ptr<CDSPFracDelayBankCache> cache = std::make_shared<CDSPFracDelayBankCache>();
    return cache;
}

CDSPFracDelayBankCache::~CDSPFracDelayBankCache()
{
    CDSPFracDelayBank::destroyList(fracHead_);
    CDSPFracDelayBank::destroyList(wholeHead_);
}

CDSPFracDelayBank* CDSPFracDelayBankCache::addReference(CDSPFracDelayBank* bank)
{
    if (bank->referenceCount_++ == 0)
        bank->cache_ = shared_from_this();
    return bank;
}

CDSPFracDelayBank* CDSPFracDelayBankCache::makeBank(int requestedFractionCount, int order, int extraRowCount,
                                                    double attenuationDb, bool isSecondTable)
{
    auto* bank = new CDSPFracDelayBank(requestedFractionCount, order, extraRowCount, attenuationDb, isSecondTable);
    bank->cache_ = shared_from_this();
    return bank;
}

CDSPFracDelayBank* CDSPFracDelayBankCache::acquireFrac(double attenuationDb, bool isSecondTable)
{
    const double key = CDSPFracDelayBank::findDesignRow(attenuationDb, isSecondTable).attenuationDb;
    std::lock_guard<std::mutex> guard(lock_);
    CDSPFracDelayBank* bank = findAndMoveToFront(fracHead_, &CDSPFracDelayBank::next_, [&](const CDSPFracDelayBank& b) {
        return b.isSecondTable_ == isSecondTable && b.attenuationDb_ == key;
    });
    if (bank != nullptr)
        return addReference(bank);

    bank = makeBank(-1, 3, 8, key, isSecondTable);
    bank->next_ = fracHead_;
    fracHead_ = bank;
    return bank;
}

// Called with the list at its soft limit: deals with its least recently used bank only, which
// is deleted when nobody holds it and otherwise moved to the front, so the list may outgrow
// the limit while all its banks are in use.
void CDSPFracDelayBankCache::makeRoomInWholeList()
{
    CDSPFracDelayBank* previous = nullptr;
    CDSPFracDelayBank* last = wholeHead_;
    while (last->next_ != nullptr) {
        previous = last;
        last = last->next_;
    }
    assert(previous != nullptr);
    previous->next_ = nullptr;
    if (last->referenceCount_ == 0) {
        CDSPFracDelayBank::destroyList(last);
        --wholeCount_;
    } else {
        last->next_ = wholeHead_;
        wholeHead_ = last;
    }
}

CDSPFracDelayBank* CDSPFracDelayBankCache::acquireWhole(int fractionCount, double attenuationDb, bool isSecondTable)
{
    const double key = CDSPFracDelayBank::findDesignRow(attenuationDb, isSecondTable).attenuationDb;
    std::lock_guard<std::mutex> guard(lock_);
    CDSPFracDelayBank* bank = findAndMoveToFront(wholeHead_, &CDSPFracDelayBank::next_, [&](const CDSPFracDelayBank& b) {
        return b.requestedFractionCount_ == fractionCount && b.isSecondTable_ == isSecondTable &&
               b.attenuationDb_ == key;
    });
    if (bank != nullptr)
        return addReference(bank);

    if (wholeCount_ >= wholeSoftLimit)
        makeRoomInWholeList();
    bank = makeBank(fractionCount, 1, 2, key, isSecondTable);
    bank->next_ = wholeHead_;
    wholeHead_ = bank;
    ++wholeCount_;
    return bank;
}

void CDSPFracDelayBankCache::release(CDSPFracDelayBank* bank)
{
    // The bank's hold on the cache is dropped after the lock is left: when it is the last one,
    // the cache goes, and every bank with it.
    std::shared_ptr<CDSPFracDelayBankCache> hold;
    {
        std::lock_guard<std::mutex> guard(lock_);
        assert(bank->referenceCount_ > 0);
        if (--bank->referenceCount_ == 0)
            hold = std::move(bank->cache_);
    }
}

int CDSPFracDelayBankCache::getWholeCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return wholeCount_;
}

} // namespace ztv
