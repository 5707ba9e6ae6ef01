/*
 * Ties element tags to the C++ classes behind them in one constant table: a row gives a tag, the
 * function that makes the object and the function that registers the attributes and events its
 * class answers to. A reader matches a tag, calls the second column for a new object and uses the
 * third for its handler table. The includes above the table are there because a row needs the full
 * class, either to instantiate createObject or to name a static member. The array is const at
 * namespace scope, so it has external linkage only because the header's extern declaration is
 * included first.
 */
#include "UI/UICreators.h"

#include "UI/Binding/CColorSwatch.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CStyle.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CCaption.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CColorPicker.h"
#include "UI/Controls/CControlArray.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CGradientBase.h"
#include "UI/Controls/CLastCheckDate.h"
#include "UI/Controls/CMouseMoveNotifier.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CPluginInfoList.h"
#include "UI/Controls/CQuickPresetSelector.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Controls/CScreenshotSaver.h"
#include "UI/Controls/CScrollerBar.h"
#include "UI/Controls/CSelectorFPS.h"
#include "UI/Controls/CSelectorScale.h"
#include "UI/Controls/CSimpleSlider.h"
#include "UI/Controls/CSpotlightBase.h"
#include "UI/Controls/CStatusLineController.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/Controls/CWinErrorMessage.h"
#include "UI/Lists/CDynListValueList.h"
#include "UI/Lists/CDynListWhatsNew.h"
#include "UI/Lists/CValueList.h"
#include "UI/Lists/CValueListAudio.h"
#include "UI/Presets/CPresetManager.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Shell/CURLOpener.h"
#include "UI/Text/CTextView.h"
#include "UI/Views/CView.h"
#include "UI/Views/CViewColorSlot.h"
#include "UI/Views/CViewCommand.h"
#include "UI/Views/CViewState.h"
#include "UI/Windows/CIntervalTimer.h"
#include "UI/Windows/CUpdateTimer.h"
#include "UI/Windows/CUpdateTimerGroup.h"
#include "UI/Windows/CVizExchange.h"
#include "UI/Windows/CWindowCloser.h"
#include "UI/Windows/CWindowOpener.h"
#include "UI/Windows/CWindowRenderer.h"
#include "UI/Windows/CWindowSharedData.h"

namespace qlx {

// The header declares the array without a size, so code outside this file has to stop at the
// closing row with the empty tag and null functions; new rows go above it. The third column need
// not name the created class: CColorFill is registered with CView::registerHandlers and CWinDrag
// with CFrame::registerHandlers, so a handler added to such a class is reached only after its row
// names a registration function that includes it. Tags and classes are not one to one either:
// "ui:frame-base" and "ui:shadow" both make a CFrame. The rows are not sorted, so a search has to
// be linear.
const CCreatorEntry kUiViewCreators[] = {
    {"font", CFontObject::create, CObject::registerHandlers},
    {"imageset", CImageSetObject::create, CImageSetObject::registerHandlers},
    {"ui:button-base", createObject<CButton>, CButton::registerHandlers},
    {"ui:caption", createObject<CCaption>, CCaption::registerHandlers},
    {"ui:color-fill", createObject<CColorFill>, CView::registerHandlers},
    {"ui:control-array", createObject<CControlArray>, CControlArray::registerHandlers},
    {"ui:dynlist-value-list", createObject<CDynListValueList>, CDynListValueList::registerHandlers},
    {"ui:dynlist-whats-new", createObject<CDynListWhatsNew>, CObject::registerHandlers},
    {"ui:color-swatch", createObject<CColorSwatch>, CObject::registerHandlers},
    {"ui:dynamic-color", createObject<CDynamicColor>, CDynamicColor::registerHandlers},
    {"ui:dynamic-palette", CDynamicPalette::create, CDynamicPalette::registerHandlers},
    {"ui:frame-base", createObject<CFrame>, CFrame::registerHandlers},
    {"ui:gradient-base", createObject<CGradientBase>, CView::registerHandlers},
    {"ui:global-settings", createObject<CGlobalSettings>, CGlobalSettings::registerHandlers},
    {"ui:interval-timer", createObject<CIntervalTimer>, CIntervalTimer::registerHandlers},
    {"ui:param-bridge", createObject<CParamBridge>, CParamBridge::registerHandlers},
    {"ui:param-group-selector", createObject<CParamGroupSelector>, CParamGroupSelector::registerHandlers},
    // Presets.
    {"ui:preset-manager", createObject<CPresetManager>, CPresetManager::registerHandlers},
    {"ui:quick-preset-selector", createObject<CQuickPresetSelector>, CQuickPresetSelector::registerHandlers},
    // End of presets.
    {"ui:shadow", createObject<CFrame>, CFrame::registerHandlers},
    {"ui:simple-slider", createObject<CSimpleSlider>, CSimpleSlider::registerHandlers},
    {"ui:status-line-controller", createObject<CStatusLineController>, CFrame::registerHandlers},
    {"ui:ui-param-controller", createObject<CUIParamController>, CUIParamController::registerHandlers},
    {"ui:picture", createObject<CPicture>, CView::registerHandlers},
    {"ui:scroller-bar", createObject<CScrollerBar>, CScrollerBar::registerHandlers},
    {"ui:ui-param", createObject<CUIParam>, CUIParam::registerHandlers},
    {"ui:readout", createObject<CReadOut>, CReadOut::registerHandlers},
    {"ui:style", createObject<CStyle>, CStyle::registerHandlers},
    {"ui:readout-alt", createObject<CReadOutAlt>, CReadOutAlt::registerHandlers},
    {"ui:textview", createObject<CTextView>, CTextView::registerHandlers},
    {"ui:update-timer", createObject<CUpdateTimer>, CUpdateTimer::registerHandlers},
    {"ui:update-timer-group", createObject<CUpdateTimerGroup>, CUpdateTimerGroup::registerHandlers},
    {"ui:url-opener", createObject<CURLOpener>, CURLOpener::registerHandlers},
    {"ui:value-list", createObject<CValueListAudio>, CValueListAudio::registerHandlers},
    {"ui:value-list-manual", createObject<CValueList>, CValueList::registerHandlers},
    {"ui:view", CView::create, CView::registerHandlers},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::registerHandlers},
    {"ui:view-command", CViewCommand::create, CObject::registerHandlers},
    {"ui:view-state", CViewState::create, CObject::registerHandlers},
    {"ui:viz-exchange", createObject<CVizExchange>, CVizExchange::registerHandlers},
    {"ui:win-error-message", createObject<CWinErrorMessage>, CWinErrorMessage::registerHandlers},
    {"ui:window-closer", createObject<CWindowCloser>, CWindowCloser::registerHandlers},
    {"ui:window-opener", createObject<CWindowOpener>, CWindowOpener::registerHandlers},
    {"ui:window-drag", createObject<CWinDrag>, CFrame::registerHandlers},
    {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::registerHandlers},
    // The colour editor's controller.
    {"ui:color-picker", createObject<CColorPicker>, CColorPicker::registerHandlers},
    // End of the colour editor.
    // The spotlight.
    {"ui:spotlight-base", createObject<CSpotlightBase>, CView::registerHandlers},
    // End of the spotlight.
    // Selector rows, the scale selector and the small helpers.
    {"ui:selector-fps", createObject<CSelectorFPS>, CSelectorFPS::registerHandlers},
    {"ui:selector-scale", createObject<CSelectorScale>, CSelectorScale::registerHandlers},
    {"ui:mouse-move-notifier", createObject<CMouseMoveNotifier>, CView::registerHandlers},
    {"ui:screenshot-saver", createObject<CScreenshotSaver>, CScreenshotSaver::registerHandlers},
    {"ui:last-check-date", createObject<CLastCheckDate>, CLastCheckDate::registerHandlers},
    {"ui:plugin-infolist", createObject<CPluginInfoList>, CPluginInfoList::registerHandlers},
    // End of the selector rows and helpers.
    {"", nullptr, nullptr},
};

} // namespace qlx
