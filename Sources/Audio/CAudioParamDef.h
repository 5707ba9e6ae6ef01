// "audio:param": the definition of one parameter in a data set. Its init parses the attributes
// into the description that parameters, registries and clients use; later attribute changes do
// not reach the description.
#pragma once

#include "Audio/CAudioParamInfo.h"
#include "Core/Objects/CObject.h"

namespace qlx {

// Attributes: "element-size", "data-type" ("string", "raw", else numbers), "is-single-group",
// "is-single-element", "is-persistent", "is-storable", "is-global", "visual-name",
// "param-registry", "converter", "converter2".., "min-values", "max-values", "state-names",
// "switch-values", "switch-names", "def-values".
class CAudioParamDef : public CObject {
public:
    [[nodiscard]] CErrorChain* init() override;

    const CAudioParamInfo& getInfo() const { return mInfo; }

private:
    [[nodiscard]] CErrorChain* fillInfo();
    void parseSwitches();

    CAudioParamInfo mInfo;
};

} // namespace qlx
