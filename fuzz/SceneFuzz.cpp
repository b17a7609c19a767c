// libFuzzer target: scene text through the loader's checks. Any input must
// come back as accepted or as an error message, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/data/JsonSceneSource.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static engine::Runtime runtime;  // the registry's schemas are made from live components
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    static engine::JsonSceneSource source;  // prepares every class's field list
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    engine::ValidateSceneText(std::string_view(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
