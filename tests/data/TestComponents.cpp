/*
 * Gives Witness its shared journal and the Awake that fills it, and registers both test classes by
 * name so that scene files can create them.
 */
#include "tests/data/TestComponents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace datatest {

// Created on first use and shared by all Witness objects until the process ends, so tests have to
// clear it themselves.
std::vector<std::string>& Witness::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// For a Witness W without partner whose root has one child, the entry is "W>-#2": the walk starts
// at the root and counts it too, wherever W sits in the tree.
void Witness::Awake() {
    // Name, the partner's name (or "-"), and how many objects the root holds by now.
    const engine::Transform& root = GetTransform().Root();
    size_t count = 0;
    std::vector<const engine::Transform*> stack{&root};
    while (!stack.empty()) {
        const engine::Transform* t = stack.back();
        stack.pop_back();
        ++count;
        for (const engine::Transform* c : t->Children()) stack.push_back(c);
    }
    Journal().push_back(GetGameObject().Name() + ">" +
                        (partner ? partner->GetGameObject().Name() : std::string("-")) + "#" +
                        std::to_string(count));
}

}  // namespace datatest

STAMPEDE_REGISTER_COMPONENT(datatest::Mover)
STAMPEDE_REGISTER_COMPONENT(datatest::Witness)
