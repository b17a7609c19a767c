#pragma once
// A scene source for tests: scenes are functions that build objects.
#include <functional>
#include <map>
#include <string>

#include "engine/core/Runtime.h"

namespace testing_support {

class FunctionSceneSource : public engine::SceneSource {
public:
    using Builder = std::function<void(engine::Scene&)>;
    std::map<std::string, Builder> scenes;
    std::function<void()> onParse;  // runs on the parsing thread

    std::shared_ptr<void> Parse(const std::string& name, std::string& error) override {
        if (onParse) onParse();
        auto it = scenes.find(name);
        if (it == scenes.end()) {
            error = "no scene named " + name;
            return nullptr;
        }
        return std::make_shared<std::string>(name);
    }
    bool Build(engine::Scene& scene, const std::shared_ptr<void>& parsed, std::string&) override {
        scenes.at (*static_cast<std::string*>(parsed.get()))(scene);
        return true;
    }
};

}  // namespace testing_support
