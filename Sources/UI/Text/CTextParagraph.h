// CTextParagraph: one paragraph of a CTextWrapper: the text as given and as shown, the colour names
// of its inline images and its laid-out lines. Owns its lines and names. Used by the thread of the
// owning view.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"
#include "UI/Text/CTextLine.h"

namespace qlx {

class CTextParagraph : public CPooled {
public:
    CTextParagraph() = default;
    CTextParagraph(const CTextParagraph&) = delete;
    CTextParagraph& operator=(const CTextParagraph&) = delete;

    // An empty line appended; the wrapper fills it.
    CTextLine* addLine() { return mLines.addNew(); }

    COwnedArray<CFlexString> mColorNames; // of the inline images, in order of appearance
    double mHeight = 0.0;                 // the sum of its line heights
    bool mIsDisabled = false;
    COwnedArray<CTextLine> mLines;
    double mY = 0.0;                      // where it starts, before the paragraph spacing
    CFlexString mDisplayText;             // without the "[N/A]" marker, cut to the maximum length
    CFlexString mStoredText;              // exactly as given
};

} // namespace qlx
