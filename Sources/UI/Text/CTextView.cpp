/*
 * Shows paragraphs of text through a CTextWrapper, which lays them out and holds selection, hover
 * and cursor, while the view supplies attributes, texts, colours and drawing. The text comes from
 * "title", or else from a dynamic list, a value list or the view's own content; a change in a list
 * passes through readTextSource and showTitles. updateCompactSize and handleViewAreaUpdate keep
 * the size attributes and the layout in step with each other. prepareDraw turns the visible lines
 * into records, which draw then paints sector by sector. init must run before the rest, since it
 * makes the wrapper.
 */
#include "UI/Text/CTextView.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "Other/Image/CCoverageMask.h"
#include "Other/Image/CImage.h"
#include "Other/Image/CImageLayer.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/CPreparedLayer.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Lists/CDynList.h"
#include "UI/Lists/CValueList.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace qlx {

namespace {

constexpr CFontObject::CNameMessages kFontNameMessages = {
    "@qlxstr_CTextView_attrFontName_FontNameEmpty Attribute 'font-name' is empty",
    "@qlxstr_CTextView_attrFontName_NoFont Font '%1' not found."};

// The tolerance comes from the first value alone: at 100, a gap of up to about 2.2e-14 counts as
// equal. When the first value is 0, a second one other than 0 differs, however small it is.
bool differs(double a, double b) { return std::fabs(a - b) > std::fabs(a) * 2.220446049250313e-16; }

} // namespace

void CTextView::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CTextView::attrFontName>("font-name");
    table.addAttr<&CTextView::attrIsParagraphHoverable>("is-paragraph-hoverable");
    table.addAttr<&CTextView::attrIsParagraphSelectable>("is-paragraph-selectable");
    table.addAttr<&CTextView::attrIsTextWrapped>("is-text-wrapped");
    table.addAttr<&CTextView::attrLineHeightModifier>("line-height-modifier");
    table.addAttr<&CTextView::attrMaxTextHeight>("max-text-height");
    table.addAttr<&CTextView::attrParagraphHoverColor>("paragraph-hover-color");
    table.addAttr<&CTextView::attrParagraphSelectColor>("paragraph-select-color");
    table.addAttr<&CTextView::attrParagraphSelectTextColor>("paragraph-select-text-color");
    table.addAttr<&CTextView::attrParagraphSpacing>("paragraph-spacing");
    table.addAttr<&CTextView::attrTextAlignment>("text-alignment");
    table.addAttr<&CTextView::attrTextAlignmentV>("text-alignment-v");
    table.addAttr<&CTextView::attrTextColor>("text-color");
    table.addAttr<&CTextView::attrTextColor1>("text-color1");
    table.addAttr<&CTextView::attrTextColor2>("text-color2");
    table.addAttr<&CTextView::attrTitle>("title");
    table.addEvent<&CTextView::onAutoClick>("auto-click");
    table.addEvent<&CTextView::onCopy>("copy");
    table.addEvent<&CTextView::onCursorTimer>("cursor-timer");
    table.addEvent<&CTextView::onEditboxTextChanged>("editbox-text-changed");
    table.addEvent<&CTextView::onEditboxTimer>("editbox-timer");
    table.addEvent<&CTextView::onPaste>("paste");
    table.addEvent<&CTextView::onTextSourceUpdate>("text-source-update");
    table.addEvent<&CTextView::onVirtualKeyboardPress>("virtual-keyboard-press");
}

CErrorChain* CTextView::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    // These settings are read once here and have no handler in the table above, so setting such an
    // attribute later does not reach the fields.
    mDisabledOpacity = getAttrDouble("disabled-paragraph-opacity");
    mSeparator = getAttrString("separator-char");
    mIsUpdateWhenFocused = getAttrBool("do-update-when-focused");
    mIsAcceptEnter = getAttrBool("is-accept-enter");
    mIsEditOnDoubleClick = getAttrBool("is-editbox-on-dblclick");
    // Editing on double click wins: with it on, both single-click modes are off whatever their
    // attributes say.
    mIsEditOnSingleClick = !mIsEditOnDoubleClick && getAttrBool("is-editbox-on-singleclick");
    mIsEditOnClick = !mIsEditOnDoubleClick && getAttrBool("is-editbox-on-click");
    mIsSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
    mIsVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
    if (CErrorChain* error = mTabGroup.join(*this, getAttrString("tab-group"), getAttrString("value-list-manual-tag")))
        return QLX_PASS_OBJ(error, getFullName());
    // The numbers returned here stand for the highlight rectangles: updateHighlightRects places
    // them, and draw fills or inverts them.
    mCursorRect = addDrawRect();
    mHoverRect = addDrawRect();
    mSelectedRect = addDrawRect();
    for (int32_t& rect : mSelectionRects)
        rect = addDrawRect();
    // Attribute methods such as attrParagraphSpacing use the wrapper without a null test, so it
    // must exist before one of them runs.
    mWrapper = std::make_unique<CTextWrapper>(*this);
    mWrapper->mIsPassword = getAttrBool("is-password");
    mWrapper->mIsReadOnly = getAttrBool("is-read-only");
    mWrapper->setAcceptChars(getAttrString("accept-chars"));
    mWrapper->mActivePrefix = getAttrString("active-paragraph-prefix");
    mWrapper->mIsAllowNoParagraphs = getAttrBool("allow-no-paragraphs");
    mIsTextWrapped = getAttrBool("is-text-wrapped");
    mWrapper->setTextWrapped(mIsTextWrapped);
    mWrapper->mMaxParagraphLength = getAttrInt("max-paragraph-length");
    mGlobalSettings.init(*this, "ui.global-settings", CFlexString(), nullptr, CFlexString());
    mGlobalSettings.setRequired(true);
    // The glyph is looked up only where paragraphs can be removed, so other views need not name an
    // image set for it.
    if (getAttrBool("is-paragraph-removable"))
        if (CErrorChain* error = findRemoveGlyph())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::findRemoveGlyph()
{
    if (getAttrString("remove-paragraph-image-set").isEmpty())
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CTextView_init_BadRemoveParagraphImageSet Image set not found");
    CImageSetObject* set = nullptr;
    if (CErrorChain* error = findObjectByAttr(set, "remove-paragraph-image-set", true))
        return error;
    const CImageSet* images = set->getImageSet();
    // A set that has not been loaded, an unknown range and an image without layers all end in the
    // same error below.
    const CImage* glyph = images ? images->getImage(images->findRange(getAttrString("remove-paragraph-glyph"))) : nullptr;
    if (!glyph || glyph->getLayerCount() == 0)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CTextView_init_BadRemoveGlyph Glyph not found");
    // A plain pointer into the image set: the set must stay loaded as long as this view may draw
    // the glyph.
    mRemoveGlyph = glyph->getLayer(0);
    return nullptr;
}

CErrorChain* CTextView::dumpTree(CObject* object, unsigned level, const COwnedArray<CFlexString>* extraLines)
{
    // Objects below the view that are no views are dumped through it: they keep their own lines.
    if (object && object != this)
        return CView::dumpTree(object, level, extraLines);
    // The caller's lines are const and may be null, so they are copied in front of the wrapper's
    // own metrics before the base class writes them out.
    COwnedArray<CFlexString> lines;
    if (extraLines)
        for (const CFlexString* line : *extraLines)
            lines.addCopy(*line);
    mWrapper->dumpMetrics(lines);
    if (CErrorChain* error = CView::dumpTree(object, level, &lines))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // The three text colours lie side by side from kTextSlot on, so "text-color2" goes to
    // kTextSlot + 2. itemColor relies on this when it adds an item's colorIndex.
    for (int32_t slot = 0; slot < 3; ++slot) {
        static constexpr const char* kNames[] = {"text-color", "text-color1", "text-color2"};
        mColorSlots->setSlotName(kTextSlot + slot, getAttrString(kNames[slot]));
    }
    // A title that is already set wins, and the text source is then not bound at all.
    if (mTitle.isEmpty())
        if (CErrorChain* error = bindTextSource())
            return QLX_PASS_OBJ(error, getFullName());
    if (const int32_t n = getAttrInt("max-item-count"); n > 0) {
        // Room for n paragraphs of one line with their spacing, plus one spare line, turned from
        // pixels into attribute units. With 5 items, lines of 20, a spacing of 4 and a scale of 2
        // this is (6 * 20 + 5 * 4) / 2 = 70. Setting it as an attribute sends it through
        // attrMaxTextHeight.
        const double height = ((n + 1) * (mWrapper->getAscent() + mWrapper->getDescent()) +
                               n * getAttrDouble("paragraph-spacing")) / getVisualScale();
        if (CErrorChain* error = setAttrDouble("max-text-height", height, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // Comes after the source is read, so that the paragraph to select is already there.
    mWrapper->selectParagraph(getAttrInt("selected-paragraph"));
    revealSelectedParagraph();
    return nullptr;
}

void CTextView::revealSelectedParagraph()
{
    // Until the deadline, runs of updateCompactSize scroll to this paragraph again, which keeps it
    // in view while the first sizes settle. After the deadline they leave the scroll position
    // alone.
    mScrollParagraph = mWrapper->mSelectedParagraph;
    mScrollUntil = getCurrentTime() + 1.0;
    if (mArea)
        mArea->getSolver()->queueCompactSizeUpdate(mArea);
}

CErrorChain* CTextView::bindTextSource()
{
    // Tries the dynamic list, then the value list, then the view's own content, and stops at the
    // first that is there. Both kinds of list report changes through "text-source-update", which
    // reads the titles again; the content texts are taken over just this once.
    mWrapper->clearParagraphs();
    mDynList.init(*this, CFlexString(), CFlexString(), nullptr, "text-source");
    if (mDynList.resolve()) {
        mParentListId = getAttrInt("dynamic-list-parent-id");
        mParentItem = getAttrInt("dynamic-list-parent-item");
        mDynList.addEventLink("dynamic-list-updated", "text-source-update");
        // prepareLine draws this arrow beside entries that have a sublist. While mArrowLayer is
        // null, no arrow is drawn.
        if (CImage* arrow = CImageSetObject::findImage("is.button", "DynListArrow", false))
            mArrowLayer = arrow->getLayerCount() > 0 ? arrow->getLayer(0) : nullptr;
        return readTextSource();
    }
    mValueList.init(*this, CFlexString(), CFlexString(), nullptr, "text-source");
    mValueList.setRequired(getAttrBool("is-text-source-forced"));
    mValueList.addEventLink("values-changed", "text-source-update");
    if (mValueList.resolve())
        return readTextSource();
    COwnedArray<CFlexString> texts;
    CValueList::collectContentTexts(*this, texts);
    for (const CFlexString* text : texts)
        addParagraph(*text);
    return updateCompactSize();
}

CErrorChain* CTextView::attrFontName(CAttrValue& value)
{
    const CFlexString& name = value.getText();
    // An empty name does not count as unchanged, so it goes on to findNamed and raises the error
    // there.
    if (!name.isEmpty() && name == mFontName)
        return nullptr;
    mFontName = name;
    const CFontObject* font = nullptr;
    // Returned without another wrapping: the default arguments of findNamed are evaluated at this
    // call, so the error already carries this place and the view's name.
    if (CErrorChain* error = CFontObject::findNamed(*this, name, font, kFontNameMessages))
        return error;
    if (CErrorChain* error = mWrapper->setFontObject(font))
        return QLX_PASS_OBJ(error, getFullName());
    // Another font changes the measures of the text, so the compact size and the scroll range have
    // to be worked out again.
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::attrIsParagraphHoverable(CAttrValue& value)
{
    mWrapper->mIsParagraphsHoverable = value.getBool();
    return nullptr;
}

CErrorChain* CTextView::attrIsParagraphSelectable(CAttrValue& value)
{
    mWrapper->mIsParagraphsSelectable = value.getBool();
    return nullptr;
}

CErrorChain* CTextView::attrIsTextWrapped(CAttrValue& value)
{
    if (value.getBool() != mIsTextWrapped) {
        mIsTextWrapped = value.getBool();
        mWrapper->setTextWrapped(mIsTextWrapped);
    }
    return nullptr;
}

CErrorChain* CTextView::attrLineHeightModifier(CAttrValue& value)
{
    mWrapper->setLineHeightModifier(value.getDouble());
    return nullptr;
}

CErrorChain* CTextView::attrMaxTextHeight(CAttrValue& value)
{
    // The limit is just stored here. It takes effect in handleViewAreaUpdate, where a value above
    // 1 makes "height" follow the text; the request below brings that update about.
    mMaxTextHeight = value.getDouble();
    requestAreaUpdate();
    return nullptr;
}

CErrorChain* CTextView::setSlot(int32_t slot, const CFlexString& name)
{
    // Colours are looked up from the slots when drawing is prepared, so a new name needs a repaint
    // but no new layout.
    mColorSlots->setSlotName(slot, name);
    invalidate();
    return nullptr;
}

CErrorChain* CTextView::attrParagraphHoverColor(CAttrValue& value) { return setSlot(kHoverSlot, value.getText()); }
CErrorChain* CTextView::attrParagraphSelectColor(CAttrValue& value) { return setSlot(kSelectSlot, value.getText()); }
CErrorChain* CTextView::attrParagraphSelectTextColor(CAttrValue& value) { return setSlot(kSelectTextSlot, value.getText()); }
CErrorChain* CTextView::attrTextColor(CAttrValue& value) { return setSlot(kTextSlot, value.getText()); }
CErrorChain* CTextView::attrTextColor1(CAttrValue& value) { return setSlot(kTextSlot + 1, value.getText()); }
CErrorChain* CTextView::attrTextColor2(CAttrValue& value) { return setSlot(kTextSlot + 2, value.getText()); }

CErrorChain* CTextView::attrParagraphSpacing(CAttrValue& value)
{
    mWrapper->setParagraphSpacing(value.getDouble());
    return nullptr;
}

CErrorChain* CTextView::setAlignment(int32_t alignment, bool isVertical)
{
    // The reference lets both directions share the comparison and the store. An unchanged
    // alignment ends here without a repaint.
    int32_t& stored = isVertical ? mAlignmentV : mAlignment;
    if (alignment == stored)
        return nullptr;
    stored = alignment;
    if (isVertical)
        mWrapper->setTextAlignmentV(alignment);
    else
        mWrapper->setTextAlignment(alignment);
    invalidate();
    return nullptr;
}

CErrorChain* CTextView::attrTextAlignment(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    // A text other than these three, the empty one included, centres the lines.
    return setAlignment(text == CFlexString("left")      ? CTextWrapper::kAlignLeft
                        : text == CFlexString("right")   ? CTextWrapper::kAlignRight
                        : text == CFlexString("justify") ? CTextWrapper::kAlignJustify
                                                         : CTextWrapper::kAlignCentre,
                        false);
}

CErrorChain* CTextView::attrTextAlignmentV(CAttrValue& value)
{
    return setAlignment(value.getText() == CFlexString("top") ? CTextWrapper::kAlignVTop : CTextWrapper::kAlignVCentre, true);
}

CErrorChain* CTextView::attrTitle(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    if (mIsFocused && !mIsUpdateWhenFocused)
        return nullptr; // the user's edit wins
    // Compares with the text as it was given, not with the display text, which may have been cut.
    // Two or more paragraphs are replaced even when the first one matches.
    if (mWrapper->getParagraphCount() <= 1 && text == mWrapper->getParagraph(0).mStoredText)
        return nullptr;
    mTitle = text;
    mWrapper->clearParagraphs();
    addParagraph(text);
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    // The earlier selection belonged to the replaced text, so a focused view selects the new text
    // as a whole.
    if (mIsFocused)
        mWrapper->selectAll(true);
    if (CErrorChain* error = sendEvent("title-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::onTextSourceUpdate()
{
    if (CErrorChain* error = readTextSource())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::sendTextChanged()
{
    if (CErrorChain* error = sendEvent("text-changed"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

int32_t CTextView::addParagraph(const CFlexString& text) { return mWrapper->addParagraph(text); }

// Searches from the end and returns what stands before the last separator: "a|b|c" with "|" gives
// "a|b". The title comes back whole when the separator is empty, does not occur or is longer than
// the title.
CFlexString CTextView::cutAtSeparator(const CFlexString& title, const CFlexString& separator)
{
    const int32_t length = separator.length();
    if (length == 0)
        return title;
    for (int32_t at = title.length() - length; at >= 0; --at)
        if (title.substring(at, length) == separator)
            return title.substring(0, at);
    return title;
}

// The result is cleared before the items are read, so the two must be different arrays. An index
// outside the list leaves nothing out, and all items are copied.
void CTextView::itemsWithoutRow(const COwnedArray<CFlexString>& items, int32_t index, COwnedArray<CFlexString>& kept)
{
    kept.clear();
    for (int32_t at = 0; at < items.count(); ++at)
        if (at != index)
            kept.addCopy(*items[at]);
}

// Fills two lists: mSourceTitles with the full titles, which deliverResult hands on, and a local
// one with the cut titles to show. Both use the same indexes unless "text-source-single-value"
// picks one title. When neither source is there, both stay empty and showTitles puts up the
// no-items text.
CErrorChain* CTextView::readTextSource()
{
    COwnedArray<CFlexString> titles;
    mSourceTitles.clear();
    int32_t activeIndex = -1;
    if (CDynList* list = mDynList.resolve()) {
        mListKey = list->getListKey(mParentListId, mParentItem);
        list->collectItemTitles(mListKey, mSourceTitles);
        for (int32_t index = 0; index < mSourceTitles.count(); ++index) {
            CFlexString title = cutAtSeparator(*mSourceTitles[index], mSeparator);
            // Missing states are updated first and then looked up again below. An item that still
            // has no state is shown without the marker.
            if (!list->findItemStates(mListKey))
                list->updateItemStates(mListKey);
            const CDynListItemStates* states = list->findItemStates(mListKey);
            const auto* state = states ? states->find(index) : nullptr;
            // The marker is added after the cut at the separator, so the cut cannot take it away.
            // Titles that cannot be selected get none.
            if (state && state->value.isUnavailable && isSelectableItemTitle(title)) {
                CFlexString marked(kUnavailableMarker);
                marked.append(title);
                title = marked;
            }
            titles.addCopy(title);
        }
        activeIndex = list->getSelectedIndex(mListKey);
    } else if (const CValueList* list = mValueList.resolve()) {
        mSourceTitles = list->getTitles();
        const int32_t single = getAttrInt("text-source-single-value");
        // A value of 0 or more shows a single title: 2 shows the third. An index past the end
        // gives one empty paragraph, not an empty list, so showTitles neither disables the view
        // nor shows the no-items text.
        if (single < 0) {
            for (const CFlexString* title : mSourceTitles)
                titles.addCopy(cutAtSeparator(*title, mSeparator));
        } else {
            titles.addCopy(single < mSourceTitles.count() ? cutAtSeparator(*mSourceTitles[single], mSeparator)
                                                          : CFlexString());
        }
    }
    if (CErrorChain* error = showTitles(titles, activeIndex))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::showTitles(const COwnedArray<CFlexString>& titles, int32_t activeIndex)
{
    mIsNoItems = false;
    if (CErrorChain* error = setAttrInt("is-disabled", titles.isEmpty() ? 1 : 0, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (titles.isEmpty()) {
        mWrapper->clearParagraphs();
        mIsNoItems = true;
    }
    // Surplus paragraphs go from the end, so the indexes of the others do not shift: with 5 shown
    // and 3 titles, paragraph 4 goes first, then 3.
    while (mWrapper->getParagraphCount() > titles.count())
        mWrapper->removeParagraph(mWrapper->getParagraphCount() - 1);
    for (int32_t j = 0; j < titles.count(); ++j) {
        // Existing paragraphs are kept and rewritten only where the text differs, which spares the
        // others a new layout.
        if (j >= mWrapper->getParagraphCount())
            addParagraph(*titles[j]);
        else if (!(mWrapper->getParagraph(j).mStoredText == *titles[j]))
            mWrapper->assignParagraphText(j, *titles[j]);
    }
    // Must follow the loop that removes surplus paragraphs: with no titles, that loop would take
    // this one away again.
    if (mIsNoItems)
        addParagraph(getAttrString("no-items-title"));
    // An index of -1, as value lists give it, leaves the active paragraph as it was.
    if (activeIndex >= 0)
        mWrapper->setActiveParagraph(activeIndex);
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    updateHighlightRects();
    invalidate();
    // Sent last, so that a receiver finds paragraphs, sizes and highlights already renewed.
    if (CErrorChain* error = sendEvent("text-source-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::checkSelectedParagraph(bool isSendEvent)
{
    const int32_t count = mWrapper->getParagraphCount();
    const int32_t selected = mWrapper->mSelectedParagraph;
    // -1 stands for no paragraph at all; otherwise the selection is brought into range, so 7 among
    // 5 paragraphs becomes 4.
    const int32_t clamped = count == 0 ? -1 : std::clamp(selected, 0, count - 1);
    if (clamped == selected && !mWrapper->getParagraph(clamped).mIsDisabled)
        return nullptr;
    if (isSendEvent)
        if (CErrorChain* error = sendEvent("selected-paragraph-changed"))
            return QLX_PASS_OBJ(error, getFullName());
    mWrapper->selectParagraph(clamped);
    return nullptr;
}

CErrorChain* CTextView::deliverResult(const CObject& resultTarget)
{
    // The receiver is found in two steps: this view's "result-target-redirect-attr" holds the name
    // of an attribute, and that attribute of the target names the object. When there is no such
    // object, the result is dropped without an error.
    CObject* receiver = findObject(resultTarget.getAttrString(getAttrString("result-target-redirect-attr")));
    if (!receiver)
        return nullptr;
    const int32_t selected = mWrapper->mSelectedParagraph;
    // Climbs to the outermost view, whose full name tells the receiver where the result comes
    // from.
    const CViewBasePlacement* root = this;
    while (root->mParentView)
        root = root->mParentView;
    CAttrMap parameters;
    CDynList* list = mDynList.resolve();
    if (list)
        if (CErrorChain* error = list->getItemParams(mListKey, selected, parameters))
            return QLX_PASS_OBJ(error, getFullName());
    // These entries are set after the item's own parameters, so they hold this view's values even
    // if the item brought the same names.
    parameters.valueFor("list-id").setInt(list ? mListKey : -1);
    parameters.valueFor("index").setInt(selected);
    // The receiver gets the full title, not the part cut at the separator. Where no source title
    // belongs to the selection, as with plain content texts, the paragraph's stored text is sent.
    parameters.valueFor("text").setLiteral(selected >= 0 && selected < mSourceTitles.count()
                                               ? *mSourceTitles[selected]
                                               : mWrapper->getParagraph(selected).mStoredText);
    parameters.valueFor("source-popup").setText(root->getFullName());
    if (CErrorChain* error = receiver->runEvent("popup-result", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    if (!mArea)
        return nullptr;
    CTextWrapper& w = *mWrapper;
    const double borders[4] = {mArea->getValue(varInnerLeft), mArea->getValue(varInnerTop),
                               mArea->getValue(varInnerRight), mArea->getValue(varInnerBottom)};
    // Unchanged borders keep the layout, which would otherwise be thrown away at each area update.
    // This has to come before getTextSize, which must measure with the new borders.
    if (differs(borders[0], w.mBorderLeft) || differs(borders[1], w.mBorderTop) ||
        differs(borders[2], w.mBorderRight) || differs(borders[3], w.mBorderBottom)) {
        w.mBorderLeft = borders[0];
        w.mBorderTop = borders[1];
        w.mBorderRight = borders[2];
        w.mBorderBottom = borders[3];
        w.invalidateLayout();
    }
    CLayoutSolver& solver = *mArea->getSolver();
    double width = 0, height = 0;
    w.getTextSize(width, height);
    // Remembering the height ends the round: setting "height" can bring on another area update,
    // which then finds the same text height and does nothing here.
    if (mMaxTextHeight > 1 && height != mLastTextHeight) {
        mLastTextHeight = height;
        const double h = height / getVisualScale();
        // Text less than 8 units over the limit still gets its full height, with 0.3 to spare;
        // beyond that the limit holds. With a limit of 200, a height of 205 gives 205.3 and one of
        // 210 gives 200.
        if (CErrorChain* error = setAttrDouble("height", h < mMaxTextHeight + 8 ? h + 0.3 : mMaxTextHeight, true))
            return QLX_PASS_OBJ(error, getFullName());
        solver.queueCompactSizeUpdate(mArea);
    }
    // The line breaks of wrapped text depend on this width, so the compact size is queued to be
    // worked out again. The comparison keeps an unchanged area from queuing itself over and over.
    if (total.width != w.getAvailableWidth()) {
        w.setAvailableWidth(total.width);
        solver.queueCompactSizeUpdate(mArea);
    }
    if (total.height != mAvailableHeight) {
        mAvailableHeight = total.height;
        w.setAvailableHeight(total.height);
        solver.queueCompactSizeUpdate(mArea);
    }
    updateHighlightRects();
    // The flag is cleared before the call, so that neither a nested update nor an error opens the
    // box a second time. Opening waits until here because the area and the borders are now known.
    if (std::exchange(mIsEditBoxPending, false))
        if (CErrorChain* error = openEditBox())
            return QLX_PASS_OBJ(error, getFullName());
    if (std::exchange(mIsKeyboardPending, false))
        if (CErrorChain* error = openVirtualKeyboard())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::updateCompactSize()
{
    double width = 0, height = 0;
    mWrapper->getTextSize(width, height);
    const double s = getVisualScale();
    // Unwrapped text has a width of its own to report; wrapped text takes the width it is given,
    // so no compact width is set for it.
    if (!mIsTextWrapped) {
        if (!mWrapper->mIsReadOnly)
            width += 2; // room for the cursor
        if (CErrorChain* error = setAttrDouble("compact-width", width / s, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // The layout counts in pixels and the attributes in unscaled units. Rounding up to a whole
    // pixel first keeps the last line from being cut: 30.2 at a scale of 2 gives 31 / 2 = 15.5.
    if (CErrorChain* error = setAttrDouble("compact-height", std::ceil(height) / s, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (mMaxTextHeight > 1 && height != mLastTextHeight)
        requestAreaUpdate(); // the height follows the text there
    // Has to run before the scrolling below, which reads the "ratio-y" that is set here.
    if (CErrorChain* error = updateScrollRange())
        return QLX_PASS_OBJ(error, getFullName());
    mWrapper->refreshCursor();
    if (getCurrentTime() < mScrollUntil) // a list opens scrolled to its selected item
        if (CErrorChain* error = scrollToParagraph(true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::scrollToParagraph(bool onlyWhenNotAtTop)
{
    if (mScrollParagraph < 0 || !mArea || mArea->getTotalRect().height < 1)
        return nullptr;
    // The ratio is the visible share of the text, so 1 - ratio is the largest offset. A missing
    // attribute counts as all visible. A remembered paragraph beyond the last one keeps this
    // starting value, the end of the text.
    const double ratio = findAttr("ratio-y") ? getAttrDouble("ratio-y") : 1.0;
    double offset = 1 - ratio;
    if (mScrollParagraph < mWrapper->getParagraphCount()) {
        const double top = mWrapper->getParagraph(mScrollParagraph).mY;
        double next = mScrollParagraph + 1 < mWrapper->getParagraphCount() ? mWrapper->getParagraph(mScrollParagraph + 1).mY : 0;
        // A paragraph at the very top needs no scrolling, so the present offset stays.
        if (top <= 1 && onlyWhenNotAtTop)
            return nullptr;
        // The last paragraph has no successor to mark its end, so its own top is used twice and
        // the view is centred on that edge.
        if (next < 1)
            next = top;
        double width = 0, height = 0;
        mWrapper->getTextSize(width, height);
        // Brings the middle of the paragraph to the middle of the view, as a share of the text
        // height. A top of 200, a next top of 220, a view of 100 and a text of 400 give (420 -
        // 100) * 0.5 / 400 = 0.4, so the view starts at 160. The clamp stops at both ends of the
        // text.
        offset = std::clamp(((top + next) - mArea->getClipRect().height) * 0.5 / height, 0.0, std::max(0.0, 1 - ratio));
    }
    if (CErrorChain* error = setAttrDouble("offset-y", offset, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateScroller())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::updateScrollRange()
{
    if (!mArea || !mIsScrollable || mArea->getClipRect().height < 1)
        return nullptr;
    double width = 0, height = 0;
    mWrapper->getTextSize(width, height);
    const CAreaRect& view = mArea->getClipRect();
    // The scrolled size is the text with its inner borders, in whole pixels.
    const double sizes[2] = {double(roundHalfAway(width + mArea->getValue(varInnerLeft) + mArea->getValue(varInnerRight))),
                             double(roundHalfAway(height + mArea->getValue(varInnerTop) + mArea->getValue(varInnerBottom)))};
    // The scroll bars' room is not the text's: a line is seen whole only left of the bar.
    const double visible[2] = {view.width - mArea->getValue(varScrollerWidth),
                               view.height - mArea->getValue(varScrollerHeight)};
    static constexpr const char* kOffsets[] = {"offset-x", "offset-y"};
    static constexpr const char* kRatios[] = {"ratio-x", "ratio-y"};
    for (int axis = 0; axis < 2; ++axis) {
        // 300 visible of 400 give a ratio of 0.75, and the offset may then reach 0.25. A ratio
        // above 0.99 counts as 1, so that a rounding remainder does not make the text scroll.
        // Content of at most 1 pixel counts as wholly visible, which also avoids a division by
        // zero.
        double ratio = sizes[axis] > 1 ? std::clamp(visible[axis] / sizes[axis], 0.0, 1.0) : 1.0;
        if (ratio > 0.99)
            ratio = 1;
        // The offset is lowered before the larger ratio is set, so the two together do not point
        // past the end in between.
        if (getAttrDouble(kOffsets[axis]) > 1 - ratio)
            if (CErrorChain* error = setAttrDouble(kOffsets[axis], 1 - ratio, true))
                return QLX_PASS_OBJ(error, getFullName());
        if (CErrorChain* error = setAttrDouble(kRatios[axis], ratio, true))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // The bar's arrows step by one line of this text.
    if (auto* bar = dynamic_cast<CView*>(findObject(".scroller-v.bar")))
        if (CErrorChain* error = bar->setAttrDouble("scroll-step-size", mWrapper->getLinePitch() / view.height, true))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateScroller())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CTextView::onTextSizeChanged() { requestAreaUpdate(); }

void CTextView::requestAreaUpdate()
{
    if (!mArea)
        return;
    mArea->setForceClipUpdate(); // reported even when its rectangles stay
    mArea->getSolver()->queueChangedArea(mArea);
}

void CTextView::updateHighlightRects()
{
    if (!mArea)
        return;
    const double width = mArea->getTotalRect().width;
    // An index without a paragraph gives a rectangle of no size, which hides the highlight. The
    // paragraph is fetched before that test, so getParagraph must return something readable for -1
    // too.
    const auto placeParagraph = [&](int32_t rect, int32_t index) {
        const CTextParagraph& paragraph = mWrapper->getParagraph(index);
        const bool isShown = index >= 0 && index < mWrapper->getParagraphCount();
        setDrawRect(rect, 0, paragraph.mY, isShown ? width : 0, isShown ? paragraph.mHeight : 0);
    };
    // The hover gives way on the selected paragraph, so that the two fills do not lie on top of
    // each other.
    placeParagraph(mHoverRect, mWrapper->mHoverParagraph == mWrapper->mSelectedParagraph ? -1 : mWrapper->mHoverParagraph);
    placeParagraph(mSelectedRect, mWrapper->mSelectedParagraph);
    for (int i = 0; i < 3; ++i) {
        const CTextWrapper::SRect& r = mWrapper->mSelectionRects[i];
        setDrawRect(mSelectionRects[i], r.x, r.y, r.width, r.height);
        // The flag is only raised here, not lowered; a highlight that has gone is hidden by its
        // empty rectangle.
        mHasHighlight = mHasHighlight || (r.width >= 1e-5 && r.height >= 1e-5);
    }
    // Two pixels wide at the cursor while it shows, the height of its line.
    const CTextLine* line = mWrapper->mIsCursorVisible ? mWrapper->lineAtY(mWrapper->mCursor.y, false) : nullptr;
    // Without a visible cursor on a line, all four values are 0 and nothing of the cursor shows.
    setDrawRect(mCursorRect, line ? mWrapper->mCursor.x : 0, line ? line->mY : 0, line ? 2 : 0, line ? line->mHeight : 0);
    mHasHighlight = mHasHighlight || line;
}

bool CTextView::isDisabledHere() const
{
    // A disabled view further up disables this one as well, so the whole chain is searched.
    for (const CViewBasePlacement* view = this; view; view = view->mParentView)
        if (view->mIsDisabled)
            return true;
    return false;
}

void CTextView::invalidateTextRect(double x, double y, double width, double height) { invalidateRect(CAreaRect{x, y, width, height}); }

CImage* CTextView::findTextImage(const CFlexString& setPath, const CFlexString& imageName)
{
    // The last argument makes an unknown image name show the first image of the set instead of
    // none.
    return CImageSetObject::findImage(setPath, imageName, true);
}

// Tries the text colour of the selection, then the item's own colour name, then the slot of its
// colorIndex. An inline image with a colour name keeps that colour even in the selected paragraph.
// The result may be null, and prepareLine then leaves the layer out.
const CColor* CTextView::itemColor(const CTextLineItem& item, const CTextParagraph& paragraph, bool isSelected, int32_t layer)
{
    if (isSelected && (item.followsTextColor || item.isGlyph) && mSelectTextColor)
        return mSelectTextColor;
    if (item.colorNameIndex >= 0 && item.colorNameIndex < paragraph.mColorNames.count()) {
        CFlexString name = *paragraph.mColorNames[item.colorNameIndex];
        // Layer 0 uses the plain name and higher layers add their number: "accent" in layer 2
        // becomes "accent[2]". Sixteen characters hold the longest 32-bit number with its
        // brackets.
        if (layer > 0) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "[%d]", layer);
            name.appendChars(suffix);
        }
        return mColorSlots->findNamedColor(name, 0);
    }
    return mColorSlots->getSlotColor(kTextSlot + int32_t(item.colorIndex));
}

bool CTextView::prepareDraw()
{
    // Null means that the view itself sets no such colour; draw then leaves out the fill, and
    // itemColor keeps the usual text colour. The pointers are fetched again at each preparation
    // because draw uses them directly.
    mHoverColor = mColorSlots->hasOwnSlotColor(kHoverSlot) ? mColorSlots->getSlotColor(kHoverSlot) : nullptr;
    mSelectColor = mColorSlots->hasOwnSlotColor(kSelectSlot) ? mColorSlots->getSlotColor(kSelectSlot) : nullptr;
    mSelectTextColor = mColorSlots->hasOwnSlotColor(kSelectTextSlot) ? mColorSlots->getSlotColor(kSelectTextSlot) : nullptr;
    if (!mArea) {
        mLines.clear();
        return true;
    }
    const CAreaRect& content = mArea->getTotalRect();
    // A position of 0, 0 stands for none waiting. The wrapper counts from the corner of the
    // content, hence the subtraction.
    if (mPendingHoverX != 0 || mPendingHoverY != 0) { // the item under the mouse after a removal
        mWrapper->trackMouse(mPendingHoverX - content.x, mPendingHoverY - content.y, false);
        mPendingHoverX = mPendingHoverY = 0;
    }
    const CAreaRect& view = mArea->getClipRect();
    const double top = view.y - content.y, bottom = top + view.height;
    int32_t count = 0;
    CTextLine* first = mWrapper->lineAtY(top, true);
    if (!first && mWrapper->getParagraphCount() > 0 && !mWrapper->getParagraph(0).mLines.isEmpty()) {
        // Between lines or above the first: the last line starting at or above top, else the first.
        first = mWrapper->getParagraph(0).mLines[0];
        while (first->mNext && first->mNext->mY <= top)
            first = first->mNext;
    }
    // Counts lines by their top edge: with a top of 50 and a view height of 100, a line at 140 is
    // taken and one at 150 is not.
    for (CTextLine* line = first; line && line->mY < bottom; line = line->mNext)
        ++count;
    // The records are kept from one preparation to the next and the array is only fitted at its
    // end, which saves building them anew.
    while (mLines.count() > count)
        mLines.removeAt(mLines.count() - 1);
    while (mLines.count() < count)
        mLines.addNew();
    CTextLine* line = first;
    // The vertical origin is rounded once for all lines, so a fractional scroll position shifts
    // them by the same amount.
    for (int32_t i = 0; i < count; ++i, line = line->mNext)
        prepareLine(*mLines[i], *line, content.x, std::round(content.y), view);
    placeRemoveGlyph(true);
    return true;
}

void CTextView::prepareLine(CTextViewLine& record, const CTextLine& line, double originX, double originY,
                            const CAreaRect& view)
{
    // Set even when the paragraph is being edited, since draw finds the lines of a sector by this
    // value and that of the following record.
    record.mY = line.mY;
    record.mIsRule = false;
    if (line.mParagraphIndex == mEditedParagraph) {
        // The open edit box shows the paragraph's text: none of the old text may show beside a box
        // that shrank with its text.
        record.mGlyphs.setCount(0);
        record.mLayers.clear();
        record.mHasArrow = false;
        return;
    }
    const CTextParagraph& paragraph = mWrapper->getParagraph(line.mParagraphIndex);
    const double opacity = paragraph.mIsDisabled ? mDisabledOpacity : 1.0;
    const bool isSelected = line.mParagraphIndex == mWrapper->mSelectedParagraph;
    const int32_t itemCount = line.mItems.count();
    // The search narrows the line to the items in view. With the line starting at 0, items 10 wide
    // and a view from 100 to 300, it takes items 9 to 29: item 9 ends at 100, and item 29 ends at
    // 300. When no item reaches the view, both bounds stay at the count and the record gets no
    // glyphs.
    int32_t firstItem = itemCount, lastItem = itemCount;
    double x = originX + line.mX, firstX = x;
    for (int32_t i = 0; i < itemCount; ++i) {
        const CTextLineItem& item = line.mItems[i];
        record.mIsRule = record.mIsRule || item.isRule;
        // A rule is taken wherever its advance ends, and draw likewise does not hide it at the
        // left edge.
        if (firstItem == itemCount && (x + item.advance >= view.x || item.isRule)) {
            firstItem = i;
            firstX = x;
        }
        x += item.advance + (item.isSpace ? line.mJustifyExtra : 0);
        if (firstItem < itemCount && x >= view.x + view.width) {
            lastItem = i + 1;
            break;
        }
    }
    record.mGlyphs.setCount(lastItem - firstItem);
    record.mLayers.clear();
    x = firstX;
    for (int32_t i = firstItem; i < lastItem; ++i) {
        const CTextLineItem& item = line.mItems[i];
        CTextViewGlyph& glyph = record.mGlyphs[i - firstItem];
        glyph.left = x;
        glyph.right = x + item.advance;
        // Only the drawing position is snapped. The running x keeps its fraction, so rounding does
        // not add up along the line, and left and right stay exact for the tests in draw.
        glyph.x = snapToPixel(x);
        glyph.y = snapToPixel(originY + line.mY + line.mRaise + item.verticalShift);
        const int32_t layers = item.image ? std::min(int32_t(item.image->getLayerCount()), CTextViewGlyph::kMaxLayers) : 0;
        // The layers of all glyphs lie one after another in a single array, and each glyph
        // remembers its stretch. draw relies on this order when it joins neighbouring glyphs into
        // one run.
        glyph.firstLayer = record.mLayers.count();
        glyph.layerCount = 0;
        for (int32_t n = 0; n < layers; ++n) {
            CImageLayer* layer = item.image->getLayer(n);
            if (const CCoverageMask* mask = layer->getCoverage(); mask && mask->isBlank())
                continue; // a space's layer draws nothing: not placed, not prepared
            const CColor* color = itemColor(item, paragraph, isSelected, n);
            if (!color)
                continue; // a layer without a colour is left out
            CPreparedLayer* prepared = nullptr;
            prepareImage(prepared, layer, color, opacity, item.isGlyph, false);
            record.mLayers.append({prepared, glyph.x, glyph.y});
            ++glyph.layerCount;
        }
        x = glyph.right + (item.isSpace ? line.mJustifyExtra : 0);
    }
    record.mHasArrow = mArrowLayer && hasSubList(line.mParagraphIndex);
    if (record.mHasArrow) {
        const double s = getVisualScale();
        // The size of the arrow in whole pixels at the present scale: 24 wide with nothing extra,
        // an inverse scale of 0.5 and a visual scale of 1.5 give 18.
        const double w = std::trunc((mArrowLayer->mWidth + mArrowLayer->mExtraWidth) * mArrowLayer->mInvScale * s);
        const double h = std::trunc((mArrowLayer->mHeight + mArrowLayer->mExtraHeight) * mArrowLayer->mInvScale * s);
        const CAreaRect& content = mArea->getTotalRect();
        // The arrow stands at the right edge of the content and in the middle of the line's
        // height: 12 high in a line of 20, it starts 4 below the top.
        record.mArrowX = int32_t(roundHalfAway(content.x + content.width - w));
        record.mArrowY = int32_t(roundHalfAway(originY + line.mY + (line.mHeight - h) * 0.5 + line.mRaise));
        const CColor* color = isSelected && mSelectTextColor ? mSelectTextColor : mColorSlots->getSlotColor(kTextSlot);
        if (color)
            prepareImage(record.mArrow, mArrowLayer, color, 1.0, false, false);
        // Without a colour no arrow was prepared, so the flag must be cleared before draw follows
        // the pointer.
        record.mHasArrow = color != nullptr;
    }
}

void CTextView::draw(CSector& sector)
{
    if (mHoverColor) {
        // The fills come before the text so that the glyphs lie on top. The selected paragraph
        // gets none while this view or one above it is disabled.
        if (mSelectColor && mWrapper->mSelectedParagraph >= 0 && !isDisabledHere())
            fillDrawRect(sector, mSelectedRect, mSelectColor, 255);
        fillDrawRect(sector, mHoverRect, mHoverColor, 255);
    }
    const CIntRect& grid = sector.mGridRect;
    const CIntRect& removeBox = mRemoveGlyphBox; // height 0 while not shown
    const double removeLeft = removeBox.x - 16 * getVisualScale();
    // The sector's top and bottom relative to the content, because the records keep their line
    // tops in that measure.
    const double t = grid.y - (mArea ? mArea->getTotalRect().y : 0), b = t + grid.height;
    for (int32_t i = 0; i < mLines.count(); ++i) {
        const CTextViewLine& record = *mLines[i];
        // A line is skipped when the next one already starts at or above the sector's top. The
        // last line has no successor and is not skipped by this test.
        if (i + 1 < mLines.count() && mLines[i + 1]->mY <= t)
            continue;
        // The records run from top to bottom, so those that follow lie below the sector too.
        if (record.mY >= b)
            break;
        // The glyphs shown go to the bitmap as runs of their layers, so that a glyph costs little
        // more than its pixels.
        int32_t runStart = 0, runEnd = 0;
        // Draws the layers gathered so far and starts the next run behind them. The negative grid
        // position turns view coordinates into those of the sector's bitmap.
        const auto drawRun = [&] {
            sector.mTarget->drawPreparedLayers(record.mLayers.data() + runStart, runEnd - runStart, -grid.x, -grid.y,
                                               sector.mDrawRect);
            runStart = runEnd;
        };
        for (const CTextViewGlyph& glyph : record.mGlyphs) {
            // Glyphs before the sector's left edge are left out, as are those on the lines of the
            // remove glyph from 16 scaled units before it onwards.
            const bool isHidden = (glyph.right < grid.x && !record.mIsRule)
                                  // the remove glyph covers the paragraph's end
                                  || (glyph.y > removeBox.y && glyph.y < removeBox.y + removeBox.height
                                      && glyph.x > removeLeft);
            if (glyph.left >= grid.x + grid.width)
                break;
            if (isHidden) {
                // A hidden glyph ends the run, and the next one starts behind its layers. With
                // three glyphs of 2 layers and the middle one hidden, layers 0 and 1 are drawn, 2
                // and 3 left out, and 4 and 5 form the next run.
                drawRun();
                runStart = runEnd = glyph.firstLayer + glyph.layerCount;
                continue;
            }
            runEnd = glyph.firstLayer + glyph.layerCount;
        }
        drawRun();
        if (record.mHasArrow)
            sector.mTarget->drawPreparedLayer(*record.mArrow, record.mArrowX - grid.x, record.mArrowY - grid.y, sector.mDrawRect);
    }
    // Inverting has to follow the text, since it works on the pixels already drawn, glyphs
    // included.
    if (mHasHighlight) {
        for (int32_t rect : mSelectionRects)
            invertDrawRect(sector, rect);
        invertDrawRect(sector, mCursorRect);
    }
    // Drawn last, so that neither text nor highlights cover it.
    if (removeBox.width > 0 && mRemoveGlyphPrepared)
        sector.mTarget->drawPreparedLayer(*mRemoveGlyphPrepared, removeBox.x - grid.x, removeBox.y - grid.y, sector.mDrawRect);
}

} // namespace qlx
