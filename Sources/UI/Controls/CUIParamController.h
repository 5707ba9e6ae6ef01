// CUIParamController ("ui:ui-param-controller"): turns drags, wheel steps and resets of a control
// into changes of the elements of one UI parameter, on normalised values. A shift drag moves every
// element by the same amount; a scale drag moves them towards or away from a centre by a factor
// (shown as a percentage in an optional read-out). While a multi-change display is shown, changes
// apply in every group of the active audio groups list. One drag is one undo entry. Sliders and
// read-outs own one and call it from their mouse handlers; it draws nothing. User-interface thread.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUndoGroup.h"
#include "UI/Views/CView.h"
#include "UI/Windows/CDragInfo.h"

#include <cstdint>

namespace qlx {

class CControlSurfaceExtern;
class CGlobalSettings;
class CParamInterfaceClient;
class CUIParam;

class CUIParamController : public CView {
public:
    CUIParamController() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;

    [[nodiscard]] virtual CErrorChain* attrUpdateFps(CAttrValue& value);
    // Serves "advance-scale" and "advance-shift".
    [[nodiscard]] virtual CErrorChain* onAdvanceScale(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onFinishScale();
    [[nodiscard]] virtual CErrorChain* onFinishShift();
    [[nodiscard]] virtual CErrorChain* onScale(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onStartScale(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onStartShift(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onUpdateTimer();

    // Drags. mode 0 scales, 1 shifts; first or count -1: all elements. source: the controller of
    // the running drag whose pointer this one follows (null: the forced master, if any).
    void startChange(std::int32_t mode, std::int32_t first, std::int32_t count, CUIParamController* source);
    // Applies the pointer's movement since the start.
    void advanceChange(bool isFine, bool isInverted, bool isLimited);
    // Applies a movement h (normalised, already times the drag factor) to the dragged elements.
    void applyChange(double h, bool isLimited);
    void finishChange();
    // One wheel or key step of every element in first .. first + count - 1.
    void changeValuesBy(double delta, std::int32_t first, std::int32_t count, bool isFine);
    // -1 for either: every element.
    void resetValues(std::int32_t first, std::int32_t count);
    void scaleBy(double factor, std::int32_t first, std::int32_t count);
    // The multi-change display shows (true) or hides: changes then go to every active group.
    void setMultiChange(bool isMultiChange) { mIsMultiChange = isMultiChange; }

    CUIParam* getUIParam() { return mUIParam; }
    double mDragFactor = 0; // normalised change per pixel of the running drag
    CDragInfo mDrag;
    bool mIsMultiChange = false;

private:
    void resolveParams();
    std::int32_t getElementCount();
    double getNormValue(std::int32_t element);
    void setNormValue(std::int32_t element, double x);
    void updateGroupList();
    void beginMultiChange();
    double getScaleCentre();
    [[nodiscard]] CErrorChain* createUpdateTimer(std::int32_t fps);
    // first and count as given, -1 for either meaning every element.
    void resolveRange(std::int32_t& first, std::int32_t& count);
    static void logAndDrop(CErrorChain* error);

    double mScaleCentre = 0;
    std::int32_t mMode = 0;
    CTreeMap<std::int32_t, double> mPendingValues; // element -> normalised value for the next tick
    CInlineArray<double> mStartValues;
    std::int32_t mStartCount = 0;
    std::int32_t mFirstElement = 0;
    CTarget<CUIParamController*> mForcedMaster;
    CTarget<CGlobalSettings*> mGlobalSettings;
    CTarget<CParamInterfaceClient*> mInterfaceClient;
    bool mIsAxisZero = false;
    bool mIsRunning = false;
    bool mIsStarted = false;
    bool mIsMinMaxEnabled = false;
    bool mIsTwoValued = false;
    bool mUseFirstElementReset = false;
    bool mIsVertical = false;
    CUIParamController* mSource = nullptr; // not owned
    CInlineArray<std::int32_t> mGroups;
    CUIParamUndoGroup mUndoGroup;
    CObject* mScaleReadout = nullptr; // not owned
    double mSensitivity = 1;
    CUIParam* mUIParam = nullptr;      // not owned
    CUIParam* mUIParamCount = nullptr; // not owned
    // "control-surface": while bound, its "update-fps" rules the update timer and it chooses the
    // elements a scale drag moves.
    CControlSurfaceExtern* mControlSurface = nullptr; // not owned
    CObject* mUpdateTimer = nullptr;   // a child
};

} // namespace qlx
