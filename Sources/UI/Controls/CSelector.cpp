// The selector row: building the buttons with their commands, and the one active button.
#include "UI/Controls/CSelector.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Text/NumberText.h"
#include "UI/Controls/CButton.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CValueList.h"

namespace qlx {

namespace {

// The view commands of every button: the mouse event, the selector's event it runs, and the
// parameters of the mouse event passed on.
struct SButtonCommand {
    const char* name;
    const char* onEvent;
    const char* runEvent;
    // Null when the command passes on no parameter of the mouse event.
    const char* forwardParams;
};
// There is no entry for the left press: a button becomes active on release. Each runEvent must
// match an event name in registerHandlers, or the command finds no handler of the selector.
constexpr SButtonCommand kButtonCommands[] = {
    {"cmd-release", "mouse-release", "button-released", nullptr},
    {"cmd-cancel", "mouse-cancel-r", "button-cancelled-r", nullptr},
    {"cmd-press-r", "mouse-press-r", "button-pressed-r", nullptr},
    {"cmd-release-r", "mouse-release-r", "button-released-r", nullptr},
    {"cmd-enter", "mouse-enter", "button-enter", nullptr},
    {"cmd-exit", "mouse-exit", "button-exit", nullptr},
    {"cmd-xbutton", "mouse-xbutton-release", "button-xbutton", "xbutton"},
};

// The selector's attribute copied to the button's when it is not empty (or always).
void copyAttr(CObject& from, const char* name, CAttrMap& to, const char* toName, bool isAlways)
{
    const CFlexString& text = from.getAttrString(name);
    if (isAlways || !text.isEmpty())
        to.valueFor(toName).setText(text);
}

} // namespace

void CSelector::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CSelector::attrActiveButton>("active-button");
    table.addEvent<&CSelector::onButtonEnter>("button-enter");
    table.addEvent<&CSelector::onButtonExit>("button-exit");
    table.addEvent<&CSelector::onButtonCancelledR>("button-cancelled-r");
    table.addEvent<&CSelector::onButtonPressedR>("button-pressed-r");
    table.addEvent<&CSelector::onButtonReleased>("button-released");
    table.addEvent<&CSelector::onButtonReleasedR>("button-released-r");
    table.addEvent<&CSelector::onButtonXbutton>("button-xbutton");
    table.addEvent<&CSelector::onRebuildButtons>("rebuild-buttons");
}

// The order matters: splitting entries needs the separator, building the row needs the title list,
// and setActiveButton can only keep an index whose button already exists.
CErrorChain* CSelector::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mSeparator = getAttrString("separator-char");
    mTitleList.init(*this, CFlexString(), CFlexString(), nullptr, "button-title-list");
    // A change of the list's values rebuilds the whole row through onRebuildButtons.
    mTitleList.addEventLink("values-changed", "rebuild-buttons");
    if (CErrorChain* error = createButtons())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setActiveButton(getAttrInt("active-button"), false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Splits at the last separator, so titles may contain it: with ":" the entry "A:B:7" gives the
// title "A:B" and the key "7". Without a separator both are the whole entry. Either output may be
// null if it is not wanted.
void CSelector::splitEntry(const CFlexString& entry, CFlexString* title, CFlexString* key) const
{
    int at = -1;
    if (!mSeparator.isEmpty())
        for (int index = entry.length() - 1; index >= 0 && at < 0; --index)
            if (entry.unitAt(index) == mSeparator.unitAt(0))
                at = index;
    if (title)
        *title = at < 0 ? entry : entry.substring(0, at);
    if (key)
        *key = at < 0 ? entry : entry.substring(at + 1);
}

// Replaces the whole row. The active index survives by position, and the active button's old entry
// is kept until the end, where syncActiveTitle decides whether the selection still means the same
// thing.
CErrorChain* CSelector::createButtons()
{
    CFlexString previous;
    for (int32_t index = 0; index < mButtons.count(); ++index) {
        CButton* old = mButtons[index];
        // Must be read before the button is released. It stays empty when no button was active, as
        // on a first build, and then syncActiveTitle leaves the selection alone.
        if (index == mActiveIndex)
            previous = old->getAttrString("real-title");
        if (CErrorChain* error = old->setAttrInt("is-hidden", 1, true))
            return QLX_PASS_OBJ(error, getFullName());
        old->releaseBridged();
    }
    // Drops the pointers to the released buttons before new ones are appended.
    mButtons.setCount(0);

    int32_t count = getAttrInt("button-count");
    COwnedArray<CFlexString> entries;
    // A title list overrides "button-count", even with no titles, which gives an empty row.
    // Without a list there are no entries, so each button gets the "?" texts below.
    if (CValueList* list = mTitleList.resolve()) {
        entries = list->getTitles();
        count = entries.count();
    }
    // One map serves the whole row; the active state and both titles are overwritten for each
    // button.
    CAttrMap attributes;
    copyAttr(*this, "button-inner-border", attributes, "inner-border", false);
    attributes.valueFor("is-right-click-allowed").setInt(getAttrBool("is-right-click-allowed") ? 1 : 0);
    attributes.valueFor("placement").setText("left");
    copyAttr(*this, "button-width", attributes, "width", true);
    copyAttr(*this, "button-height", attributes, "height", false);
    copyAttr(*this, "button-color", attributes, "color", false);
    const CFlexString& buttonTag = getAttrString("button-tag");
    for (int32_t index = 0; index < count; ++index) {
        attributes.valueFor("is-active").setInt(index == mActiveIndex ? 1 : 0);
        if (index < entries.count()) {
            CFlexString title;
            splitEntry(*entries[index], &title, nullptr);
            // The full entry with its key is kept beside the visible title, because
            // syncActiveTitle compares keys after the next rebuild.
            attributes.valueFor("real-title").setText(*entries[index]);
            attributes.valueFor("title").setText(title);
        } else {
            attributes.valueFor("real-title").setText("?");
            attributes.valueFor("title").setText("?");
        }
        // The position gives the name: "button0", "button1" and so on.
        CFlexString name("button");
        name.append(formatInt(index));
        CButton* button = nullptr;
        if (CErrorChain* error = createChild(button, buttonTag, name, true, &attributes, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = addButtonCommands(*button, index))
            return QLX_PASS_OBJ(error, getFullName());
        // Appended only once its commands exist, so mButtons holds no button that failed halfway.
        mButtons.append(button);
    }
    // One layout pass after the loop covers the whole row.
    if (mArea)
        if (CErrorChain* error = mArea->updateLayout())
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateActiveButton())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = syncActiveTitle(previous))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Links a button back to the selector. A holder child carries the button's index as a parameter,
// and each command names the selector as its target and the holder as its parameter source. That
// is how onButtonReleased learns which button was meant.
CErrorChain* CSelector::addButtonCommands(CButton& button, int32_t index)
{
    CObject* holder = nullptr;
    // Created before the commands, which refer to it by its full name and share it.
    if (CErrorChain* error =
            button.createChild(holder, getAttrString("run-event-params-tag"), "run-event-params", true, nullptr, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    CAttrMap param;
    param.valueFor("attr").setText("index");
    // The index is fixed when the button is made; a changed order therefore needs a rebuild.
    param.valueFor("value").setInt(index);
    CObject* paramData = nullptr;
    if (CErrorChain* error = holder->createChild(paramData, getAttrString("param-data-tag"), "param", true, &param, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    const CFlexString& commandTag = getAttrString("view-command-tag");
    for (const SButtonCommand& command : kButtonCommands) {
        CAttrMap attributes;
        attributes.valueFor("on-event").setText(command.onEvent);
        attributes.valueFor("run-event").setText(command.runEvent);
        attributes.valueFor("run-event-target").setText(getFullName());
        attributes.valueFor("run-event-params").setText(holder->getFullName());
        if (command.forwardParams)
            attributes.valueFor("run-event-forward-params").setText(command.forwardParams);
        CObject* made = nullptr;
        if (CErrorChain* error = button.createChild(made, commandTag, command.name, true, &attributes, nullptr))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

CErrorChain* CSelector::updateActiveButton()
{
    if (CErrorChain* error = setActiveButton(mActiveIndex, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Makes one button active and the others inactive. An index without a button clears the selection:
// 5 in a row of three leaves all inactive and mActiveIndex at -1.
CErrorChain* CSelector::setActiveButton(int32_t index, bool)
{
    // Choosing the active button again does not touch the attributes, so a click cannot switch it
    // off.
    if (index == mActiveIndex)
        return nullptr;
    // Stays -1 unless the loop meets the index, so mActiveIndex never names a missing button after
    // a full pass.
    mActiveIndex = -1;
    for (int32_t i = 0; i < mButtons.count(); ++i) {
        if (i == index)
            mActiveIndex = i;
        if (CErrorChain* error = mButtons[i]->setAttrInt("is-active", i == index ? 1 : 0, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    return nullptr;
}

// Keeps the selection after a rebuild only if the key at the active position is unchanged. With
// ":" as separator, "Red:1" becoming "Rouge:1" keeps it, while "Blue:2" in that place selects the
// first button. The old key is not searched for at other positions.
CErrorChain* CSelector::syncActiveTitle(const CFlexString& previous)
{
    if (mActiveIndex < 0 || previous.isEmpty())
        return nullptr;
    // A rebuilt row too short for the active index has no entry there: its key counts as changed.
    bool isKeyChanged = mActiveIndex >= mButtons.count();
    if (!isKeyChanged) {
        CFlexString before, after;
        splitEntry(previous, nullptr, &before);
        splitEntry(mButtons[mActiveIndex]->getAttrString("real-title"), nullptr, &after);
        isKeyChanged = !(before == after);
    }
    if (!isKeyChanged)
        return nullptr;
    // With -2 the early return of setActiveButton cannot apply, so button 0 is set even if 0 was
    // the active index before. In an empty row the result is -1.
    mActiveIndex = -2;
    if (CErrorChain* error = setActiveButton(0, false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Writing the attribute takes the same path as a click, so an index outside the row clears the
// selection here too.
CErrorChain* CSelector::attrActiveButton(CAttrValue& value)
{
    if (CErrorChain* error = setActiveButton(value.getInt(), false))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelector::onButtonReleased(CAttrMap& parameters)
{
    bool isValid = false;
    // The index comes as text from the parameter that addButtonCommands attached to the button.
    // Text that is not a number becomes -1, which leaves no button active.
    int32_t index = parseIntFlex(parameters.valueFor("index").getText(), &isValid);
    if (!isValid)
        index = -1;
    if (CErrorChain* error = setActiveButton(index, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CSelector::onRebuildButtons()
{
    if (CErrorChain* error = createButtons())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// These events are accepted without effect on the row; among the button events only
// onButtonReleased changes the selection.
CErrorChain* CSelector::onButtonEnter(CAttrMap&) { return nullptr; }
CErrorChain* CSelector::onButtonExit(CAttrMap&) { return nullptr; }
CErrorChain* CSelector::onButtonCancelledR(CAttrMap&) { return nullptr; }
CErrorChain* CSelector::onButtonPressedR(CAttrMap&) { return nullptr; }
CErrorChain* CSelector::onButtonReleasedR(CAttrMap&) { return nullptr; }
CErrorChain* CSelector::onButtonXbutton(CAttrMap&) { return nullptr; }

} // namespace qlx
