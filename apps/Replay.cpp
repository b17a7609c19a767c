#include "apps/Replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/data/Resources.h"

namespace app {

namespace {

constexpr const char* kMagic = "stampede-replay 1";

uint64_t Fnv(const char* data, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

bool Same(const engine::PointerState& a, const engine::PointerState& b) {
    return a.down == b.down && a.held == b.held && a.up == b.up &&
           Bits(a.position.x) == Bits(b.position.x) && Bits(a.position.y) == Bits(b.position.y);
}

std::string ValueText(const engine::SaveValue& v) {
    char buf[32];
    if (auto* i = std::get_if<int32_t>(&v)) {
        std::snprintf(buf, sizeof buf, "int %" PRId32, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        std::snprintf(buf, sizeof buf, "float %08" PRIx32, Bits(*f));
    } else {
        std::snprintf(buf, sizeof buf, "bool %d", std::get<bool>(v) ? 1 : 0);
    }
    return buf;
}

void WriteSave(std::string& out, const char* name, const std::vector<engine::SaveEntry>& save) {
    out += std::string(name) + " " + std::to_string(save.size()) + "\n";
    for (const engine::SaveEntry& e : save)
        out += std::to_string(e.key.size()) + ":" + e.key + " " + ValueText(e.value) + "\n";
}

// A line reader that knows where it is, for the refusal messages.
struct Lines {
    std::istringstream in;
    int number = 0;
    bool Next(std::string& line) {
        if (!std::getline(in, line)) return false;
        ++number;
        return true;
    }
};

bool ReadSave(Lines& lines, const char* name, std::vector<engine::SaveEntry>& out,
              std::string& error) {
    std::string line;
    size_t count = 0;
    char tag[16];
    if (!lines.Next(line) || std::sscanf(line.c_str(), "%15s %zu", tag, &count) != 2 ||
        std::strcmp(tag, name) != 0 || count > 1000000) {
        error =
            std::string("expected the ") + name + " values at line " + std::to_string(lines.number);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!lines.Next(line)) {
            error = "the file ends inside the " + std::string(name) + " values";
            return false;
        }
        size_t colon = line.find(':');
        size_t length = 0;
        bool ok = colon != std::string::npos && colon > 0 &&
                  std::sscanf(line.substr(0, colon).c_str(), "%zu", &length) == 1 &&
                  colon + 1 + length < line.size() && line[colon + 1 + length] == ' ';
        if (ok) {
            engine::SaveEntry e;
            e.key = line.substr(colon + 1, length);
            const std::string rest = line.substr(colon + 2 + length);
            int32_t n;
            uint32_t bits;
            int flag;
            char end;
            if (std::sscanf(rest.c_str(), "int %" SCNd32 "%c", &n, &end) == 1) {
                e.value = n;
            } else if (std::sscanf(rest.c_str(), "float %8" SCNx32 "%c", &bits, &end) == 1) {
                e.value = FromBits(bits);
            } else if (std::sscanf(rest.c_str(), "bool %d%c", &flag, &end) == 1 &&
                       (flag == 0 || flag == 1)) {
                e.value = flag == 1;
            } else {
                ok = false;
            }
            if (ok) out.push_back(std::move(e));
        }
        if (!ok) {
            error = "unreadable save value at line " + std::to_string(lines.number);
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ReplayFingerprint() {
    // Every asset file, in path order: stages, tables and scenes drive the run.
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(engine::Resources::Root(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    uint64_t h = Fnv(kMagic, std::strlen(kMagic));
    std::vector<char> buf(1 << 16);
    for (const fs::path& p : files) {
        const std::string rel = fs::relative(p, engine::Resources::Root(), ec).generic_string();
        h = Fnv(rel.data(), rel.size(), h);
        std::ifstream f(p, std::ios::binary);
        while (f.read(buf.data(), std::streamsize(buf.size())) || f.gcount() > 0)
            h = Fnv(buf.data(), size_t(f.gcount()), h);
    }
    char out[32];
    std::snprintf(out, sizeof out, "assets-%016" PRIx64, h);
    return out;
}

std::string WriteRecording(const Recording& r) {
    std::string out = std::string(kMagic) + "\n";
    out += "build " + r.fingerprint + "\n";
    out += "seed " + std::to_string(r.seed) + "\n";
    char buf[96];
    std::snprintf(buf, sizeof buf, "delta %08" PRIx32 "\n", Bits(r.delta));
    out += buf;
    WriteSave(out, "start", r.startSave);
    out += "events " + std::to_string(r.events.size()) + "\n";
    for (const PointerEvent& e : r.events) {
        std::snprintf(buf, sizeof buf, "%" PRIu64 " %d%d%d %08" PRIx32 " %08" PRIx32 "\n", e.frame,
                      e.state.down, e.state.held, e.state.up, Bits(e.state.position.x),
                      Bits(e.state.position.y));
        out += buf;
    }
    out += "frames " + std::to_string(r.frames) + "\n";
    WriteSave(out, "end", r.endSave);
    std::snprintf(buf, sizeof buf, "check %016" PRIx64 "\n", Fnv(out.data(), out.size()));
    return out + buf;
}

std::optional<Recording> ReadRecording(const std::string& text, std::string& error) {
    // The checksum first: any damage anywhere refuses the whole file.
    const size_t checkAt = text.rfind("check ");
    uint64_t check = 0;
    if (text.compare(0, std::strlen(kMagic), kMagic) != 0) {
        error = "not a stampede recording (or of another format version)";
        return std::nullopt;
    }
    if (checkAt == std::string::npos || (checkAt > 0 && text[checkAt - 1] != '\n') ||
        std::sscanf(text.c_str() + checkAt, "check %16" SCNx64, &check) != 1 ||
        check != Fnv(text.data(), checkAt)) {
        error = "the recording is damaged or cut short (its checksum does not match)";
        return std::nullopt;
    }
    Recording r;
    Lines lines{std::istringstream(text.substr(0, checkAt))};
    std::string line;
    lines.Next(line);  // the magic, checked above
    char word[80];
    uint32_t bits = 0;
    size_t count = 0;
    auto bad = [&](const char* what) {
        error = std::string("expected ") + what + " at line " + std::to_string(lines.number);
        return std::nullopt;
    };
    if (!lines.Next(line) || std::sscanf(line.c_str(), "build %79s", word) != 1)
        return bad("the build");
    r.fingerprint = word;
    if (!lines.Next(line) || std::sscanf(line.c_str(), "seed %" SCNu64, &r.seed) != 1)
        return bad("the seed");
    if (!lines.Next(line) || std::sscanf(line.c_str(), "delta %8" SCNx32, &bits) != 1)
        return bad("the delta");
    r.delta = FromBits(bits);
    if (!(r.delta > 0 && r.delta < 1)) return bad("a frame delta between 0 and 1 s");
    if (!ReadSave(lines, "start", r.startSave, error)) return std::nullopt;
    if (!lines.Next(line) || std::sscanf(line.c_str(), "events %zu", &count) != 1)
        return bad("the events");
    for (size_t i = 0; i < count; ++i) {
        PointerEvent e;
        int down, held, up;
        uint32_t x, y;
        if (!lines.Next(line) ||
            std::sscanf(line.c_str(), "%" SCNu64 " %1d%1d%1d %8" SCNx32 " %8" SCNx32, &e.frame,
                        &down, &held, &up, &x, &y) != 6 ||
            (!r.events.empty() && e.frame <= r.events.back().frame))
            return bad("a pointer event in frame order");
        e.state = {down == 1, held == 1, up == 1, {FromBits(x), FromBits(y)}};
        r.events.push_back(e);
    }
    if (!lines.Next(line) || std::sscanf(line.c_str(), "frames %" SCNu64, &r.frames) != 1 ||
        (!r.events.empty() && r.events.back().frame >= r.frames))
        return bad("the frame count");
    if (!ReadSave(lines, "end", r.endSave, error)) return std::nullopt;
    return r;
}

bool SaveRecording(const std::string& path, const Recording& r, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string text = WriteRecording(r);
    f.write(text.data(), std::streamsize(text.size()));
    f.close();
    if (!f) error = "cannot write the recording to " + path;
    return bool(f);
}

std::optional<Recording> LoadRecording(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read the recording " + path;
        return std::nullopt;
    }
    std::ostringstream all;
    all << f.rdbuf();
    std::optional<Recording> r = ReadRecording(all.str(), error);
    if (!r) error = path + ": " + error;
    return r;
}

std::string SaveDifference(const std::vector<engine::SaveEntry>& want,
                           const std::vector<engine::SaveEntry>& got) {
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        if (i >= want.size()) return "the save has an extra key " + got[i].key;
        if (i >= got.size()) return "the save lacks the key " + want[i].key;
        if (want[i].key != got[i].key)
            return "the save's keys differ at " + std::min(want[i].key, got[i].key);
        if (ValueText(want[i].value) != ValueText(got[i].value))
            return want[i].key + " is " + ValueText(got[i].value) + ", the recording ended with " +
                   ValueText(want[i].value);
    }
    return "";
}

void PointerRecorder::BeforeFrame(const engine::PointerState& now) {
    if (!Same(now, last_)) events_.push_back({frame_, now});
    ++frame_;
}

}  // namespace app
