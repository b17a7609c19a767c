#include "engine/platform/web/WebLocalStorage.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Strings come back from JavaScript malloc'ed as UTF-8; the caller frees them.
// A null return means "none" (or, for the probe, storage usable).
// clang-format off
EM_JS(char*, stampede_storage_probe, (), {
    var toC = function(s) {
        var n = lengthBytesUTF8(s) + 1;
        var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    };
    try {
        if (typeof localStorage === 'undefined' || localStorage === null) return toC('this browser has no localStorage');
        localStorage.length;
        return 0;
    } catch (e) {
        return toC(String(e));
    }
});
// clang-format on

// All entries under the prefix as one string: "<count>\n", then per entry
// "<keyBytes> <valueBytes>\n<key><value>" (byte counts of the UTF-8 text).
// clang-format off
EM_JS(char*, stampede_storage_items, (const char* prefixPtr), {
    var prefix = UTF8ToString(prefixPtr);
    var out = [];
    var count = 0;
    try {
        for (var i = 0; i < localStorage.length; ++i) {
            var k = localStorage.key(i);
            if (k === null || k.indexOf(prefix) !== 0) continue;
            var v = localStorage.getItem(k);
            if (v === null) continue;
            out.push(lengthBytesUTF8(k) + ' ' + lengthBytesUTF8(v) + '\n' + k + v);
            ++count;
        }
    } catch (e) {
        console.error('save: reading localStorage failed: ' + e);
    }
    var s = count + '\n' + out.join("");
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

// clang-format off
EM_JS(char*, stampede_storage_set, (const char* keyPtr, const char* valuePtr), {
    try {
        localStorage.setItem(UTF8ToString(keyPtr), UTF8ToString(valuePtr));
        return 0;
    } catch (e) {
        var s = String(e);
        var n = lengthBytesUTF8(s) + 1;
        var p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});
// clang-format on

// clang-format off
EM_JS(void, stampede_storage_remove, (const char* keyPtr), {
    try {
        localStorage.removeItem(UTF8ToString(keyPtr));
    } catch (e) {
        console.error('save: removing a localStorage entry failed: ' + e);
    }
});
// clang-format on

std::string TakeString(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

class LocalStorage final : public engine::StringStorage {
public:
    std::vector<std::pair<std::string, std::string>> Items(std::string_view prefix) const override {
        std::string text = TakeString(stampede_storage_items(std::string(prefix).c_str()));
        std::vector<std::pair<std::string, std::string>> items;
        // Parsed by byte counts, so keys and values may hold any character.
        std::size_t pos = text.find('\n');
        if (pos == std::string::npos) return items;
        ++pos;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) break;
            std::size_t keyLen = 0, valueLen = 0;
            if (std::sscanf(text.c_str() + pos, "%zu %zu", &keyLen, &valueLen) != 2) break;
            pos = nl + 1;
            if (keyLen > text.size() - pos || valueLen > text.size() - pos - keyLen) break;
            items.emplace_back(text.substr(pos, keyLen), text.substr(pos + keyLen, valueLen));
            pos += keyLen + valueLen;
        }
        return items;
    }

    bool SetItem(const std::string& key, const std::string& value, std::string& error) override {
        char* failure = stampede_storage_set(key.c_str(), value.c_str());
        if (!failure) return true;
        error = TakeString(failure);
        return false;
    }

    void RemoveItem(const std::string& key) override { stampede_storage_remove(key.c_str()); }
};

}  // namespace

namespace engine {

std::unique_ptr<StringStorage> OpenWebLocalStorage(std::string& error) {
    if (char* failure = stampede_storage_probe()) {
        error = TakeString(failure);
        return nullptr;
    }
    return std::make_unique<LocalStorage>();
}

}  // namespace engine
