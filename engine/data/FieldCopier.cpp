/*
 * Flattens a component's fields into a plain sequence of typed values and writes such a sequence
 * back into another component. Both directions run the component's own Fields method, once with a
 * visitor that appends and once with one that consumes, so values match by position and type, not
 * by field name. IdRemap redirects object references on the way back; it must be sealed after the
 * last Add and before replay looks anything up.
 */
#include "engine/data/FieldCopier.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"

namespace engine {

namespace {

// Orders by the original's id alone, index first and generation second. The pair's second half is
// ignored, which lets Find search with an empty one.
bool IdLess(const std::pair<ObjectId, ObjectId>& a, const std::pair<ObjectId, ObjectId>& b) {
    return a.first.index != b.first.index ? a.first.index < b.first.index
                                          : a.first.generation < b.first.generation;
}

class Recorder final : public FieldVisitor {
public:
    explicit Recorder(std::vector<FieldCopier::Value>& out) : out_(out) {}
    void Field(const char*, int& v) override { out_.emplace_back(v); }
    void Field(const char*, float& v) override { out_.emplace_back(v); }
    void Field(const char*, bool& v) override { out_.emplace_back(v); }
    void Field(const char*, std::string& v) override { out_.emplace_back(v); }
    void Field(const char*, Vector2& v) override { out_.emplace_back(v); }
    void Field(const char*, Vector3& v) override { out_.emplace_back(v); }
    void Field(const char*, Quaternion& v) override { out_.emplace_back(v); }
    void Field(const char*, Color& v) override { out_.emplace_back(v); }
    void RefField(const char*, const RefSlot& s) override { out_.emplace_back(*s.id); }
    void AssetField(const char*, const AssetSlot& s) override { out_.emplace_back(s.get(s.field)); }
    // The count goes in ahead of the elements, so a list of three ints records four values and the
    // replay knows how far to resize before it reads.
    void ListField(const char*, const ListSlot& s) override {
        size_t n = s.size(s.list);
        out_.emplace_back(FieldCopier::ListSize{n});
        for (size_t i = 0; i < n; ++i) s.visit(s.list, i, *this);
    }
    // A struct leaves no marker of its own; its members land in the sequence as if listed
    // directly.
    void StructField(const char*, const StructSlot& s) override { s.fields(s.object, *this); }

private:
    std::vector<FieldCopier::Value>& out_;
};

class Player final : public FieldVisitor {
public:
    // Keeps the pointer and the reference, not copies, so the values and the remap must outlive
    // the player.
    Player(const FieldCopier::Value* in, size_t count, const IdRemap& remap)
        : in_(in), count_(count), remap_(remap) {}
    // Having values left over counts as failure too, not just running out of them.
    bool Ok() const { return ok_ && at_ == count_; }

    void Field(const char*, int& v) override { Take(v); }
    void Field(const char*, float& v) override { Take(v); }
    void Field(const char*, bool& v) override { Take(v); }
    void Field(const char*, std::string& v) override { Take(v); }
    void Field(const char*, Vector2& v) override { Take(v); }
    void Field(const char*, Vector3& v) override { Take(v); }
    void Field(const char*, Quaternion& v) override { Take(v); }
    void Field(const char*, Color& v) override { Take(v); }
    void RefField(const char*, const RefSlot& s) override {
        ObjectId id;
        // An original mapped to an empty id becomes an empty reference here, while an id missing
        // from the remap is written unchanged.
        if (Take(id)) *s.id = remap_.Map(id);
    }
    void AssetField(const char*, const AssetSlot& s) override {
        std::shared_ptr<Asset> a;
        if (Take(a)) s.set(s.field, a);
    }
    void ListField(const char*, const ListSlot& s) override {
        FieldCopier::ListSize n{};
        if (!Take(n)) return;
        s.resize(s.list, n.n);
        // Checking ok_ ends the loop at the first mismatch; the list keeps its new size and the
        // elements written so far.
        for (size_t i = 0; i < n.n && ok_; ++i) s.visit(s.list, i, *this);
    }
    void StructField(const char*, const StructSlot& s) override { s.fields(s.object, *this); }

private:
    template <class T>
    bool Take(T& out) {
        // Failure sticks: after one bad take every later field is left untouched, but those
        // already written are not rolled back.
        if (!ok_ || at_ >= count_) return ok_ = false;
        // The stored type must match exactly; an int is not converted for a float field.
        const T* v = std::get_if<T>(&in_[at_]);
        if (!v) return ok_ = false;  // the lists diverged: stop rather than guess
        out = *v;
        ++at_;
        return true;
    }
    const FieldCopier::Value* in_;
    size_t count_;
    const IdRemap& remap_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

void IdRemap::Seal() {
    // Find does a binary search, so a pair added after this needs another Seal.
    std::sort(pairs_.begin(), pairs_.end(), IdLess);
}

bool IdRemap::Find(ObjectId from, ObjectId& to) const {
    auto it =
        std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(from, ObjectId{}), IdLess);
    // lower_bound gives the first pair not below the key, which may belong to another id or to a
    // newer generation of the same index.
    if (it == pairs_.end() || !(it->first == from)) return false;
    to = it->second;
    return true;
}

ObjectId IdRemap::Map(ObjectId id) const {
    ObjectId to;
    return Find(id, to) ? to : id;
}

void FieldCopier::Record(Component& from, std::vector<Value>& out) {
    Recorder recorder(out);
    from.Fields(recorder);
}

bool FieldCopier::Play(Component& to, const Value* values, size_t count, const IdRemap& remap) {
    Player player(values, count, remap);
    to.Fields(player);
    return player.Ok();
}

bool FieldCopier::Copy(Component& from, Component& to, const IdRemap& remap) {
    // Record appends, so values left from the previous copy would otherwise be replayed first.
    values_.clear();
    Record(from, values_);
    return Play(to, values_.data(), values_.size(), remap);
}

}  // namespace engine
