// Value converters: objects of the shared data set that turn an element's double into the
// normalised position 0..1 of controls and into display text, and back. One converter serves every
// parameter that names it; the range and the parameter's state names come from the description
// and element index of each call. Immutable after loading, so any thread may call them.
#pragma once

#include "Core/Objects/CObject.h"

namespace qlx {

class CAudioParamData;
class CAudioParamInfo;

class CAudioParamConverter : public CObject {
public:
    // The forms of valueToText.
    static constexpr int kTextFull = 0;
    static constexpr int kTextCompact = 1;
    static constexpr int kTextShort = 2;

    // Reads "label" and "is-discrete" once the children exist.
    [[nodiscard]] CErrorChain* initChilds() override;

    // Text to value, clamped into the element's range; isValid (may be null) tells whether the
    // text was understood (the minimum is returned otherwise).
    virtual double textToValue(const CAudioParamInfo& info, int element, const CFlexString& text, bool* isValid) const = 0;
    // The same without clamping; 0 for text that is not understood.
    virtual double textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                        bool* isValid) const = 0;
    // data: the parameter's items (the text converter reads them); form: kTextFull, kTextCompact, kTextShort.
    virtual CFlexString valueToText(const CAudioParamInfo& info, int element, double value, const CAudioParamData* data,
                                    int form) const = 0;
    // min + (max - min) x x.
    virtual double normalizedToValue(const CAudioParamInfo& info, int element, double x) const;
    // (v - min) / (max - min), not clamped.
    double valueToNormalized(const CAudioParamInfo& info, int element, double value) const;
    // v clamped into the range first (either order of the bounds).
    double clampedValueToNormalized(const CAudioParamInfo& info, int element, double value) const;

    const CFlexString& getLabel() const { return mLabel; }
    bool isDiscrete() const { return mIsDiscrete; }

protected:
    static double minimumOf(const CAudioParamInfo& info, int element);
    static double maximumOf(const CAudioParamInfo& info, int element);
    static double clampToElement(const CAudioParamInfo& info, int element, double value);

private:
    CFlexString mLabel;
    bool mIsDiscrete = false;
};

// A converter whose normalised positions map to whole numbers.
class CAudioParamConverterRound : public CAudioParamConverter {
public:
    double normalizedToValue(const CAudioParamInfo& info, int element, double x) const override;
};

} // namespace qlx
