// The URL opener object: the address it hands on for its "url", and success whatever the desktop
// answers.
#include "UI/Shell/CURLOpener.h"

#include "Platform/UrlOpener.h"
#include "support/ObjectTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace objecttest;

// Swaps the platform's URL opener for a recording fake and runs the object's "open-url" event
// against it. The tests set "url", fire the event and read the address that reached openUrl; the
// fake returns a chosen answer, where nonzero stands for a failed start.
class CRecordingUrlOpener final : public IUrlOpener {
public:
    int openUrl(const std::string& address) override
    {
        addresses.push_back(address);
        return answer;
    }
    std::vector<std::string> addresses;
    int answer = 0;
};

class URLOpeners : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ensureCreator("ui:url-opener", createObject<CURLOpener>, CURLOpener::registerHandlers);
        opener = add(root, "url-opener", "ui:url-opener");
    }
    CRecordingUrlOpener fake;
    // Declared after fake, so it is destroyed first and the service does not outlive the object it
    // refers to.
    CScopedService<IUrlOpener> scoped{fake};
    CObject* opener = nullptr;
};

TEST_F(URLOpeners, BlanksBecomePercentTwentyAndNothingElseChanges)
{
    // Each blank becomes its own %20, an existing %20 is not escaped again, and an empty url still
    // reaches the opener.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.org/a  b", "https://example.org/a%20%20b"},
        {"https://example.org/a%20b", "https://example.org/a%20b"},
        {" x ", "%20x%20"},
        {"https://example.org/\xC3\xA9?q=1&r=2", "https://example.org/\xC3\xA9?q=1&r=2"},
        {"", ""},
    };
    for (const auto& [url, address] : cases) {
        EXPECT_EQ(takeFirstLine(opener->setAttrText("url", CFlexString::fromUtf8(url, int(std::string(url).size())), true)), "");
        EXPECT_EQ(takeFirstLine(opener->runEvent("open-url")), "");
        ASSERT_FALSE(fake.addresses.empty());
        EXPECT_EQ(fake.addresses.back(), address) << url;
    }
}

TEST_F(URLOpeners, AFailedStartStillSucceeds)
{
    // A nonzero answer shows up in the log alone; the event still returns no error.
    fake.answer = 2;
    LogRecorder log;
    EXPECT_EQ(takeFirstLine(opener->setAttrText("url", "https://example.org/", true)), "");
    EXPECT_EQ(takeFirstLine(opener->runEvent("open-url")), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Unable to open a web address (error 2).");
}

} // namespace
