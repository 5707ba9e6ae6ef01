// CColorFill ("ui:color-fill"): fills its area with one colour of its own, which its owner builds
// (getColor().buildGradient) and then invalidates the view; a colour never built paints white.
// With "is-gradient-animated" the colour comes from the view's colour slots instead. The owner
// changes the colour on the user-interface thread between render passes; the render threads read it.
#pragma once

#include "Other/Colour/CColor.h"
#include "UI/Views/CView.h"

namespace qlx {

class CColorFill : public CView {
public:
    void draw(CSector& sector) override;

    CColor& getColor() { return mColor; }

private:
    CColor mColor;
};

} // namespace qlx
