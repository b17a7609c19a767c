#pragma once
// Copies every listed field from one component to another of the same class:
// the source's field list is recorded, then replayed into the copy, with
// references passed through a remap (inside a copied tree -> the copy).
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

// Sorted pairs original -> copy. Ids not in it are kept as they are.
class IdRemap {
public:
    void Add(ObjectId from, ObjectId to) { pairs_.emplace_back(from, to); }
    void Clear() { pairs_.clear(); }
    void Seal();  // sorts; call once every pair is in
    ObjectId Map(ObjectId id) const;
    // The copy of `from`, if it is in the map.
    bool Find(ObjectId from, ObjectId& to) const;

private:
    std::vector<std::pair<ObjectId, ObjectId>> pairs_;
};

class FieldCopier {
public:
    // False when the two field lists did not line up (different classes).
    bool Copy(Component& from, Component& to, const IdRemap& remap);

    struct ListSize {
        size_t n;
    };
    using Value = std::variant<int, float, bool, std::string, Vector2, Vector3, Quaternion, Color,
                               ObjectId, std::shared_ptr<Asset>, ListSize>;

    // Copy in two halves, for many copies of one source: its fields are read
    // once (appended to `out`) and written into each copy from there.
    static void Record(Component& from, std::vector<Value>& out);
    static bool Play(Component& to, const Value* values, size_t count, const IdRemap& remap);

private:
    std::vector<Value> values_;  // kept between copies so a warm copier does not allocate for it
};

}  // namespace engine
