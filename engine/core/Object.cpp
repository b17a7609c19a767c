/*
 * Hands each Object a slot in a shared table and turns ids back into pointers. The constructor
 * takes a slot and its current generation as the id, the destructor raises the generation, and
 * Resolve accepts only an id whose generation still matches. Nothing here locks, so the table
 * belongs to one thread.
 */
#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
    std::vector<uint32_t> free;
    size_t live = 0;
};
Table& Objects() {
    static Table* table = new Table();  // outlives static destructors that still hold objects
    return *table;
}
}  // namespace

Object::Object() {
    Table& t = Objects();
    uint32_t index;
    if (!t.free.empty()) {
        // Slots are reused, which is why ids carry a generation: if slot 5 was left at generation
        // 2, an old id {5, 1} fails in Resolve.
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::Object(std::string name) : Object() { name_ = std::move(name); }

// Runs after the derived destructors, so Refs to the object still resolve while those execute.
Object::~Object() {
    Table& t = Objects();
    Slot& s = t.slots[id_.index];
    assert(s.object == this && "Object table out of step: was an Object copied?");
    s.object = nullptr;
    ++s.generation;  // every Ref to this slot now reads empty
    t.free.push_back(id_.index);
    --t.live;
}

Object* Object::Resolve(ObjectId id) {
    if (!id) return nullptr;
    Table& t = Objects();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Objects().live; }

}  // namespace engine
