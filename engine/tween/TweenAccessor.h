#pragma once
// The getter/setter pair a tween drives, kept inline in the tween (no heap).
// Values travel as up to four floats; TweenValueTraits converts them.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"

namespace engine {

template <class T>
struct TweenValueTraits;

template <>
struct TweenValueTraits<float> {
    static constexpr int kCount = 1;
    static void Store(const float& v, float* out) { out[0] = v; }
    static float Load(const float* in) { return in[0]; }
};
template <>
struct TweenValueTraits<Vector2> {
    static constexpr int kCount = 2;
    static void Store(const Vector2& v, float* out) { out[0] = v.x, out[1] = v.y; }
    static Vector2 Load(const float* in) { return {in[0], in[1]}; }
};
template <>
struct TweenValueTraits<Vector3> {
    static constexpr int kCount = 3;
    static void Store(const Vector3& v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
    static Vector3 Load(const float* in) { return {in[0], in[1], in[2]}; }
};
template <>
struct TweenValueTraits<Vector4> {
    static constexpr int kCount = 4;
    static void Store(const Vector4& v, float* out) {
        out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
    }
    static Vector4 Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};
template <>
struct TweenValueTraits<Color> {
    static constexpr int kCount = 4;
    static void Store(const Color& v, float* out) {
        out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
    }
    static Color Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};
template <>
struct TweenValueTraits<Quaternion> {
    static constexpr int kCount = 4;
    static void Store(const Quaternion& q, float* out) {
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    }
    static Quaternion Load(const float* in) { return Quaternion(in[3], in[0], in[1], in[2]); }
};

class TweenAccessor {
public:
    static constexpr size_t kStorage = 48;

    TweenAccessor() = default;
    TweenAccessor(const TweenAccessor&) = delete;
    TweenAccessor& operator=(const TweenAccessor&) = delete;
    ~TweenAccessor() { Reset(); }

    // getter: () -> T; setter: (T) -> void.
    template <class T, class G, class S>
    void Bind(G&& getter, S&& setter) {
        struct Pair {
            std::decay_t<G> get;
            std::decay_t<S> set;
        };
        static_assert(sizeof(Pair) <= kStorage,
                      "getter and setter capture too much: capture a pointer instead");
        static_assert(alignof(Pair) <= alignof(std::max_align_t), "over-aligned accessor");
        Reset();
        ::new (static_cast<void*>(storage_)) Pair{std::forward<G>(getter), std::forward<S>(setter)};
        set_ = [](void* s, const float* v) {
            static_cast<Pair*>(s)->set(TweenValueTraits<T>::Load(v));
        };
        get_ = [](void* s, float* out) {
            TweenValueTraits<T>::Store(static_cast<T>(static_cast<Pair*>(s)->get()), out);
        };
        if constexpr (!std::is_trivially_destructible_v<Pair>) {
            destroy_ = [](void* s) { static_cast<Pair*>(s)->~Pair(); };
        }
    }

    void Set(const float* v) { set_(storage_, v); }
    void Get(float* out) { get_(storage_, out); }
    bool Bound() const { return set_ != nullptr; }
    void Reset() {
        if (destroy_) destroy_(storage_);
        set_ = nullptr;
        get_ = nullptr;
        destroy_ = nullptr;
    }

private:
    // Setter first and beside the storage: it is the one the frame loop calls.
    void (*set_)(void*, const float*) = nullptr;
    alignas(std::max_align_t) unsigned char storage_[kStorage];
    void (*get_)(void*, float*) = nullptr;
    void (*destroy_)(void*) = nullptr;
};

}  // namespace engine
