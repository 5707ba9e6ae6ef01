/*
 * Passes visualisation frames from the audio interface client to listeners registered by slot
 * name. The timer child drives onTimer, which ages listeners, smooths the measured tick rate and
 * requests data at that rate. Replies come in through readVizData, which delivers due frames at
 * once and queues later ones by time stamp until a following reply's reference time reaches them.
 * Listener entries link both paths: a delivery resets the age that the timer raises. init binds
 * the client, and the timer is made when "fps" is first handled.
 */
#include "UI/Windows/CVizExchange.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Streams/CMemoryReader.h"
#include "Platform/SystemClock.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr double kDefaultInactiveSeconds = 0.5;
constexpr double kHighestRate = 144.0;

} // namespace

CVizExchange::CVizExchange() : mLastTick(readPerformanceCounter()) {}

CVizExchange::~CVizExchange() = default;

void CVizExchange::registerHandlers(CClassEventTable& table)
{
    CObject::registerHandlers(table);
    table.addAttr<&CVizExchange::attrFps>("fps");
    table.addEvent<&CVizExchange::onTimer>("on-timer");
}

CErrorChain* CVizExchange::attrFps(CAttrValue& value)
{
    mRate = std::max(value.getDouble(), 1.0);
    double timeout = getAttrDouble("inactive-timeout");
    if (timeout < 0.01)
        timeout = kDefaultInactiveSeconds;
    // Converts seconds to whole ticks, rounded up so that a short timeout still gives at least one
    // tick: 0.5 s at 60 per second is 30. Timeouts below 0.01, zero and negative ones included,
    // were replaced by the default above.
    mInactiveTimeout = std::int32_t(std::ceil(timeout * mRate));
    if (mTimer) {
        if (CErrorChain* error = mTimer->setAttrDouble("fps", mRate, true))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    CAttrMap creation;
    creation.valueFor("fps").setDouble(mRate);
    creation.valueFor("order-asc").setInt(-1000);
    CObject* timer = nullptr;
    CErrorChain* error = createChild(timer, getAttrString("timer-tag"), "timer", true, &creation, nullptr);
    if (error) {
        // A child made before its initialisation failed goes again, so that nothing ticks.
        if (timer)
            destroyObject(timer);
        return QLX_PASS_OBJ(error, getFullName());
    }
    mTimer = timer;
    // Restarts the measurement, so that the time between construction and the timer's creation
    // does not count as one very long tick.
    mLastTick = readPerformanceCounter();
    listenObject(mTimer->getFullName(), "tick", "on-timer");
    return nullptr;
}

CErrorChain* CVizExchange::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    mRate = std::max(getAttrDouble("fps"), 1.0);
    mMeasuredRate = mRate;
    // Both smoothing stages start at the nominal interval, so the measured rate begins at the
    // requested one instead of climbing from zero.
    mIntervalStage1 = 1.0 / mRate;
    mIntervalStage2 = 1.0 / mRate;
    mClient.init(*this, CFlexString(), CFlexString(), nullptr, "interface-client");
    mClient.setRequired(true);
    mIsActive = true;
    if (CAudioInterfaceClient* client = mClient.getChecked()) {
        client->setVizProcessor(this);
        client->requestExportSlotNames();
    }
    return nullptr;
}

CErrorChain* CVizExchange::onTimer()
{
    // stopViz suspends only this ageing; the measurement and the requests below go on. With a
    // limit of 30, an unfed entry counts up to 30 on thirty ticks, is cleared on the next one and
    // is then left alone until a frame resets it.
    if (mIsActive)
        for (auto& slot : mListeners)
            for (auto& listener : slot.value) {
                CVizListenerEntry& entry = listener.value;
                if (entry.ticksSinceFed != mInactiveTimeout)
                    ++entry.ticksSinceFed;
                else if (!entry.isStale) {
                    listener.key->clearViz();
                    entry.isStale = true;
                }
            }
    const std::int64_t now = readPerformanceCounter();
    const double elapsed = double(now - mLastTick) / performanceCounterFrequency();
    mLastTick = now;
    // Two smoothing stages with a gain that shrinks at high rates, and a weight that lets large
    // differences through fast and damps jitter.
    const double ratio = std::tanh(mMeasuredRate / 60.0);
    // Falls from about 0.35 at very low rates to about 0.18 at 60 and 0.06 at 144, so that fast
    // ticks are averaged over more samples.
    const double gain = 0.35 - 0.3 * ratio * ratio;
    mIntervalStage1 += (elapsed - mIntervalStage1) * gain;
    mIntervalStage2 += (mIntervalStage1 - mIntervalStage2) * gain;
    // The tiny addend keeps the division finite for a zero interval; the clamp limits the result
    // to 1 through 144.
    const double momentary = std::clamp(1.0 / (mIntervalStage2 + 1e-15), 1.0, kHighestRate);
    // Ranges from 0.02 with no difference towards 1 for a large one; a difference of 8 gives about
    // 0.77.
    const double weight = 0.98 * std::tanh(std::fabs(momentary - mMeasuredRate) * 0.125) + 0.02;
    mMeasuredRate += (momentary - mMeasuredRate) * gain * weight;
    double requested = std::round(mMeasuredRate);
    if (requested <= 0)
        requested = 1;
    if (CAudioInterfaceClient* client = mClient.getChecked())
        client->requestVizData(requested);
    return nullptr;
}

void CVizExchange::clearClient()
{
    // Erasing the queue also deletes its frames, which the pending entries own. The listeners stay
    // registered; marking them stale keeps onTimer from clearing them a second time.
    mPendingFrames.clear();
    for (auto& slot : mListeners)
        for (auto& listener : slot.value) {
            listener.key->clearViz();
            listener.value.isStale = true;
        }
}

void CVizExchange::releaseDueFrames(double referenceTime)
{
    // The map is ordered by time stamp, so the first later frame ends the search. At reference
    // time 2.0, stamps 1.5 and 2.0 are delivered and 2.5 stays queued.
    while (auto* earliest = mPendingFrames.first()) {
        if (earliest->key > referenceTime)
            return;
        for (CVizPendingFrame* pending : earliest->value)
            deliverFrame(pending->slotName, *pending->frame);
        // Only now are the frames deleted, after each listener has had its chance to copy from
        // them.
        mPendingFrames.erase(earliest);
    }
}

// The message is a reference time followed by blocks of frame count, slot name and frames; a count
// of zero ends it. A read error stops at once, while frames handled before it stay delivered or
// queued.
CErrorChain* CVizExchange::readVizData(CMemoryReader& message)
{
    double referenceTime = 0;
    if (CErrorChain* error = message.read64(referenceTime))
        return QLX_PASS_OBJ(error, getFullName());
    // Runs before the new frames are read, so that older queued frames reach the listeners ahead
    // of those in this message.
    releaseDueFrames(referenceTime);
    CFlexString slotName;
    for (;;) {
        std::uint32_t frameCount = 0;
        if (CErrorChain* error = message.read32(frameCount))
            return QLX_PASS_OBJ(error, getFullName());
        if (frameCount == 0)
            return nullptr;
        if (CErrorChain* error = message.readString(slotName))
            return QLX_PASS_OBJ(error, getFullName());
        for (std::uint32_t index = 0; index < frameCount; ++index) {
            CAudioVizData* frame = nullptr;
            if (CErrorChain* error = CAudioVizData::createFromStream(message, &frame))
                return QLX_PASS_OBJ(error, getFullName());
            if (!frame)
                continue;
            if (frame->time <= referenceTime) {
                deliverFrame(slotName, *frame);
                delete frame;
                continue;
            }
            CVizPendingFrame* pending = mPendingFrames.findOrInsert(frame->time)->value.addNew();
            pending->slotName = slotName;
            // From here the queue entry owns the frame and deletes it when erased; the branch for
            // due frames deletes its own.
            pending->frame = frame;
        }
    }
}

CErrorChain* CVizExchange::readExportSlotNames(CMemoryReader& message)
{
    std::uint32_t count = 0;
    if (CErrorChain* error = message.read32(count))
        return QLX_PASS_OBJ(error, getFullName());
    // The new list replaces the old one entirely. A read error part way leaves the names read so
    // far and sends no event.
    mExportSlotNames.clear();
    for (std::uint32_t index = 0; index < count; ++index) {
        std::uint32_t slotId = 0;
        if (CErrorChain* error = message.read32(slotId))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = message.readString(mExportSlotNames.findOrInsert(slotId)->value))
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (CErrorChain* error = sendEvent("export-slot-names-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CVizExchange::deliverFrame(const CFlexString& slotName, const CAudioVizData& frame)
{
    auto* slot = mListeners.find(slotName);
    if (!slot)
        return;
    for (auto& listener : slot->value) {
        CVizListenerEntry& entry = listener.value;
        if (frame.kind != entry.slotKey)
            continue;
        // The channel filter applies only to frames of a negative kind.
        if (entry.secondFilter != -1 && entry.secondFilter != frame.channel && frame.kind < 0)
            continue;
        // A frame with index -1 passes whatever the filter: a filter of 2 accepts indexes 2 and -1
        // but rejects 3.
        if (entry.thirdFilter != -1 && entry.thirdFilter != frame.index && frame.index != -1)
            continue;
        entry.ticksSinceFed = 0;
        entry.isStale = false;
        listener.key->processVizData(slotName, frame, 0);
    }
}

std::int32_t CVizExchange::addListener(const CFlexString& slotName, std::int32_t exportSlot, CVizListener* listener,
                                       const CVizListenerEntry& filters)
{
    // Checked before the entry is made, so that without a client the map stays unchanged.
    CAudioInterfaceClient* client = mClient.getChecked();
    if (!client)
        return 0;
    auto* node = mListeners.findOrInsert(slotName)->value.findOrInsert(listener);
    // The entry's id is 0 only when it was just made.
    if (node->value.listenerId != 0)
        client->unlistenViz(node->value.listenerId);
    CVizListenerEntry& added = node->value;
    // Copies the whole of filters, its id and ageing fields included, so these must be set
    // afterwards. The old id had to be unlistened earlier, because this line overwrites it.
    added = filters;
    added.listenerId = client->listenViz(exportSlot, slotName);
    added.ticksSinceFed = 0;
    added.isStale = false;
    return added.listenerId;
}

const CVizListenerEntry* CVizExchange::findEntry(const CFlexString& slotName, CVizListener* listener)
{
    auto* slot = mListeners.find(slotName);
    auto* found = slot ? slot->value.find(listener) : nullptr;
    return found ? &found->value : nullptr;
}

// Ends the registrations at the client only; the entries remain in mListeners with their old ids.
void CVizExchange::unlistenAll()
{
    CAudioInterfaceClient* client = mClient.getChecked();
    if (!client)
        return;
    for (auto& slot : mListeners)
        for (auto& listener : slot.value)
            client->unlistenViz(listener.value.listenerId);
}

void CVizExchange::release()
{
    // Detaches only while this exchange is still the processor, so that a successor is not
    // removed. Both this and unlistenAll come before the base release.
    if (CAudioInterfaceClient* client = mClient.resolve())
        if (client->getVizProcessor() == this)
            client->setVizProcessor(nullptr);
    unlistenAll();
    CObject::release();
}

} // namespace qlx
