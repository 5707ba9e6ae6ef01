/*
 * Lists the audio classes that can be created by name, tying each "audio:" name to a function that
 * makes the object and one that registers its event handlers. The table is constant and is handed
 * out as a bare pointer, without a count.
 */
#include "Audio/AudioCreatorTable.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamInitializer.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamSharedStorage.h"
#include "Audio/CAudioProcessDefBaseInit.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterText.h"

namespace qlx {

namespace {

// The row of null functions marks the end, so new rows go above it. A class with events of its own
// must name its own registerHandlers, as "audio:cvt-enum" does; with CObject's function in that
// column, its own events would not be registered.
const CCreatorEntry kAudioCreators[] = {
    {"audio:audio-env", createObject<CAudioEnv>, CObject::registerHandlers},
    {"audio:cvt-enum", createObject<CAudioParamConverterEnum>, CAudioParamConverterEnum::registerHandlers},
    {"audio:cvt-real", createObject<CAudioParamConverterReal>, CObject::registerHandlers},
    {"audio:cvt-text", createObject<CAudioParamConverterText>, CObject::registerHandlers},
    {"audio:param", createObject<CAudioParamDef>, CObject::registerHandlers},
    {"audio:param-collector", createObject<CAudioParamCollector>, CObject::registerHandlers},
    {"audio:param-initializer", createObject<CAudioParamInitializer>, CObject::registerHandlers},
    {"audio:param-registry", createObject<CAudioParamRegistry>, CObject::registerHandlers},
    {"audio:param-shared-storage", createObject<CAudioParamSharedStorage>, CObject::registerHandlers},
    {"audio:stdmodbase-params", createObject<CAudioProcessDefBaseInit>, CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace

const CCreatorEntry* audioCreatorTable()
{
    return kAudioCreators;
}

} // namespace qlx
