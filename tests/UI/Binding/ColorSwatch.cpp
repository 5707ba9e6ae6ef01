// The colour swatch: the colour names its flagged children give by index.
#include "../Views/ViewTestSupport.h"

#include "UI/Binding/CColorSwatch.h"

#include <string>

namespace {

using namespace qlx;

// A swatch is loaded with five children that differ in flag, index and colour, and then asked for
// colour names by index, including indexes that are unused, negative or far too large.
class ColorSwatches : public viewtest::ViewFixture {};

TEST_F(ColorSwatches, FlaggedChildrenGiveTheirColourByIndexTheLaterWinning)
{
    ASSERT_TRUE(loadXml(R"(<root><ui:color-swatch name="swatch">
        <core:object name="c1" is-color="true" index="2" color="Panel"/>
        <core:object name="c2" is-color="true" index="2" color="ListText"/>
        <core:object name="c3" is-color="true" color="Button"/>
        <core:object name="c4" index="3" color="Action"/>
        <core:object name="c5" is-color="false" index="4" color="Text"/>
      </ui:color-swatch></root>)"));
    auto* swatch = dynamic_cast<CColorSwatch*>(lastTree()->findObject("swatch"));
    ASSERT_TRUE(swatch);
    // c1 and c2 share index 2 and count once, and c3 without an index takes 0. c4 lacks the flag
    // and c5 has it false, so neither adds an entry.
    EXPECT_EQ(swatch->getColorCount(), 2);
    const struct {
        int index;
        const char* color; // null: no swatch
    } cases[] = {{0, "Button"}, {2, "ListText"}, {3, nullptr}, {4, nullptr}, {-1, nullptr}, {1000, nullptr}};
    for (const auto& c : cases) {
        const CFlexString* color = swatch->findColorName(c.index);
        EXPECT_EQ(color ? color->toUtf8() : std::string("(none)"), c.color ? c.color : "(none)") << c.index;
    }
}

} // namespace
