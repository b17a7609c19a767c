#include "engine/platform/web/WebConsole.h"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace {

// clang-format off
EM_JS(void, stampede_console, (int error, const char* text), {
    var line = UTF8ToString(text);
    if (error) console.error(line); else console.log(line);
});
// clang-format on

}  // namespace

namespace engine {

void SendLogToWebConsole() {
    Log::SetEcho(false);
    Log::AddSink([](LogLevel level, std::string_view text) {
        const std::string line(text);  // the console call needs a terminated string
        stampede_console(level == LogLevel::Error ? 1 : 0, line.c_str());
    });
}

}  // namespace engine
