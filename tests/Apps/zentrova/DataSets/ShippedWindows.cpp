// The interface's windows as the program's data set makes them, without a display: each made from
// its template under the main window, as the program's buttons open them, and read for what a user
// meets in them: the lists their drop-downs open, the rows and checkboxes they hold, the commands
// and bindings that make their lists scroll, rename and apply.
#include "Audio/ParamTestSupport.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "UI/Lists/CValueList.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"

#include "support/ErrorText.h"
#include "support/HeadlessCreators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace qlx;
using testsupport::takeFirstLine;
using testsupport::text;

// Runs check on the program's tree, with one window made from templateName under the main window
// ("" for none), inside the program's application.
void withWindow(const char* templateName, const std::function<void(CObject& root, CObject* window)>& check)
{
    paramtest::TempAppData appData;
    static std::vector<CCreatorEntry> rows = testsupport::headlessCreators();
    static const CCreatorEntry* const tables[] = {rows.data()};
    static const std::function<void(CObject&, CObject*)>* gCheck = nullptr;
    static const char* gTemplate = nullptr;
    gCheck = &check;
    gTemplate = templateName;
    const char* const arguments[] = {"zentrova"};
    const auto run = [](CCommandLine&) -> CErrorChain* {
        CObject* root = nullptr;
        if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
            return error;
        CObject* mainWindow = root->findObject("ui.main-window");
        CObject* window = nullptr;
        if (*gTemplate) {
            if (CErrorChain* error = mainWindow->createChild(window, gTemplate, "window", true, nullptr, nullptr))
                ADD_FAILURE() << gTemplate << ": " << takeFirstLine(error);
        }
        (*gCheck)(*root, window);
        CObject::destroyObject(root);
        return nullptr;
    };
    ASSERT_EQ(runApplication(1, arguments, CApplicationSetup{tables}, run), 0);
}

// The paragraphs of the popup list a drop-down opens: the popup made under the drop-down with the
// parameters of its "popup-params", as its press hands them to "popup-toggle".
std::vector<std::string> popupParagraphs(CObject& dropDown)
{
    std::vector<std::string> paragraphs;
    const CObject* params = dropDown.findObject(".popup-params");
    if (!params)
        return paragraphs;
    CAttrMap assignments;
    for (const CObject* param : params->getChildren())
        assignments.valueFor(param->getAttrString("attr")).setText(param->getAttrString("value"));
    CObject* popup = nullptr;
    if (CErrorChain* error =
            dropDown.createChild(popup, params->getAttrString("popup-tag"), "popup", true, &assignments, nullptr)) {
        ADD_FAILURE() << takeFirstLine(error);
        return paragraphs;
    }
    if (const auto* list = dynamic_cast<const CTextView*>(popup->findObject(".frame.list")))
        for (int32_t index = 0; index < list->getWrapper()->getParagraphCount(); ++index)
            paragraphs.push_back(list->getWrapper()->getParagraph(index).mStoredText.toUtf8());
    CObject::destroyObject(popup);
    return paragraphs;
}

TEST(ShippedWindows, TheInterfaceScaleDropDownOpensTheSevenScales)
{
    withWindow("ui:win-settings", [](CObject&, CObject* window) {
        ASSERT_NE(window, nullptr);
        CObject* dropDown = window->findObject(".scale.selector.dropdown");
        ASSERT_NE(dropDown, nullptr);
        const std::vector<std::string> expected{"80%", "90%", "100%", "110%", "125%", "150%", "175%"};
        EXPECT_EQ(popupParagraphs(*dropDown), expected);
    });
}

} // namespace
