// The font of a caption, a text view and a read-out box: an empty "font-name" and one that names no
// font are errors of the view's own class, raised where its handler runs.
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace controltest {
namespace {

class FontNames : public ControlFixture {};

TEST_F(FontNames, ErrorsNameTheViewsOwnClass)
{
    CView* root = load("", R"(width="300" height="100")",
                       R"(<ui:caption name="caption" font-name="shared::font" title="A"/>)"
                       R"(<ui:textview name="text" font-name="shared::font" title="A"/>)"
                       R"(<ui:readout-alt name="box" font-name="shared::font"/>)");
    ASSERT_NE(root, nullptr);
    const struct {
        const char* view;
        const char* source; // of the first location line
    } views[] = {{"caption", "UI/Controls/CCaption( "}, {"text", "UI/Text/CTextView( "}, {"box", "UI/Controls/CReadOutAlt( "}};
    const std::pair<const char*, const char*> names[] = {{"", "Attribute 'font-name' is empty"},
                                                         {"shared::missing", "Font 'shared::missing' not found."}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.view);
        CView* target = find<CView>(root, (std::string("main.") + view.view).c_str());
        ASSERT_NE(target, nullptr);
        for (const auto& [name, message] : names) {
            const std::string lines = testsupport::takeAllLines(target->setAttrText("font-name", name, true));
            const size_t end = lines.find('\n');
            EXPECT_EQ(lines.substr(0, end), message);
            const std::string location = lines.substr(end + 1, lines.find('\n', end + 1) - end - 1);
            EXPECT_EQ(location.substr(0, std::strlen(view.source)), view.source) << lines;
            EXPECT_EQ(location.substr(location.find(" // ")), std::string(" // main.") + view.view) << lines;
        }
    }
}

} // namespace
} // namespace controltest
