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

} // namespace

// 0x0A0B0C gives "0a0b0c"; each component is masked to one byte, so the text is always six digits.
// The unset test has to come first, because -1 would otherwise print as "ffffff", the same as
// white.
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
    // A missing parameter or an empty value leaves every colour as it is and raises no event. That
    // differs from a value that is present but unreadable, which makes applyValue reset the
    // editable colours.
    if (!value || value->size() <= 0)
        return nullptr;
    if (CErrorChain* error = applyValue(*value))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Works in three passes: clear the flags of every colour, let readValueEntries set attributes and
// mark the colours it finds, then give the unmarked editable ones their defaults and update each
// colour once, when all its values are in.
CErrorChain* CDynamicPalette::applyValue(const CInlineBuf<std::uint8_t>& value)
{
    // While this is set, onColorChanged only marks the cache dirty, so the updates below neither
    // write the parameter nor raise an event per colour.
    mIsApplying = true;
    for (auto& entry : mColors) {
        entry.value->setReady(false);
        entry.value->setFromParam(false);
    }
    // A value that cannot be read counts as none: every editable colour takes its defaults
    // (leaving the colours unready would freeze the palette until another value comes).
    if (CErrorChain* error = readValueEntries(value)) {
        // The error ends here, so it is logged and deleted. Entries before the damage may already
        // have marked their colours; clearing every mark makes the next loop reset those too, so a
        // damaged value is never half applied.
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
    // Cleared before the event, so a colour changed by one of its handlers is no longer held back
    // from being written to the parameter.
    mIsApplying = false;
    if (CErrorChain* error = sendEvent("dynamic-palette-updated"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Walks the value from the version to the empty name and hands over whole entries only: a
// truncated one fails before step sees it. Entries before a failure have already been passed on,
// so a caller that changes state in step must undo it, as applyValue does.
CErrorChain* CDynamicPalette::readValue(const CInlineBuf<std::uint8_t>& value, const ValueEntryStep& step)
{
    CMemoryReader reader(value);
    std::int32_t version = 0;
    if (CErrorChain* error = reader.read32(version))
        return QLX_PASS(error);
    // Another version counts as no entries and is not an error. Seen from applyValue, no colour is
    // marked, so every editable one takes its defaults.
    if (version != kValueVersion)
        return nullptr;
    for (;;) {
        // A name's length comes from outside: a negative one is damage, not the terminator.
        std::int64_t start = 0, size = 0;
        std::int32_t nameByteCount = 0;
        if (CErrorChain* error = reader.getPosition(start))
            return QLX_PASS(error);
        if (CErrorChain* error = reader.getSize(size))
            return QLX_PASS(error);
        if (CErrorChain* error = reader.read32(nameByteCount))
            return QLX_PASS(error);
        // The 4 is the length field itself. With start 4 and size 20, 12 bytes can follow, so a
        // length of 13 is refused. A value that stops without its empty name is an error as well:
        // at the end the room is -4, and even a length of 0 does not fit.
        if (nameByteCount < 0 || nameByteCount > size - start - 4)
            return QLX_ERROR("@qlxstr_CDynamicPalette_readValue_BadName Palette value colour name length %1 does not "
                             "fit the %2 bytes left.",
                             nameByteCount, size - start - 4);
        SValueEntry entry;
        // The length was only looked at in advance. The reader goes back to start because
        // readString reads the length again together with the text.
        CErrorChain* error = nullptr;
        (error = reader.setPosition(start)) || (error = reader.readString(entry.name));
        if (error)
            return QLX_PASS(error);
        // The empty name is the regular end of the value; bytes after it are not looked at.
        if (entry.name.isEmpty())
            return nullptr;
        (error = reader.read64(entry.brightness)) || (error = reader.read64(entry.contrast)) ||
            (error = reader.read64(entry.opacity)) || (error = reader.read32(entry.tones[0])) ||
            (error = reader.read32(entry.tones[1])) || (error = reader.read32(entry.tones[2]));
        if (error)
            return QLX_PASS(error);
        // checkValue passes nullptr, which makes an empty std::function, so the value is read
        // through without touching a colour.
        if (step)
            if (CErrorChain* stepError = step(entry))
                return QLX_PASS(stepError);
    }
}

CErrorChain* CDynamicPalette::checkValue(const CInlineBuf<std::uint8_t>& value)
{
    // An empty value is the parameter's default: no value, which changes nothing.
    return value.size() > 0 ? readValue(value, nullptr) : nullptr;
}

const CAudioPreset::SItemForm& CDynamicPalette::getSchemeItemForm()
{
    // Made on the first call and kept until the program ends, so callers may hold the reference.
    static const CAudioPreset::SItemForm form{"palette", &checkValue};
    return form;
}

CErrorChain* CDynamicPalette::readValueEntries(const CInlineBuf<std::uint8_t>& value)
{
    return readValue(value, [this](const SValueEntry& entry) -> CErrorChain* {
        CDynamicColor* color = findDynamicColor(entry.name);
        // A name this palette does not have is skipped and the rest of the value still applies.
        if (!color)
            return nullptr;
        // The mark keeps applyValue from resetting this colour. In the chain below, a kind that is
        // not editable is passed over, and the first failing setter stops the others.
        color->setFromParam(true);
        // Only the kinds the user may edit come from the value; tone2 and tone3 are kept for
        // readers of the value and not applied.
        CErrorChain* error = nullptr;
        (color->isBrightnessEditable() && (error = color->setAttrDouble("brightness", entry.brightness, true))) ||
            (color->isContrastEditable() && (error = color->setAttrDouble("contrast", entry.contrast, true))) ||
            (color->isOpacityEditable() && (error = color->setAttrDouble("opacity", entry.opacity, true))) ||
            (color->isToneEditable() && (error = color->setAttrLiteral("tone", formatTone(entry.tones[0]), true)));
        return error ? QLX_PASS_OBJ(error, color->getFullName()) : nullptr;
    });
}

CErrorChain* CDynamicPalette::resetToDefaults(CDynamicColor& color)
{
    double brightness = color.getDefaultBrightness();
    double contrast = color.getDefaultContrast();
    double opacity = color.getDefaultOpacity();
    CFlexString tone = formatTone(color.getDefaultTone());
    // The current attributes of the named colour take the place of this colour's own defaults.
    // Only registered names match, not hover names; when none does, the own defaults stay.
    if (const CDynamicColor* source = findDynamicColor(color.getCopyDefaultFrom())) {
        brightness = source->getAttrDouble("brightness");
        contrast = source->getAttrDouble("contrast");
        opacity = source->getAttrDouble("opacity");
        tone = source->getAttrString("tone");
    }
    // Kinds that are not editable keep their present value, the same rule as in readValueEntries.
    CErrorChain* error = nullptr;
    (color.isBrightnessEditable() && (error = color.setAttrDouble("brightness", brightness, true))) ||
        (color.isContrastEditable() && (error = color.setAttrDouble("contrast", contrast, true))) ||
        (color.isOpacityEditable() && (error = color.setAttrDouble("opacity", opacity, true))) ||
        (color.isToneEditable() && (error = color.setAttrLiteral("tone", tone, true)));
    return error ? QLX_PASS_OBJ(error, color.getFullName()) : nullptr;
}

// The counterpart of readValue: field order and sizes must match it, and a change to either needs
// a new kValueVersion. value is filled only at the end, so an error leaves it untouched.
CErrorChain* CDynamicPalette::formatValue(CInlineBuf<std::uint8_t>& value) const
{
    CWriteSeqBuffer buffer(kValueChunkByteCount);
    buffer.append(&kValueVersion, sizeof kValueVersion);
    for (const auto& entry : mColors) {
        const CDynamicColor& color = *entry.value;
        if (!color.isEditable())
            continue;
        // Entries follow the map's name order. An editable colour needs a non-empty name, since an
        // empty one would read back as the end of the value.
        if (CErrorChain* error = buffer.writeString(entry.key))
            return QLX_PASS_OBJ(error, getFullName());
        const double numbers[3] = {color.getAttrDouble("brightness"), color.getAttrDouble("contrast"),
                                   color.getAttrDouble("opacity")};
        const std::int32_t tones[3] = {CDynamicColor::parseTone(color.getAttrString("tone")),
                                       CDynamicColor::parseTone(color.getAttrString("tone2")),
                                       CDynamicColor::parseTone(color.getAttrString("tone3"))};
        // Three doubles and three int32 go out as 24 and 12 raw bytes, the sequence that readValue
        // takes with read64 and read32.
        buffer.append(numbers, sizeof numbers);
        buffer.append(tones, sizeof tones);
    }
    // The terminator is written even when no colour is editable, because readValue reports a value
    // without it as damaged.
    if (CErrorChain* error = buffer.writeString(CFlexString()))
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
    // Formed before the edit begins, so a failure here leaves no edit open.
    if (CErrorChain* error = formatValue(value))
        return QLX_PASS_OBJ(error, getFullName());
    // Consecutive colour changes merge into one undo entry.
    const bool isLoaded = getLoadState() == kStateLoaded;
    // The state is read once, so beginEdit and endEdit stay paired even if it changes in between.
    if (isLoaded)
        param->beginEdit(true, -1, nullptr, false);
    param->setValueItem(0, 0, value);
    if (isLoaded)
        param->endEdit(false);
    return nullptr;
}

} // namespace qlx
