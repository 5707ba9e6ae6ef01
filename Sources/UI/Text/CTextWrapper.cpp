// The paragraph list and the settings of the text engine.
#include "UI/Text/CTextWrapper.h"

#include "UI/Resources/CFontObject.h"

#include <cmath>

namespace qlx {

namespace {

// Edits the paragraph list and the layout settings without laying anything out. A changed text
// puts its paragraph's index in mParseQueue, and other changes set mIsPositionsDirty or
// mIsLayoutChanged, for a later update to act on. Because the queue and the lines refer to
// paragraphs by index, inserting and removing must correct both along with the list.
constexpr char kDisabledMarker[] = "[N/A]";

// The tolerance is relative, about 4.4e-14 at 100, so rounding noise in a computed width does not
// start a new layout. Two zeros compare equal because the test is not strict.
bool isSameDouble(double a, double b) { return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 0x1p-52; }

// Renumbers the lines of the paragraphs from index on.
void renumberLines(COwnedArray<CTextParagraph>& paragraphs, std::int32_t from)
{
    for (std::int32_t index = from; index < paragraphs.count(); ++index)
        for (CTextLine* line : paragraphs[index]->mLines)
            line->mParagraphIndex = index;
}

} // namespace

const CTextParagraph& CTextWrapper::paragraphAt(std::int32_t index) const
{
    // An index out of range yields the default paragraph, so callers can pass -1 for "none"
    // without a check of their own.
    return index >= 0 && index < mParagraphs.count() ? *mParagraphs[index] : mDefaultParagraph;
}

void CTextWrapper::queueParse(std::int32_t index)
{
    mParseQueue.append(index);
}

std::int32_t CTextWrapper::addParagraph(const CFlexString& text)
{
    mParagraphs.addNew();
    const std::int32_t index = mParagraphs.count() - 1;
    assignParagraphText(index, text);
    return index;
}

void CTextWrapper::insertParagraph(std::int32_t index, const CFlexString& text)
{
    if (index < 0 || index > mParagraphs.count())
        return;
    mParagraphs.append(new CTextParagraph);
    CTextParagraph** slots = mParagraphs.slots();
    // The new paragraph is swapped down from the end: N put at 1 in A B C goes through A B N C to
    // A N B C.
    for (std::int32_t at = mParagraphs.count() - 1; at > index; --at)
        std::swap(slots[at], slots[at - 1]);
    // Queued indexes at or after the new one move with their paragraphs.
    for (std::int32_t& queued : mParseQueue)
        if (queued >= index)
            ++queued;
    // Done only after the queue was shifted, or the index queued here would be moved as well.
    assignParagraphText(index, text);
    renumberLines(mParagraphs, index + 1);
    mIsPositionsDirty = true;
}

bool CTextWrapper::setParagraphText(std::int32_t index, const CFlexString& text)
{
    if (index < 0 || index >= mParagraphs.count() || text == mParagraphs[index]->mDisplayText)
        return false;
    assignParagraphText(index, text);
    return true;
}

void CTextWrapper::assignParagraphText(std::int32_t index, const CFlexString& text)
{
    if (index < 0 || index >= mParagraphs.count())
        return;
    CTextParagraph& paragraph = *mParagraphs[index];
    paragraph.mIsDisabled = false;
    paragraph.mStoredText = text;
    paragraph.mDisplayText = text;
    if (paragraph.mDisplayText.startsWith(kDisabledMarker)) {
        paragraph.mIsDisabled = true;
        // sizeof counts the closing zero, so 6 - 1 skips the five characters of the marker.
        paragraph.mDisplayText = paragraph.mDisplayText.substring(int(sizeof kDisabledMarker) - 1);
    }
    // The cut comes after the marker is dropped, so the marker takes no room: with a limit of 3,
    // "[N/A]abcd" shows "abc" while mStoredText keeps it whole.
    if (mMaxParagraphLength > 0 && paragraph.mDisplayText.length() > mMaxParagraphLength)
        paragraph.mDisplayText = paragraph.mDisplayText.substring(0, mMaxParagraphLength);
    queueParse(index);
}

void CTextWrapper::removeParagraph(std::int32_t index)
{
    if (index < 0 || index >= mParagraphs.count())
        return;
    mParagraphs.removeAt(index);
    // A queued index of the removed paragraph is dropped (-1 is skipped); later ones move down.
    for (std::int32_t& queued : mParseQueue)
        queued = queued == index ? -1 : queued > index ? queued - 1 : queued;
    renumberLines(mParagraphs, index);
    mIsPositionsDirty = true;
}

void CTextWrapper::clearParagraphs()
{
    mParagraphs.clear();
    // The queue refers to the removed paragraphs by index and the line index by pointer, so
    // neither may outlive them.
    mParseQueue.clear();
    mLineIndex.clear();
    mIsPositionsDirty = true;
    mIsLayoutChanged = true;
}

void CTextWrapper::setActiveParagraph(std::int32_t index)
{
    if (index == mActiveParagraph)
        return;
    // The old and the new active paragraph are both parsed again, since mActivePrefix belongs in
    // front of the active one only. The index check keeps a paragraph that already waits from
    // being queued twice.
    for (const std::int32_t queued : {mActiveParagraph, index})
        if (mParseQueue.indexOf(queued) < 0)
            queueParse(queued);
    mActiveParagraph = index;
    mOwner.onTextSizeChanged();
}

const CTextParagraph& CTextWrapper::getParagraph(std::int32_t index)
{
    update();
    return paragraphAt(index);
}

CErrorChain* CTextWrapper::setFontObject(const CFontObject* fontObject)
{
    if (!fontObject)
        return QLX_ERROR("@qlxstr_CTextWrapper_setFontObject_NoFontObject Font object is empty.");
    const CFont* regular = fontObject->getFont(CFontObject::kRegular);
    bool isChanged = false;
    for (int style = 0; style < kStyleCount; ++style) {
        const CFont* font = fontObject->getFont(style);
        // The fallback is applied before the comparison, so setting an object that yields the same
        // fonts marks no new layout.
        if (!font)
            font = regular;
        isChanged |= font != mStyles[style];
        mStyles[style] = font;
    }
    if (isChanged)
        mIsLayoutChanged = true;
    return nullptr;
}

void CTextWrapper::setTextWrapped(bool isWrapped)
{
    if (isWrapped != mIsTextWrapped) {
        mIsTextWrapped = isWrapped;
        mIsLayoutChanged = true;
    }
}

void CTextWrapper::setTextAlignment(std::int32_t alignment)
{
    if (alignment != mTextAlignment) {
        mTextAlignment = alignment;
        mIsLayoutChanged = true;
    }
}

void CTextWrapper::setTextAlignmentV(std::int32_t alignment)
{
    if (alignment != mTextAlignmentV) {
        mTextAlignmentV = alignment;
        mIsLayoutChanged = true;
    }
}

void CTextWrapper::setAvailableWidth(double width)
{
    if (!isSameDouble(width, mAvailableWidth)) {
        mAvailableWidth = width;
        mIsLayoutChanged = true;
    }
}

void CTextWrapper::setAvailableHeight(double height)
{
    mAvailableHeight = height;
    // Only centred text depends on the height, so with top alignment the new value is just stored.
    if (mTextAlignmentV == kAlignVCentre)
        mIsLayoutChanged = true;
}

void CTextWrapper::setLineHeightModifier(double unscaledPixels)
{
    if (!isSameDouble(unscaledPixels, mLineHeightModifier)) {
        mLineHeightModifier = unscaledPixels;
        mIsLayoutChanged = true;
    }
}

void CTextWrapper::setParagraphSpacing(double unscaledPixels)
{
    if (!isSameDouble(unscaledPixels, mParagraphSpacing)) {
        mParagraphSpacing = unscaledPixels;
        // Spacing shifts paragraphs but leaves their line breaks alone, so re-positioning is
        // enough.
        mIsPositionsDirty = true;
    }
}

} // namespace qlx
