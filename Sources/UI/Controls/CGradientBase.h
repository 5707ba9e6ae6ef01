// CGradientBase ("ui:gradient-base"): a vertical gradient through three points (top, centre,
// bottom) over the whole area. In RGB mode it paints the interpolated colour; otherwise it
// multiplies what lies beneath by an interpolated factor blended toward 1 by the draw opacity. The
// attributes are read once, at init. Drawn by the render threads, possibly several sectors at once.
#pragma once

#include "UI/Views/CView.h"

#include <cstdint>

namespace qlx {

class CGradientBase : public CView {
public:
    [[nodiscard]] CErrorChain* init() override;
    // Keeps the area's top and height for the drawing.
    bool prepareDraw() override;
    void draw(CSector& sector) override;

private:
    struct SRgb {
        std::uint8_t red = 0, green = 0, blue = 0;
    };
    // 0xRRGGBB
    static SRgb readColor(std::int32_t value);

    SRgb mTop;
    SRgb mCenter;
    SRgb mBottom;
    bool mIsRgbMode = false;
    double mMultTop = 0;
    double mMultCenter = 0;
    double mMultBottom = 0;
    double mAreaTop = 0; // window pixels, as of the pass's preparation
    double mAreaHeight = 0;
};

} // namespace qlx
