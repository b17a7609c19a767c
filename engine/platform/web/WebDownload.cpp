/*
 * Passes strings and callbacks between C++ and the page through small JavaScript functions that
 * read the query, start a download and show a link. Link callbacks stay on the C++ side: the page
 * holds only a number, which its click handler hands back to stampede_web_link_clicked to find the
 * callback. The two maps keep that pairing for as long as the program runs.
 */
#include "engine/platform/web/WebDownload.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace {

// Id to number. Entries are never erased, so size() + 1 is always an unused number.
std::map<std::string, int> g_linkNumbers;
std::map<int, std::function<void()>> g_links;

// clang-format off
EM_JS(char*, stampede_url_parameter, (const char* name), {
    var value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null) return 0;
    var bytes = new TextEncoder().encode(value);
    var out = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, out);
    HEAPU8[out + bytes.length] = 0;
    return out;
});

// slice copies the bytes out of the heap, so the caller may free or change `data` as soon as this
// returns.
EM_JS(void, stampede_download, (const char* name, const char* type, const char* data, size_t size), {
    var blob = new Blob([HEAPU8.slice(data, data + size)], { type: UTF8ToString(type) });
    var url = URL.createObjectURL(blob);
    var a = document.createElement('a');
    a.href = url;
    a.download = UTF8ToString(name);
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The download has taken its copy once the click has run.
    setTimeout(function() { URL.revokeObjectURL(url); }, 1000);
});

EM_JS(void, stampede_show_link, (const char* id, int number, const char* label), {
    var key = UTF8ToString(id);
    var a = document.getElementById(key);
    if (!a) {
        a = document.createElement('a');
        a.id = key;
        a.href = '#';
        a.style.cssText = 'position:fixed;left:4px;top:4px;z-index:10;padding:2px 6px;font:12px sans-serif;' +
                          'color:#fff;background:rgba(0,0,0,0.5);text-decoration:none';
        // Added only when the element is created, with `number` captured then. Later calls for the
        // same id change just the label, which works because an id keeps its number.
        a.addEventListener('click', function(e) {
            e.preventDefault();
            e.stopPropagation();
            _stampede_web_link_clicked(number);
        });
        // The canvas under it must not take the tap as a steer.
        ['pointerdown', 'mousedown', 'touchstart'].forEach(function(n) {
            a.addEventListener(n, function(e) { e.stopPropagation(); });
        });
        document.body.appendChild(a);
    }
    a.textContent = UTF8ToString(label);
});
// clang-format on

}  // namespace

// Called only from JavaScript, hence the C name and the keep-alive mark. An unknown number or an
// empty callback does nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void stampede_web_link_clicked(int number) {
    auto it = g_links.find(number);
    if (it != g_links.end() && it->second) it->second();
}

namespace engine {

std::optional<std::string> WebUrlParameter(const std::string& name) {
    // Null means the parameter is absent; a bare ?name comes back as an empty string, not as
    // nothing. The buffer was malloc'ed in JavaScript and is freed here once copied.
    char* value = stampede_url_parameter(name.c_str());
    if (!value) return std::nullopt;
    std::string out(value);
    free(value);
    return out;
}

void OfferWebDownload(const std::string& fileName, const std::string& mimeType,
                      const std::string& content) {
    stampede_download(fileName.c_str(), mimeType.c_str(), content.data(), content.size());
}

void ShowWebLink(const std::string& id, const std::string& label, std::function<void()> onClick) {
    // emplace leaves a known id alone: the first two ids get 1 and 2, and showing the first again
    // yields 1 with its callback replaced.
    auto it = g_linkNumbers.emplace(id, static_cast<int>(g_linkNumbers.size()) + 1).first;
    g_links[it->second] = std::move(onClick);
    stampede_show_link(id.c_str(), it->second, label.c_str());
}

}  // namespace engine
