/*
 * Keeps one table of component classes, keyed by name, with a second index by C++ type that points
 * into the first. Registration fills both; PrepareSchemas later makes one instance per class to
 * record its field list, and until then Schema answers null for that class. AddComponentByName
 * turns a name into a live component through the same entries.
 */
#include "engine/data/ComponentRegistry.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Built on the first call, so registrations in other source files may run in any order during
// static initialisation.
ComponentRegistry& ComponentRegistry::Instance() {
    // Never destroyed: other static objects may still look classes up at exit.
    static ComponentRegistry* registry = new ComponentRegistry();
    return *registry;
}

bool ComponentRegistry::Register(std::string name, Factory make, uint16_t mask, int order,
                                 std::type_index type, size_t size) {
    if (name.empty() || name == "Transform") {
        Log::Error("Component class name '" + name + "' cannot be registered");
        return false;
    }
    if (auto it = entries_.find(name); it != entries_.end()) {
        // The first entry stays as it was; the repeat's factory, mask and order are dropped.
        if (it->second.type == type) return true;  // the same class twice is harmless
        Log::Error("Two component classes register as '" + name +
                   "'; scene files could not tell them apart. Rename one of them.");
        return false;
    }
    Entry& e = entries_[name];
    e.name = name;
    e.make = make;
    e.mask = mask;
    e.order = order;
    e.type = type;
    e.size = size;
    // std::map never moves its nodes, so this pointer stays good as more classes are added.
    byType_[type] = &e;
    return true;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

const ComponentRegistry::Entry* ComponentRegistry::FindByType(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (auto& [name, e] : entries_) names.push_back(name);
    return names;
}

void ComponentRegistry::PrepareSchemas() {
    for (auto& [name, e] : entries_) {
        // Makes repeated calls cheap: just the classes registered since the last call are probed.
        if (e.schemaReady) continue;
        std::unique_ptr<Component> probe = e.make();
        // A class that forgot STAMPEDE_COMPONENT would save under its base's name.
        if (std::strcmp(probe->TypeName(), name.c_str()) != 0)
            Log::Error("Component class registered as '" + name + "' reports TypeName '" +
                       probe->TypeName() + "': add STAMPEDE_COMPONENT(" + name +
                       ") to its class body");
        // A TypeName mismatch is only logged; the schema is still built and stored under the
        // registered name.
        e.schema = BuildSchema(*probe);
        e.schemaReady = true;
    }
}

const FieldSchema* ComponentRegistry::Schema(std::string_view name) const {
    const Entry* e = Find(name);
    return e && e->schemaReady ? &e->schema : nullptr;
}

std::string ComponentRegistry::ShortName(std::string_view qualified) {
    size_t colon = qualified.rfind("::");
    // For "game::Coin" rfind gives 4, so the text from index 6, "Coin", is kept; a name without
    // "::" passes whole.
    if (colon != std::string_view::npos) qualified = qualified.substr(colon + 2);
    while (!qualified.empty() && qualified.front() == ' ') qualified.remove_prefix(1);
    return std::string(qualified);
}

Component* AddComponentByName(GameObject& gameObject, std::string_view name) {
    const ComponentRegistry::Entry* e = ComponentRegistry::Instance().Find(name);
    if (!e) {
        Log::Error("No component class is registered as '" + std::string(name) + "'");
        return nullptr;
    }
    return gameObject.AddComponent(e->make(), e->mask, e->order);
}

}  // namespace engine
