// CSelector: a view that builds a row of buttons at run time, one per entry of a title list (or
// "button-count" buttons titled "?"), and keeps at most one of them active, like radio buttons. It
// learns of clicks only through the view commands it adds to every button, which run its
// "button-..." events with the button's "index". The buttons are its children, owned by the tree;
// the row only refers to them. No tag of its own (CSelectorFPS has one). User-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

#include <cstdint>

namespace qlx {

class CButton;
class CValueList;

class CSelector : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    // Binds the title list (its "values-changed" rebuilds the row), builds the row and applies
    // "active-button".
    [[nodiscard]] CErrorChain* initChilds() override;

    // setActiveButton with the current active index, not from the user.
    [[nodiscard]] virtual CErrorChain* updateActiveButton();
    // Makes button index active and every other inactive; an index outside the row leaves none
    // active (active index -1). fromUser tells a click from a setting.
    [[nodiscard]] virtual CErrorChain* setActiveButton(int32_t index, bool fromUser);
    [[nodiscard]] virtual CErrorChain* attrActiveButton(CAttrValue& value);
    // The other mouse actions on a button: points where a subclass may react; nothing here.
    [[nodiscard]] virtual CErrorChain* onButtonEnter(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onButtonExit(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onButtonCancelledR(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onButtonPressedR(CAttrMap& parameters);
    // A click: the button of the parameter "index" becomes active (none when it is no number).
    [[nodiscard]] virtual CErrorChain* onButtonReleased(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onButtonReleasedR(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onButtonXbutton(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onRebuildButtons();
    // After a rebuild: the active position stays only when its entry's key is unchanged, else the
    // first button becomes active. previous is the real title of the old active button.
    [[nodiscard]] virtual CErrorChain* syncActiveTitle(const CFlexString& previous);

    // Rebuilds the row: the old buttons hidden at once and destroyed later through the event
    // bridge, new ones from the run-time templates.
    [[nodiscard]] CErrorChain* createButtons();

    int32_t getActiveIndex() const { return mActiveIndex; }
    const CInlineArray<CButton*>& getButtons() const { return mButtons; }

private:
    // The part of an entry before the separator's last occurrence (title) and after it (key); the
    // whole entry for both without a separator or when the entry lacks it.
    void splitEntry(const CFlexString& entry, CFlexString* title, CFlexString* key) const;
    // The button's "run-event-params" with its "param", and its seven view commands.
    [[nodiscard]] CErrorChain* addButtonCommands(CButton& button, int32_t index);

    int32_t mActiveIndex = -2; // -2 nothing chosen yet, -1 none active, else the active button
    CInlineArray<CButton*> mButtons; // not owned: children of the selector
    CTarget<CValueList*> mTitleList;
    CFlexString mSeparator;
};

} // namespace qlx
