/*
 * Moves the resampler's FFT measurements between its exported string and one application-data
 * item, byte for byte.
 */
#include "Apps/zentrova/FftWisdom.h"

#include "Core/App/CAppData.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Streams/CompressedRecord.h"
#include "resampler/CDSPFFTObject.h"

#include <cstring>
#include <string>

namespace qlx {

namespace {

constexpr char kWisdomItem[] = "wisdom";

} // namespace

bool loadFftWisdom(CAppData& store)
{
    CInlineBuf<std::uint8_t> payload;
    store.read(kWisdomItem, payload, recordIdAppData, false);
    // Size 0 means there is nothing to import: it returns before the import, so only an item with
    // bytes can reach the log line.
    if (payload.size() == 0)
        return false;
    const std::string bytes(reinterpret_cast<const char*>(payload.data()), std::size_t(payload.size()));
    if (ztv::CDSPFFTObject::importWisdom(bytes))
        return true;
    writeDebugLog("FFT wisdom ignored: the stored item is damaged or from another library version");
    return false;
}

void storeFftWisdom(CAppData& store)
{
    const std::string bytes = ztv::CDSPFFTObject::exportWisdom();
    CInlineBuf<std::uint8_t> payload;
    // Sized without a terminator: the load takes the string's length from the payload's size.
    payload.allocate(std::int32_t(bytes.size()));
    std::memcpy(payload.data(), bytes.data(), bytes.size());
    store.write(kWisdomItem, payload, nullptr, recordIdAppData);
}

} // namespace qlx
