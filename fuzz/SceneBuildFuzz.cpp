// libFuzzer target: a template file and a scene file, built for real. The
// input is loaded as a template (its own templates loaded, copied, fields and
// overrides applied, inner references remapped) and copied, then built as a
// scene the same way, with every class of the game registered. Objects go
// into dormant scenes, so no game code runs: what is under test is the build.
// Any input must build or be refused with a message, inside the object budget.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/app/EngineSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/data/JsonSceneSource.h"
#include "engine/data/Resources.h"
#include "engine/tween/TweenManager.h"

namespace {

namespace fs = std::filesystem;

fs::path g_assets;

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEcho(false);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "fuzz-build-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    g_assets = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_assets, ec);  // the links only, never what they point at
    });
    // The shipped assets, with the input beside the shipped templates.
    const char* env = std::getenv("STAMPEDE_ASSETS");
    const fs::path shipped = env && *env ? env : STAMPEDE_SOURCE_DIR "/assets";
    fs::create_directories(g_assets / "prefabs");
    fs::create_directories(g_assets / "scenes");
    for (const auto& e : fs::directory_iterator(shipped)) {
        const std::string name = e.path().filename().string();
        if (name != "prefabs" && name != "scenes")
            fs::create_directory_symlink(e.path(), g_assets / name);
    }
    for (const auto& e : fs::directory_iterator(shipped / "prefabs"))
        fs::create_symlink(e.path(), g_assets / "prefabs" / e.path().filename());
    engine::Resources::SetRoot(g_assets.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Write(g_assets / "prefabs" / "FuzzInput.json", text);
    Write(g_assets / "scenes" / "FuzzInput.json", text);
    {
        engine::Runtime runtime;
        engine::InstallEngineSystems(runtime, {.threadedSceneLoads = false});
        std::string error;
        if (engine::GameObject* templ = engine::Resources::Load("FuzzInput", error)) {
            engine::Scene& copies = runtime.CreateDormantScene("Copies");
            engine::InstantiateInScene(*templ, copies, nullptr);
        } else if (error.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        engine::JsonSceneSource source;
        if (auto parsed = source.Parse("FuzzInput", error)) {
            engine::Scene& scene = runtime.CreateDormantScene("FuzzScene");
            runtime.BeginBatch();
            const bool built = source.Build(scene, parsed, error);
            if (!built && error.empty()) __builtin_trap();
            runtime.EndBatch();
        }
    }
    engine::TweenManager::Default().Reset();
    if (engine::Object::LiveCount() != 0) __builtin_trap();  // nothing outlives its runtime
    return 0;
}
