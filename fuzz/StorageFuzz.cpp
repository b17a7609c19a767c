// libFuzzer target: the text of a browser save entry. Any input must decode to
// a value or to a reason, never crash; whatever decodes must encode to a text
// that decodes to the same value and kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/save/BrowserStoreCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine::browser_store;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<engine::SaveValue> value = DecodeValue(text, error);
    if (!value) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::string again = EncodeValue(*value);
    std::optional<engine::SaveValue> back = DecodeValue(again, error);
    if (!back || back->index() != value->index()) __builtin_trap();
    if (const auto* f = std::get_if<float>(&*value)) {
        float g = std::get<float>(*back);
        if (std::memcmp(f, &g, sizeof g) != 0) __builtin_trap();
    } else if (*back != *value) {
        __builtin_trap();
    }
    return 0;
}
