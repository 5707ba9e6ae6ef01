// CTextUndoState: one entry of a CTextWrapper's undo history: the cursor and the display text of
// every paragraph. Owns its texts.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"
#include "UI/Text/CTextPosition.h"

namespace qlx {

class CTextUndoState : public CPooled {
public:
    CTextPosition mCursor;
    std::int32_t mLineNumber = -1; // lines before the cursor's line in the whole text; -1 on none
    COwnedArray<CFlexString> mTexts;
};

} // namespace qlx
