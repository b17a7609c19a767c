#include "engine/core/Object.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/SlotPool.h"

namespace engine {

namespace {
struct Table {
    SlotPool pool{1};                       // slot 0 is the null handle
    std::vector<Object*> objects{nullptr};  // by slot
};
Table& Objects() {
    static Table* table = new Table();  // outlives static destructors that still hold objects
    return *table;
}
}  // namespace

Object::Object() {
    Table& t = Objects();
    const SlotId slot = t.pool.Acquire();
    if (slot.index >= t.objects.size()) t.objects.resize(slot.index + 1, nullptr);
    t.objects[slot.index] = this;
    id_ = {slot.index, slot.generation};
}

Object::Object(std::string name) : Object() {
    name_ = std::move(name);
}

Object::~Object() {
    Table& t = Objects();
    assert(t.objects[id_.index] == this && "Object table out of step: was an Object copied?");
    t.objects[id_.index] = nullptr;
    t.pool.Release(id_.index);  // every Ref to this slot now reads empty
}

Object* Object::Resolve(ObjectId id) {
    const Table& t = Objects();
    return t.pool.Alive(id.index, id.generation) ? t.objects[id.index] : nullptr;
}

void* Object::operator new(std::size_t bytes) {
    return AllocateObjectMemory(bytes);
}

void Object::operator delete(void* block, std::size_t bytes) noexcept {
    FreeObjectMemory(block, bytes);
}

size_t Object::LiveCount() {
    return Objects().pool.LiveCount();
}

void Object::Reserve(size_t more) {
    Table& t = Objects();
    // Freed slots are taken first; only the rest are new.
    const size_t n = std::max<size_t>(t.pool.Size(), t.pool.LiveCount() + more);
    t.pool.Reserve(n);
    if (t.objects.capacity() < n) t.objects.reserve(n);
}

}  // namespace engine
