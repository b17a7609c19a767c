// The assets as a folder of files: the desktop's, and the browser's, where
// Emscripten's preloaded file system holds the same tree under /assets.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/platform/system/AssetFiles.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Segment by segment, as std::filesystem::path orders paths ("a/x" before "a-b/x").
bool SegmentLess(const std::string& a, const std::string& b) {
    auto segments = [](const std::string& p) {
        std::vector<std::string> out;
        // The `<=` gives an empty path, or one ending in a slash, a final empty segment.
        for (size_t at = 0; at <= p.size();) {
            const size_t slash = std::min(p.find('/', at), p.size());
            out.push_back(p.substr(at, slash - at));
            at = slash + 1;
        }
        return out;
    };
    // Vectors compare element by element: "a" is less than "a-b", so "a/x" comes first. Plain
    // string order would reverse them, since '-' sorts before '/'.
    return segments(a) < segments(b);
}

}  // namespace

AssetFileStatus ReadAssetFile(const std::string& root, const std::string& relative,
                              std::string& bytes) {
    bytes.clear();
    const std::string path = AssetFilePath(root, relative);
    std::error_code ec;
    // Checked first because a stream can open a directory on some systems and fail only when read.
    if (fs::is_directory(path, ec)) return AssetFileStatus::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in) return AssetFileStatus::CannotOpen;
    // On the heap: the browser build's stack is small.
    std::vector<char> chunk(size_t{1} << 16);
    // The last short read sets the fail state yet still delivers bytes, hence the gcount test. A
    // file of 100000 bytes arrives as 65536, then 34464, then nothing.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        bytes.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        // A caller does not get half a file along with a failure status.
        bytes.clear();
        return AssetFileStatus::CannotRead;
    }
    return AssetFileStatus::Read;
}

bool IsAssetFile(const std::string& root, const std::string& relative) {
    std::error_code ec;
    return fs::is_regular_file(AssetFilePath(root, relative), ec);
}

std::vector<std::string> ListAssetFiles(const std::string& root, const std::string& relative) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path base =
        root.empty() && relative.empty() ? fs::path(".") : fs::path(AssetFilePath(root, relative));
    if (!fs::is_directory(base, ec)) return files;
    // Results keep the asked folder in front: for "ui", a file icons/a.png below it is listed as
    // "ui/icons/a.png", a path relative to `root` like the ones ReadAssetFile takes.
    const std::string prefix =
        relative.empty() || relative.back() == '/' ? relative : relative + '/';
    // The error code overloads keep the walk from throwing on file system errors.
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        files.push_back(prefix + it->path().lexically_relative(base).generic_string());
    }
    // Directory iteration has no specified order, so sorting keeps the list the same from one
    // machine to another.
    std::sort(files.begin(), files.end(), SegmentLess);
    return files;
}

}  // namespace engine
