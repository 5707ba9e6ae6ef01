#include "UI/UICreators.h"

#include "UI/Binding/CDynamicPalette.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CParamBridge.h"
#include "UI/Binding/CParamGroupSelector.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Controls/CCaption.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CGradientBase.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CScrollerBar.h"
#include "UI/Lists/CValueList.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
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

const CCreatorEntry kUiViewCreators[] = {
    {"font", CFontObject::create, CObject::registerHandlers},
    {"imageset", CImageSetObject::create, CImageSetObject::registerHandlers},
    {"ui:caption", createObject<CCaption>, CCaption::registerHandlers},
    {"ui:color-fill", createObject<CColorFill>, CView::registerHandlers},
    {"ui:dynamic-palette", CDynamicPalette::create, CDynamicPalette::registerHandlers},
    {"ui:gradient-base", createObject<CGradientBase>, CView::registerHandlers},
    {"ui:global-settings", createObject<CGlobalSettings>, CGlobalSettings::registerHandlers},
    {"ui:interval-timer", createObject<CIntervalTimer>, CIntervalTimer::registerHandlers},
    {"ui:param-bridge", createObject<CParamBridge>, CParamBridge::registerHandlers},
    {"ui:param-group-selector", createObject<CParamGroupSelector>, CParamGroupSelector::registerHandlers},
    {"ui:picture", createObject<CPicture>, CView::registerHandlers},
    {"ui:scroller-bar", createObject<CScrollerBar>, CScrollerBar::registerHandlers},
    {"ui:ui-param", createObject<CUIParam>, CUIParam::registerHandlers},
    {"ui:textview", createObject<CTextView>, CTextView::registerHandlers},
    {"ui:update-timer", createObject<CUpdateTimer>, CUpdateTimer::registerHandlers},
    {"ui:update-timer-group", createObject<CUpdateTimerGroup>, CUpdateTimerGroup::registerHandlers},
    {"ui:value-list-manual", createObject<CValueList>, CValueList::registerHandlers},
    {"ui:view", CView::create, CView::registerHandlers},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::registerHandlers},
    {"ui:view-command", CViewCommand::create, CObject::registerHandlers},
    {"ui:view-state", CViewState::create, CObject::registerHandlers},
    {"ui:viz-exchange", createObject<CVizExchange>, CVizExchange::registerHandlers},
    {"ui:window-closer", createObject<CWindowCloser>, CWindowCloser::registerHandlers},
    {"ui:window-opener", createObject<CWindowOpener>, CWindowOpener::registerHandlers},
    {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::registerHandlers},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace qlx
