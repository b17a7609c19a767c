#pragma once
// The one list of a component's serialised fields. A component writes
//
//   void Fields(FieldVisitor& v) override {
//       v.Field("Speed", Speed);
//       v.Field("chibiParent", chibiParent);   // Ref<Transform>
//       v.Field("prices", prices);             // std::vector<int>
//   }
//
// and the same list drives scene loading, template copies and debug dumps.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class FieldVisitor;

// Type-erased access to a Ref<T> field.
struct RefSlot {
    ObjectId* id;
    const char* typeName;
    // The object a reference to `go` means for this field's type (the
    // GameObject itself, or its component of that type), or null.
    Object* (*pick)(GameObject& go);
    // Whether an existing object can be stored in this field.
    bool (*accepts)(Object* object);
};

// Type-erased access to a std::shared_ptr<T> asset field.
struct AssetSlot {
    const char* typeName;
    std::shared_ptr<Asset> (*get)(void* field);
    bool (*set)(void* field, const std::shared_ptr<Asset>& asset);  // false: wrong type
    void* field;
};

// Type-erased access to a std::vector<T> field.
struct ListSlot {
    void* list;
    size_t (*size)(void* list);
    void (*resize)(void* list, size_t n);
    void (*visit)(void* list, size_t index, FieldVisitor& visitor);
};

// Type-erased access to a nested struct that has its own Fields(FieldVisitor&).
struct StructSlot {
    void* object;
    void (*fields)(void* object, FieldVisitor& visitor);
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(const char* name, int& value) = 0;
    virtual void Field(const char* name, float& value) = 0;
    virtual void Field(const char* name, bool& value) = 0;
    virtual void Field(const char* name, std::string& value) = 0;
    virtual void Field(const char* name, Vector2& value) = 0;
    virtual void Field(const char* name, Vector3& value) = 0;
    virtual void Field(const char* name, Quaternion& value) = 0;
    virtual void Field(const char* name, Color& value) = 0;
    virtual void RefField(const char* name, const RefSlot& slot) = 0;
    virtual void AssetField(const char* name, const AssetSlot& slot) = 0;
    virtual void ListField(const char* name, const ListSlot& slot) = 0;
    virtual void StructField(const char* name, const StructSlot& slot) = 0;

    template <class E>
    requires std::is_enum_v<E>
    void Field(const char* name, E& value) {
        int v = static_cast<int>(value);
        Field(name, v);
        value = static_cast<E>(v);
    }

    template <class T>
    void Field(const char* name, Ref<T>& ref) {
        RefField(name, RefSlot{ref.IdPtr(), typeid(T).name(), &PickFor<T>, &Accepts<T>});
    }

    template <class T>
    requires std::is_base_of_v<Asset, T>
    void Field(const char* name, std::shared_ptr<T>& asset) {
        AssetField(name, AssetSlot{typeid(T).name(),
                                   [](void* f) -> std::shared_ptr<Asset> {
                                       return *static_cast<std::shared_ptr<T>*>(f);
                                   },
                                   [](void* f, const std::shared_ptr<Asset>& a) {
                                       auto typed = std::dynamic_pointer_cast<T>(a);
                                       if (a && !typed) return false;
                                       *static_cast<std::shared_ptr<T>*>(f) = typed;
                                       return true;
                                   },
                                   &asset});
    }

    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        ListField(name,
                  ListSlot{&list, [](void* l) { return static_cast<std::vector<T>*>(l)->size(); },
                           [](void* l, size_t n) { static_cast<std::vector<T>*>(l)->resize(n); },
                           [](void* l, size_t i, FieldVisitor& v) {
                               v.Field("", (*static_cast<std::vector<T>*>(l))[i]);
                           }});
    }

    template <class T>
    requires requires(T& t, FieldVisitor& v) {
        t.Fields(v);
    } &&(!std::is_base_of_v<Component, T>)void Field(const char* name, T& object) {
        StructField(name, StructSlot{&object, [](void* o, FieldVisitor& v) {
                                         static_cast<T*>(o)->Fields(v);
                                     }});
    }

private:
    template <class T>
    static Object* PickFor(GameObject& go) {
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>)
            return &go;
        else if constexpr (std::is_same_v<T, Transform>)
            return &go.GetTransform();
        else
            return go.GetComponent<T>();
    }
    template <class T>
    static bool Accepts(Object* o) {
        return o == nullptr || dynamic_cast<T*>(o) != nullptr;
    }
};

}  // namespace engine
