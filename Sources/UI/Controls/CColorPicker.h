// CColorPicker ("ui:color-picker"): the controller of the colour editor. It draws nothing: it finds
// the views placed around it by path attributes (the palette's colour list, the gradient square and
// hue strip with their selectors and the hue fill behind the square, the web-colour readout, the
// brightness, contrast and opacity sliders, the "Enable" checkbox and the edit groups), loads the
// colour chosen in the list into them, and writes what the user changes into that CDynamicColor's
// attributes, at most once per tick of its update timer. Holds references only; user-interface
// thread only.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CButton;
class CColorFill;
class CDynamicColor;
class CPicture;
class CReadOut;
class CTextView;
class CUIParam;
class CUpdateTimer;
class CValueList;

class CColorPicker : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    // Binds the targets, places both selectors at the top, links the views' events and selects the
    // list's colour.
    [[nodiscard]] CErrorChain* initChilds() override;

    // Handlers of the class table.
    [[nodiscard]] virtual CErrorChain* onBrightnessUpdate();
    // A typed colour becomes the colour's tone at once; the selectors stay.
    [[nodiscard]] virtual CErrorChain* onColorReadoutChanged();
    [[nodiscard]] virtual CErrorChain* onColorIndexUpdate();
    [[nodiscard]] virtual CErrorChain* onContrastUpdate();
    [[nodiscard]] virtual CErrorChain* onEnabledUpdate();
    [[nodiscard]] virtual CErrorChain* onOpacityUpdate();
    [[nodiscard]] virtual CErrorChain* onPaletteUpdatedFromParam();
    // Writes the changes marked since the last tick into the colour.
    [[nodiscard]] virtual CErrorChain* onUpdateTimer();

    // Drags in the gradient square and the hue strip; other presses go to the view.
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;

    // The colour arithmetic. Positions in window pixels from the picture's top-left corner; values
    // outside it are clamped to its edges.
    void setGradPosition(double x, double y);
    void setSpecPosition(double x, double y);
    [[nodiscard]] CErrorChain* updateReadoutFromSelectors();
    [[nodiscard]] CErrorChain* updateSelectorsFromReadout();
    // Loads the colour of the list's selected entry into the views.
    [[nodiscard]] CErrorChain* selectColor();

    double getSaturation() const { return mSaturation; }
    double getValue() const { return mValue; }
    const double* getHueColor() const { return mHueColor; }

private:
    // The event's point relative to the picture's full area, and whether it lies inside.
    bool pointIn(CPicture& picture, CAttrMap& parameters, double& x, double& y) const;
    // The colour to write into; "target null" to the debug log when there is none.
    CDynamicColor* editedColorForTick();
    [[nodiscard]] CErrorChain* applyColor(CDynamicColor& color);
    bool isToneEditable();

    CTarget<CUIParam*> mBrightnessParam;
    CTarget<CColorFill*> mColorFill;
    CTarget<CValueList*> mColorList;
    CTarget<CTextView*> mColorListView;
    CTarget<CReadOut*> mReadout;
    CTarget<CUIParam*> mContrastParam;
    CTarget<CView*> mBrightnessGroup;
    CTarget<CView*> mContrastGroup;
    CTarget<CView*> mEnabledGroup;
    CTarget<CView*> mOpacityGroup;
    CTarget<CView*> mToneGroup;
    CTarget<CButton*> mEnabledCheckbox;
    CTarget<CPicture*> mGrad;
    CTarget<CPicture*> mGradSelector;
    double mSaturation = 0; // 0..1, left to right in the square
    double mValue = 0;      // 0..1, bottom to top
    bool mIsWritingTone = false;
    bool mIsDraggingGrad = false;
    bool mIsDraggingSpec = false;
    CTarget<CUIParam*> mOpacityParam;
    bool mIsBrightnessChanged = false;
    bool mIsContrastChanged = false;
    bool mIsEnabledChanged = false;
    bool mIsOpacityChanged = false;
    bool mIsToneChanged = false;
    CTarget<CPicture*> mSpec;
    double mHueColor[3] = {}; // the saturated colour of the hue, 0..1
    CTarget<CPicture*> mSpecSelector;
    CTarget<CDynamicColor*> mEditedColor;
    CTarget<CUpdateTimer*> mUpdateTimer;
};

} // namespace qlx
