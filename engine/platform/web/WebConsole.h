#pragma once
// Log lines to the browser's console (Emscripten only).

namespace engine {

// Errors go to console.error, everything else to console.log, in place of the
// standard streams (which the page would show as one error level).
void SendLogToWebConsole();

}  // namespace engine
