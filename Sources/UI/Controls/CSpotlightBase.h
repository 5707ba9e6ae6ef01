// CSpotlightBase ("ui:spotlight-base"): lightens what lies beneath it towards a palette colour with
// a soft radial fall-off, about exp(-(1.5 x distance / radius)^2) of "brightness" x the colour's
// opacity, and a faint constant tint beyond 1.764 radii. Its lengths ("center-x", "center-y",
// "offset-x", "offset-y", "radius": unscaled units or "N%") are read after each layout change; the
// brightness, colour and "use-window-size-center" once, at init. A radius that is not positive
// draws nothing. prepareDraw (user-interface thread) is the only writer of the geometry and the
// tables; the render threads only read them.
#pragma once

#include "UI/Drawing/ShadingKernels.h"
#include "UI/Views/CView.h"

#include <cstdint>

namespace qlx {

class CSpotlightBase : public CView {
public:
    // Table positions 0 .. 100 cover (1.5 x distance / radius)^2 up to 7.
    static constexpr int kTableSteps = shading::kLightSteps;

    [[nodiscard]] CErrorChain* init() override;
    // Recomputes the geometry after a layout change and the table after an amplitude change; the
    // view always draws.
    bool prepareDraw() override;
    void draw(CSector& sector) override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;

    // Window pixels from the view's top-left corner, as of the last geometry update.
    double getCenterX() const { return mCenterX; }
    double getCenterY() const { return mCenterY; }
    double getRadius() const { return mRadius; }

private:
    void updateGeometry();
    // A length attribute: "N%" of reference, else N unscaled units; 0 for no number.
    double readLength(const char* name, double reference) const;

    double mTable[shading::kLightTableSize] = {}; // strength per step, times the amplitude (32768 full)
    double mAmplitude = -1.0;
    double mBrightness = 0;
    const CColor* mColor = nullptr; // the palette's, not owned
    double mCenterX = 0.5;
    double mCenterY = 0.5;
    double mRadius = 0;
    bool mIsGeometryDirty = true;
    bool mUseWindowSize = false;
    // As prepareDraw left them for the pass.
    double mViewLeft = 0; // window pixels
    double mViewTop = 0;
    std::uint8_t mColorBgr[3] = {255, 255, 255}; // entry 255 of the colour, white without a table
};

} // namespace qlx
