// The palette value: the adjustable values of every editable colour, applied from and written to
// the palette's UI parameter.
#include "UI/Binding/CDynamicPalette.h"

#include "Core/Errors/DebugLog.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicColorData.h"
#include "UI/Binding/CUIParam.h"

#include <cstdio>

namespace qlx {

namespace {

constexpr std::int32_t kValueChunkByteCount = 32768;

template <class T>
CErrorChain* writeValue(COutputStream& stream, const T& value)
{
    return stream.write(&value, sizeof value);
}

} // namespace

CFlexString CDynamicPalette::formatTone(std::int32_t tone)
{
    if (tone == CDynamicColorData::kUnsetTone)
        return CFlexString();
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", (tone >> 16) & 0xFF, (tone >> 8) & 0xFF, tone & 0xFF);
    return CFlexString(text);
}

CErrorChain* CDynamicPalette::applyParamValue()
{
    CUIParam* param = findUIParam(mPaletteSlot);
    const CInlineBuf<std::uint8_t>* value = param ? param->getValueItem(0, 0) : nullptr;
    if (!value || value->size() <= 0)
        return nullptr;
    if (CErrorChain* error = applyValue(*value))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicPalette::applyValue(const CInlineBuf<std::uint8_t>& value)
{
    mIsApplying = true;
    for (auto& entry : mColors) {
        entry.value->setReady(false);
        entry.value->setFromParam(false);
    }
    // A value that cannot be read counts as none: every editable colour takes its defaults
    // (leaving the colours unready would freeze the palette until another value comes).
    if (CErrorChain* error = readValueEntries(value)) {
        logError(error);
        delete error;
        for (auto& entry : mColors)
            entry.value->setFromParam(false);
    }
    for (auto& entry : mColors) {
        CDynamicColor& color = *entry.value;
        if (!color.isFromParam() && color.isEditable())
            if (CErrorChain* error = resetToDefaults(color))
                return QLX_PASS_OBJ(error, getFullName());
        color.setReady(true);
        if (CErrorChain* error = color.update())
            return QLX_PASS_OBJ(error, getFullName());
    }
    mIsApplying = false;
    if (CErrorChain* error = sendEvent("dynamic-palette-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CDynamicPalette::readValueEntries(const CInlineBuf<std::uint8_t>& value)
{
    CMemoryReader reader(value);
    std::int32_t version = 0;
    if (CErrorChain* error = reader.read32(version))
        return QLX_PASS(error);
    if (version != kValueVersion)
        return nullptr;
    for (;;) {
        CFlexString name;
        double brightness = 0, contrast = 0, opacity = 0;
        std::int32_t tones[3] = {};
        if (CErrorChain* error = reader.readString(name))
            return QLX_PASS(error);
        if (name.isEmpty())
            return nullptr;
        CErrorChain* error = nullptr;
        (error = reader.read64(brightness)) || (error = reader.read64(contrast)) || (error = reader.read64(opacity)) ||
            (error = reader.read32(tones[0])) || (error = reader.read32(tones[1])) || (error = reader.read32(tones[2]));
        if (error)
            return QLX_PASS(error);
        CDynamicColor* color = findDynamicColor(name);
        if (!color)
            continue;
        color->setFromParam(true);
        // Only the kinds the user may edit come from the value; tone2 and tone3 are kept for
        // readers of the value and not applied.
        (color->isBrightnessEditable() && (error = color->setAttrDouble("brightness", brightness, true))) ||
            (color->isContrastEditable() && (error = color->setAttrDouble("contrast", contrast, true))) ||
            (color->isOpacityEditable() && (error = color->setAttrDouble("opacity", opacity, true))) ||
            (color->isToneEditable() && (error = color->setAttrLiteral("tone", formatTone(tones[0]), true)));
        if (error)
            return QLX_PASS_OBJ(error, color->getFullName());
    }
}

CErrorChain* CDynamicPalette::resetToDefaults(CDynamicColor& color)
{
    double brightness = color.getDefaultBrightness();
    double contrast = color.getDefaultContrast();
    double opacity = color.getDefaultOpacity();
    CFlexString tone = formatTone(color.getDefaultTone());
    if (const CDynamicColor* source = findDynamicColor(color.getCopyDefaultFrom())) {
        brightness = source->getAttrDouble("brightness");
        contrast = source->getAttrDouble("contrast");
        opacity = source->getAttrDouble("opacity");
        tone = source->getAttrString("tone");
    }
    CErrorChain* error = nullptr;
    (color.isBrightnessEditable() && (error = color.setAttrDouble("brightness", brightness, true))) ||
        (color.isContrastEditable() && (error = color.setAttrDouble("contrast", contrast, true))) ||
        (color.isOpacityEditable() && (error = color.setAttrDouble("opacity", opacity, true))) ||
        (color.isToneEditable() && (error = color.setAttrLiteral("tone", tone, true)));
    return error ? QLX_PASS_OBJ(error, color.getFullName()) : nullptr;
}

CErrorChain* CDynamicPalette::formatValue(CInlineBuf<std::uint8_t>& value) const
{
    CWriteSeqBuffer buffer(kValueChunkByteCount);
    CErrorChain* error = writeValue(buffer, kValueVersion);
    for (const auto& entry : mColors) {
        const CDynamicColor& color = *entry.value;
        if (error || !color.isEditable())
            continue;
        const std::int32_t tones[3] = {CDynamicColor::parseTone(color.getAttrString("tone")),
                                       CDynamicColor::parseTone(color.getAttrString("tone2")),
                                       CDynamicColor::parseTone(color.getAttrString("tone3"))};
        (error = buffer.writeString(entry.key)) || (error = writeValue(buffer, color.getAttrDouble("brightness"))) ||
            (error = writeValue(buffer, color.getAttrDouble("contrast"))) ||
            (error = writeValue(buffer, color.getAttrDouble("opacity"))) || (error = writeValue(buffer, tones));
    }
    if (!error)
        error = buffer.writeString(CFlexString());
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    buffer.takeData(value);
    return nullptr;
}

CErrorChain* CDynamicPalette::writeParamValue()
{
    CUIParam* param = findUIParam(mPaletteSlot);
    if (!param)
        return nullptr;
    CInlineBuf<std::uint8_t> value;
    if (CErrorChain* error = formatValue(value))
        return QLX_PASS_OBJ(error, getFullName());
    // Consecutive colour changes merge into one undo entry.
    const bool isLoaded = getLoadState() == kStateLoaded;
    if (isLoaded)
        param->beginEdit(true, -1, nullptr, false);
    param->setValueItem(0, 0, value);
    if (isLoaded)
        param->endEdit(false);
    return nullptr;
}

} // namespace qlx
