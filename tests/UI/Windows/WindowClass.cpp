// The program's window classes: both names under the prefix, a second registration accepted and
// never undone by the instance that did not make it.
#include "Platform/MessageLoop.h"
#include "UI/Windows/CWindowClass.h"

#include "support/ObjectTestSupport.h"
#include "support/UnusedWindowProc.h"

#include <memory>

namespace qlx {
namespace {

using objecttest::takeFirstLine;
using testsupport::unusedProc;

bool isRegistered(const char* name)
{
    // Registering a taken name fails; a free one is given back at once.
    const int error = registerWindowClass({name, unusedProc, 0, ECursorShape::none});
    if (error == 0) {
        EXPECT_EQ(unregisterWindowClass(name), 0);
    }
    return error == kErrorClassExists;
}

TEST(WindowClass, ASecondRegistrationIsAcceptedAndLeftToTheFirst)
{
    const char* const uiName = "Test maker app UIWindow";
    const char* const bridgeName = "Test maker app Bridge";
    auto first = std::make_unique<CWindowClass>();
    ASSERT_EQ(takeFirstLine(first->init("Test maker app ")), "");
    EXPECT_EQ(first->getUIClassName().toUtf8(), uiName);
    EXPECT_EQ(first->getBridgeClassName().toUtf8(), bridgeName);

    WindowHandle window;
    ASSERT_EQ(createClassWindow(uiName, window), 0);
    EXPECT_EQ(getWindowClassStyle(window), CS_OWNDC | CS_DBLCLKS);
    EXPECT_EQ(getWindowClassCursor(window), ECursorShape::arrow);
    destroyWindow(window);
    ASSERT_EQ(createClassWindow(bridgeName, window), 0);
    EXPECT_EQ(getWindowClassStyle(window), 0u);
    destroyWindow(window);

    auto second = std::make_unique<CWindowClass>();
    EXPECT_EQ(takeFirstLine(second->init("Test maker app ")), "");
    second.reset();
    EXPECT_TRUE(isRegistered(uiName));
    EXPECT_TRUE(isRegistered(bridgeName));
    first.reset();
    EXPECT_FALSE(isRegistered(uiName));
    EXPECT_FALSE(isRegistered(bridgeName));
}

TEST(WindowClass, TheProgramRegistersItsClassesUnderItsPrefix)
{
    ASSERT_EQ(takeFirstLine(initWindowClasses()), "");
    EXPECT_EQ(CWindowClass::instance().getUIClassName().toUtf8(), "Quenlar zentrova app UIWindow");
    EXPECT_TRUE(isRegistered("Quenlar zentrova app UIWindow"));
    EXPECT_TRUE(isRegistered("Quenlar zentrova app Bridge"));
}

} // namespace
} // namespace qlx
