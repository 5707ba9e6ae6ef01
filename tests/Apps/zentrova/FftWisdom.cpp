// The FFT measurements kept through the application data: stored, loaded again, and a damaged
// item ignored with a debug-log line.
#include "Apps/zentrova/FftWisdom.h"

#include "Core/App/CAppData.h"
#include "Core/Streams/CompressedRecord.h"

#include "support/DebugLogRecorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qlx;

TEST(FftWisdom, StoredWisdomLoadsAgainAndADamagedOneIsIgnoredAndLogged)
{
    testsupport::TempFolder folder("fft-wisdom");
    CAppData store("Maker/", "", "WisdomTest_");
    store.setBaseFolders((folder.path().string() + "/program/").c_str(), (folder.path().string() + "/user/").c_str());
    EXPECT_FALSE(loadFftWisdom(store)); // nothing stored yet

    storeFftWisdom(store);
    CInlineBuf<std::uint8_t> stored;
    store.read("wisdom", stored, recordIdAppData, true);
    ASSERT_GT(stored.size(), 0);
    EXPECT_TRUE(loadFftWisdom(store));

    const struct {
        const char* name;
        int keptBytes; // -1: all, one byte in the middle flipped
    } damages[] = {{"flipped byte", -1}, {"cut short", 10}, {"foreign bytes", 0}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        CInlineBuf<std::uint8_t> payload;
        if (damage.keptBytes < 0) {
            payload.allocate(stored.size());
            for (int index = 0; index < stored.size(); ++index)
                payload[index] = stored[index];
            payload[stored.size() / 2] ^= 0x20;
        } else if (damage.keptBytes > 0) {
            payload.allocate(damage.keptBytes);
            for (int index = 0; index < damage.keptBytes; ++index)
                payload[index] = stored[index];
        } else {
            const std::string foreign = "not the measurements of any library";
            payload.allocate(int(foreign.size()));
            for (int index = 0; index < payload.size(); ++index)
                payload[index] = std::uint8_t(foreign[std::size_t(index)]);
        }
        store.write("wisdom", payload, nullptr, recordIdAppData);
        testsupport::DebugLogRecorder log;
        EXPECT_FALSE(loadFftWisdom(store));
        EXPECT_EQ(log.take(), (std::vector<std::string>{
                                  "FFT wisdom ignored: the stored item is damaged or from another library version"}));
    }
}

} // namespace
