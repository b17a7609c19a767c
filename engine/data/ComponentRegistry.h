#pragma once
// Component classes by name: how to make one, which callbacks it overrides,
// its execution order and the shape of its field list.
//
//   class Coin : public engine::Component {
//   public:
//       STAMPEDE_COMPONENT(Coin)
//       void Fields(engine::FieldVisitor& v) override { v.Field("value", value); }
//       int value = 1;
//   };
//   // Coin.cpp
//   STAMPEDE_REGISTER_COMPONENT(Coin)
//
// Registration runs during static initialisation. A library that registers
// components must be linked whole (stampede_link_whole in CMake), or the
// linker drops the objects nobody calls into and their classes go missing.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldSchema.h"

namespace engine {

class GameObject;

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();
    struct Entry {
        std::string name;
        Factory make = nullptr;
        uint16_t mask = 0;
        int order = 0;
        std::type_index type = typeid(void);
        size_t size = 0;     // sizeof the class: what one takes of the object memory
        FieldSchema schema;  // filled by PrepareSchemas
        bool schemaReady = false;
    };

    static ComponentRegistry& Instance();

    // False (and an error logged) when the name is taken by another class.
    bool Register(std::string name, Factory make, uint16_t mask, int order, std::type_index type,
                  size_t size = 0);
    template <class T>
    bool Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_abstract_v<T>,
                      "Only concrete Component classes can be registered");
        return Register(
            std::move(name), [] { return std::unique_ptr<Component>(new T()); },
            Component::MaskOf<T>(), Component::OrderOf<T>(), typeid(T), sizeof(T));
    }

    const Entry* Find(std::string_view name) const;
    const Entry* FindByType(std::type_index type) const;
    std::vector<std::string> Names() const;

    // Records every class's field list from a throwaway instance. Main thread
    // (it makes Objects); the file loaders call it before they read anything,
    // after which the schemas are read-only and safe on any thread.
    void PrepareSchemas();
    // Null when the class is unknown or PrepareSchemas has not run for it.
    const FieldSchema* Schema(std::string_view name) const;

    // "game::Coin" -> "Coin": the name a class registers under.
    static std::string ShortName(std::string_view qualified);

private:
    ComponentRegistry() = default;
    std::map<std::string, Entry, std::less<>> entries_;
    std::unordered_map<std::type_index, const Entry*> byType_;
};

// Adds a component by registered class name; null (and an error logged) when
// no class has that name.
Component* AddComponentByName(GameObject& gameObject, std::string_view name);

}  // namespace engine

// Inside the class body: the name the class is saved and registered under.
#define STAMPEDE_COMPONENT(Type)            \
    const char* TypeName() const override { \
        return #Type;                       \
    }

#define STAMPEDE_DATA_CONCAT_INNER(a, b) a##b
#define STAMPEDE_DATA_CONCAT(a, b) STAMPEDE_DATA_CONCAT_INNER(a, b)

// In the class's .cpp, at namespace scope: registers the class at start-up.
#define STAMPEDE_REGISTER_COMPONENT(Type)                                             \
    namespace {                                                                       \
    [[maybe_unused]] const bool STAMPEDE_DATA_CONCAT(stampedeRegistered_, __LINE__) = \
        ::engine::ComponentRegistry::Instance().Register<Type>(                       \
            ::engine::ComponentRegistry::ShortName(#Type));                           \
    }
