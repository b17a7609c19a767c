#pragma once
// Scenes from assets/scenes/NAME.json for the SceneManager.
//
// Parse (any thread): reads the file and checks all of it. Build (main
// thread): loads the templates the scene uses, then makes every object. A
// fault anywhere refuses the whole scene with messages naming the file, the
// JSON path and what was expected; nothing of it is left behind.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/SceneManager.h"

namespace engine {

class JsonSceneSource final : public SceneSource {
public:
    // Records the component classes' fields; construct it on the main thread.
    JsonSceneSource();

    // Sets a JsonSceneSource as the runtime's scene source.
    static void Install(Runtime& runtime);

    std::shared_ptr<void> Parse(const std::string& name, std::string& error) override;
    bool Build(Scene& scene, const std::shared_ptr<void>& parsed, std::string& error) override;
    // Loads the next template the scene uses that is not loaded yet.
    bool Prepare(const std::shared_ptr<void>& parsed) override;
};

// Checks scene text without touching files or objects. Never throws and
// never crashes, whatever the input (a fuzzing entry point). Needs the
// registry's schemas ready: call it on the main thread first, or after a
// JsonSceneSource has been made.
bool ValidateSceneText(std::string_view json, std::string& error);

}  // namespace engine
