// CFontObject ("font"): one font family of the shared tree. Its children that carry
// "is-font-style" true name a style by their own name (bold, bold-italic, italic, regular,
// superscript) and its ".fnt" resource by "file"; initChilds loads them. Owns its fonts. Built on
// the user-interface thread; the fonts are then read by any thread.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CObject.h"
#include "Other/Font/CFont.h"


namespace qlx {

class CFontObject : public CObject {
public:
    // Slots of the styles.
    static constexpr int kBold = 0;
    static constexpr int kBoldItalic = 1;
    static constexpr int kItalic = 2;
    static constexpr int kRegular = 3;
    static constexpr int kSuperscript = 4;
    static constexpr int kStyleCount = 5;

    static CObject* create();

    // The messages of a view class's "font-name" errors: an empty name, a name of no font ("%1").
    struct CNameMessages {
        const char* empty;
        const char* noFont;
    };
    // The font object that a view's "font-name" names, looked up from that view. An empty name or
    // one that names no font object is the view class's error, raised at the caller's place (the
    // builtins, not std::source_location, which the fuzzers' compiler lacks).
    [[nodiscard]] static CErrorChain* findNamed(const CObject& view, const CFlexString& name, const CFontObject*& font,
                                                const CNameMessages& messages, const char* callerFile = __builtin_FILE(),
                                                int callerLine = __builtin_LINE());

    // Loads the declared styles; an unknown style name or a failed load ends it with an error
    // (the styles before it stay loaded).
    [[nodiscard]] CErrorChain* initChilds() override;

    // Exactly kStyleCount slots after initChilds; an undeclared style is null.
    const COwnedArray<CFont>& getFonts() const { return mFonts; }
    CFont* getFont(int style) const { return style >= 0 && style < mFonts.count() ? mFonts[style] : nullptr; }

private:
    COwnedArray<CFont> mFonts;
};

} // namespace qlx
