#pragma once
// Log lines at information and error level. Every line also goes to the
// installed sinks, so tests can read what was written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Error(std::string_view text);

    // Sinks are called under the log's lock, from whichever thread logged.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Off by default in tests' silence mode; on for the game.
    static void SetEcho(bool toStderr);
};

// Collects every line logged while it lives; thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Errors() const;
    std::vector<std::string> Infos() const;
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear();

private:
    int sinkId_ = 0;
    struct State;
    State* state_;
};

}  // namespace engine
