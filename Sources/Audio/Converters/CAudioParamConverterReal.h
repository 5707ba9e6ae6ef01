// "audio:cvt-real": real values shown with a fixed number of decimals ("decimals", 0 to 10).
#pragma once

#include "Audio/CAudioParamConverter.h"

namespace qlx {

class CAudioParamConverterReal : public CAudioParamConverter {
public:
    static constexpr int kMaxDecimals = 10;

    // Reads "decimals"; a value outside 0 to 10 fails.
    [[nodiscard]] CErrorChain* init() override;

    double textToValue(const CAudioParamInfo& info, int element, const CFlexString& text, bool* isValid) const override;
    double textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                bool* isValid) const override;
    // Compact: one decimal below 10, whole numbers from there; otherwise the decimals.
    CFlexString valueToText(const CAudioParamInfo& info, int element, double value, const CAudioParamData* data,
                            int form) const override;

    int getDecimals() const { return mDecimals; }

private:
    int mDecimals = 0;
};

} // namespace qlx
