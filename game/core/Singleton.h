#pragma once
// Base of the scene's one-of-a-kind components, reached through Instance().
// The cached instance dies with its scene; the next read searches again, and
// as a last resort makes a hidden stand-in that carries only defaults.
#include <cassert>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/TypeName.h"

namespace game {

// Tests that build a scene piece by piece may allow stand-ins on purpose.
inline bool& SingletonStandInsAllowed() {
    static bool allow = false;
    return allow;
}

template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        if (T* live = instance_.Get()) return live;
        auto found = engine::Runtime::Current().FindObjectsOfType<T>(false);
        if (!found.empty()) {
            instance_ = found.front();
            if (found.size() > 1)
                engine::Log::Error("There is more than one " + SimpleTypeName<T>() +
                                   " in the scene.");
        } else {
            // A stand-in hides a missing scene object behind defaults: say so.
            engine::Log::Error("No " + SimpleTypeName<T>() +
                               " in the scene; making a stand-in with default values.");
            assert(SingletonStandInsAllowed() &&
                   "Singleton stand-in made: the scene lacks this component");
            engine::GameObject* go = engine::GameObject::Create("");
            go->SetHidden(true);
            instance_ = go->template AddComponent<T>();
        }
        return instance_.Get();
    }

    // The scene's own, or nothing: never a stand-in, for tools that only look.
    static T* Existing() {
        if (T* live = instance_.Get()) return live;
        auto found = engine::Runtime::Current().FindObjectsOfType<T>(false);
        if (!found.empty()) instance_ = found.front();
        return instance_.Get();
    }

private:
    static inline engine::Ref<T> instance_;
};

}  // namespace game
