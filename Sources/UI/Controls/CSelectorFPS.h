// CSelectorFPS ("ui:selector-fps"): a selector row bound to a numeric setting in application data
// (the interface's frame rate): the button whose title equals "value" is active, and a click on
// another button stores its title as the setting through "shared-attribute". User-interface thread.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Controls/CSelector.h"

namespace qlx {

class CSharedAttribute;

class CSelectorFPS : public CSelector {
public:
    static void registerHandlers(CClassEventTable& table);

    // The row, then the shared attribute, then the button of the current value.
    [[nodiscard]] CErrorChain* initChilds() override;
    // A click that changes the active button stores its title as the setting; the stored value
    // comes back through "value".
    [[nodiscard]] CErrorChain* setActiveButton(int32_t index, bool fromUser) override;
    [[nodiscard]] virtual CErrorChain* attrValue(CAttrValue& value);

    // "active-button" := the first button whose title, read as an integer (0 when it is none),
    // equals "value"; -1 when none does.
    [[nodiscard]] CErrorChain* selectByValue();

private:
    CTarget<CSharedAttribute*> mSharedAttribute;
};

} // namespace qlx
