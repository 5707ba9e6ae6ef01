/*
 * Carries the palette's colours through start, change and shutdown and answers lookups by name.
 * init reads the cached records and declares the parameter; initChilds then applies the
 * parameter's value, fills the colour list and gives every record its tables; detach writes the
 * cache if it is dirty. Colours get their records from getColorData and report a rebuild through
 * onColorChanged, which marks the cache dirty and, outside loading and applying, writes the
 * parameter and raises the event. The name maps only point to colours, while mColorData owns its
 * records.
 */
#include "UI/Binding/CDynamicPalette.h"

#include "Core/Errors/DataFaultLog.h"
#include "Core/Errors/DebugLog.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/System/ProcessValues.h"
#include "Platform/SystemClock.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicColorData.h"
#include "UI/Lists/CValueList.h"

#include <cstdio>
#include <string>

namespace qlx {

namespace {

// A line of the debug log, with " // " and the palette's full name when it has one.
void writePaletteLog(const std::string& line, const CFlexString& fullName)
{
    // The joined string is a temporary that lives until the call ends, so its c_str() is valid
    // only inside writeDebugLog.
    writeDebugLog(fullName.isEmpty() ? line.c_str() : (line + " // " + narrowForDebugLog(fullName)).c_str());
}

} // namespace

CObject* CDynamicPalette::create() { return new CDynamicPalette; }

void CDynamicPalette::registerHandlers(CClassEventTable& table) { CObject::registerHandlers(table); }

CDynamicPalette::~CDynamicPalette() { deleteColorData(); }

void CDynamicPalette::deleteColorData()
{
    // The map holds plain pointers, so clearing it alone would leak the records. Pointers handed
    // out by getColorData are invalid afterwards.
    for (auto& entry : mColorData)
        delete entry.value;
    mColorData.clear();
}

void CDynamicPalette::writeTimingLine(const char* label, std::int64_t startTicks) const
{
    char line[1024];
    // startTicks must come from readPerformanceCounter. A difference of 20,000 ticks at 10,000,000
    // per second prints as 0.0020 s; the cast to double keeps the fraction.
    std::snprintf(line, sizeof line, "Dynamic palette init time %s: %.4f s @ %.4f s", label,
                  double(readPerformanceCounter() - startTicks) / performanceCounterFrequency(), secondsSinceStart());
    writePaletteLog(line, getFullName());
}

CErrorChain* CDynamicPalette::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    const std::int64_t start = readPerformanceCounter();
    mIsDirty = false;
    mIsApplying = false;
    // The records have to be in mColorData before a colour asks getColorData for its own,
    // otherwise it would get an unbuilt one. readCache returns early on an empty cache and then
    // leaves mIsDirty as set above.
    readCache();
    mPaletteSlot = declareUIParam(".ui-param-palette", true);
    writeTimingLine("1", start);
    // Built once here, so findColor can return it without calling ensureTable.
    mFallbackColor.buildGradient(69, 69, 69, 0.5, 1.0, 0);
    return nullptr;
}

CErrorChain* CDynamicPalette::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    const std::int64_t start = readPerformanceCounter();
    if (CErrorChain* error = applyParamValue())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateColorList())
        return QLX_PASS_OBJ(error, getFullName());
    // Every registered colour has a table before any render pass, so lookups from render threads
    // never write one.
    for (auto& entry : mColorData)
        entry.value->ensureTables();
    writeTimingLine("2", start);
    return nullptr;
}

void CDynamicPalette::detach()
{
    // Runs before the base class detaches, because the write is given this palette as an argument.
    writeCache();
    CObject::detach();
}

CDynamicColor* CDynamicPalette::findDynamicColor(const CFlexString& name) const
{
    const auto* node = mColors.find(name);
    return node ? node->value : nullptr;
}

const CColor* CDynamicPalette::findColor(const CFlexString& name, double position) const
{
    CColor* color = nullptr;
    // A registered name wins over an equal hover name. If its colour has nothing to give, the
    // hover map is not tried and the lookup ends at the fallback colour.
    if (const auto* node = mColors.find(name))
        color = node->value->colorAt(position);
    else if (const auto* hover = mHoverColors.find(name))
        color = hover->value->hoverColorAt(position);
    if (color) {
        color->ensureTable();
        return color;
    }
    writePaletteLog(std::string(datafault::kColorNotFound) + ": '" + narrowForDebugLog(name) + "'", getFullName());
    return &mFallbackColor;
}

CDynamicColorData* CDynamicPalette::getColorData(const CFlexString& name, std::int32_t gradientSize, bool isHoverable)
{
    auto* node = mColorData.findOrInsert(name);
    // A record from the cache is kept when its shape fits, with the inputs it was built from.
    // Otherwise it is deleted, so a caller must not hold an earlier pointer for this name across
    // the call. The new record starts unbuilt.
    if (node->value && node->value->matches(gradientSize, isHoverable))
        return node->value;
    delete node->value;
    node->value = new CDynamicColorData(gradientSize, isHoverable);
    return node->value;
}

void CDynamicPalette::registerColor(CDynamicColor& color, const CFlexString& name, const CFlexString& hoverName)
{
    // Registering a name again replaces the earlier colour. The pointer is not owned, so the
    // colour must outlive its use through the maps.
    mColors.findOrInsert(name)->value = &color;
    if (!hoverName.isEmpty())
        mHoverColors.findOrInsert(hoverName)->value = &color;
}

CErrorChain* CDynamicPalette::onColorChanged()
{
    // Set before the early return, so a rebuild during loading or applying still gets the cache
    // written. The return keeps a half-applied value from being written back; applyValue raises
    // one event for all colours at its end.
    mIsDirty = true;
    if (mIsApplying || getLoadState() != kStateLoaded)
        return nullptr;
    if (CErrorChain* error = writeParamValue())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = sendEvent("dynamic-palette-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicPalette::onUIParamUpdate(const CUIParamUpdateInfo& info)
{
    if (getLoadState() != kStateLoaded)
        return nullptr;
    if (info.slotId == mPaletteSlot)
        if (CErrorChain* error = applyParamValue())
            return QLX_PASS_OBJ(error, getFullName());
    // Sent after the value was applied, so a handler already finds the new colours.
    if (CErrorChain* error = sendEvent("palette-updated-from-param"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicPalette::updateColorList()
{
    CValueList* list = nullptr;
    if (CErrorChain* error = findObjectByAttr(list, "color-list", true))
        return QLX_PASS_OBJ(error, getFullName());
    COwnedArray<CFlexString> items;
    for (CObject* child : getChildren()) {
        CFlexString name;
        child->getShortName(name);
        if (auto* color = dynamic_cast<CDynamicColor*>(child)) {
            if (!color->isEditable())
                continue;
            // An editable colour named Accent with the title Main gives
            // "[IMG=is.button#Color:Accent] Main;Accent": the colour's image, the title, then the
            // name after the semicolon. Colours that are not editable are left out.
            CFlexString* item = items.addNew("[IMG=is.button#Color:");
            item->append(name);
            item->appendChars("] ");
            item->append(child->getAttrString("title"));
            item->appendChar(';');
            item->append(name);
        } else if (child->getTag() == CFlexString("core:object") && !child->getAttrString("title").isEmpty()) {
            // A heading: every such text is a selectable title, so it is marked unavailable and
            // cannot be chosen.
            CFlexString* item = items.addNew("[N/A][IMG=is.button#Color:Invisible] [B]");
            item->append(child->getAttrString("title"));
            item->appendChars("[/B][IMG=is.button#IconCMD:Invisible]");
        }
    }
    if (CErrorChain* error = list->setItems(items))
        return QLX_PASS_OBJ(error, list->getFullName());
    return nullptr;
}

} // namespace qlx
