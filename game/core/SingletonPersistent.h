#pragma once
// Base of components that outlive scene loads. The first one made stays for
// the whole process; copies brought by a reloaded scene remove themselves.
#include "engine/core/GameObject.h"

namespace game {

template <class T>
class SingletonPersistent : public engine::Component {
public:
    static T* Instance() { return instance_.Get(); }

    void Awake() override {
        if (T* live = instance_.Get(); live && live != this) {
            engine::Destroy(&GetGameObject());
            return;
        }
        instance_ = static_cast<T*>(this);
        engine::DontDestroyOnLoad(&GetGameObject());
    }

private:
    static inline engine::Ref<T> instance_;
};

}  // namespace game
