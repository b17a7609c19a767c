#pragma once
// Base of everything that lives in a scene, and the weak handle to it.
//
// Every Object gets a slot in one process-wide table when it is made. A Ref<T>
// stores the slot and its generation; once the object is gone the slot's
// generation moves on and every Ref to it reads as empty. Main thread only.
//
// Its memory (and every derived class's) comes from the object pool
// (BlockPool.h): `new` and `delete` of any Object go there, by size.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 means no object
    uint32_t generation = 0;
    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The live object in that slot, or null once it has been destroyed.
    static Object* Resolve(ObjectId id);
    // How many objects exist right now (tests watch this for leaks).
    static size_t LiveCount();
    // Room in the table behind Ref for `more` objects beyond the live ones,
    // so making them grows none of its lists.
    static void Reserve(size_t more);

    // Object memory by size class; the destructor is virtual, so a delete
    // gives back the size of the class really made.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    // Over-aligned classes (none yet) keep the ordinary heap.
    static void* operator new(std::size_t bytes, std::align_val_t align) {
        return ::operator new(bytes, align);
    }
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

protected:
    Object();
    explicit Object(std::string name);

private:
    ObjectId id_;
    std::string name_;
};

// Weak handle: empty from the moment the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
    // Reaching through an empty or stale handle is a bug: loud in debug builds.
    T* operator->() const {
        T* target = Get();
        assert(target && "Ref dereferenced while empty (its object was destroyed or never set)");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    // For the field visitor, which stores and remaps the raw handle.
    ObjectId* IdPtr() { return &id_; }
    void Reset() { id_ = {}; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    ObjectId id_;
};

}  // namespace engine
