#pragma once
// The getter/setter pair a tween drives, kept inline in the tween (no heap).
// Values travel as up to four floats; TweenValueTraits converts them.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Neighbouring float tweens whose setters are copies of one type (see
// TweenAccessor::CopySetter), set in order by one call so the setter can be
// inlined into the loop.
struct SetterRun {
    const unsigned char* setters;  // the first copy, then one every setterStride bytes
    size_t setterStride;
    float* clocks;  // each tween's clock, written just before its setter runs
    size_t clockStride;
    const float* times;
    const float* values;
    size_t count;
    // Stops right after a setter that changed this (game code changed some tween).
    const uint32_t* epoch;
};

class TweenAccessor {
public:
    static constexpr size_t kStorage = 48;
    // A float setter this small that is trivially copyable and callable as
    // const behaves the same from a copy, so the frame loop may keep one
    // beside its other hot data (CopySetter).
    static constexpr size_t kSetterCopy = 16;
    using SetRunFn = size_t (*)(const SetterRun&);
    using SetOneFn = void (*)(const void* setter, float value);
    struct SetterCopy {
        SetRunFn run = nullptr;
        SetOneFn one = nullptr;
    };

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
        using Set = std::decay_t<S>;
        auto* pair = ::new (static_cast<void*>(storage_))
            Pair{std::forward<G>(getter), std::forward<S>(setter)};
        set_ = [](void* s, const float* v) {
            static_cast<Pair*>(s)->set(TweenValueTraits<T>::Load(v));
        };
        if constexpr (std::is_same_v<T, float> && std::is_trivially_copyable_v<Set> &&
                      sizeof(Set) <= kSetterCopy && alignof(Set) <= alignof(void*) &&
                      std::is_invocable_v<const Set&, float>) {
            copySet_ = [](const SetterRun& r) -> size_t {
                const uint32_t epoch = *r.epoch;
                for (size_t i = 0; i < r.count; ++i) {
                    auto* clock = reinterpret_cast<unsigned char*>(r.clocks) + i * r.clockStride;
                    *reinterpret_cast<float*>(clock) = r.times[i];
                    (*reinterpret_cast<const Set*>(r.setters + i * r.setterStride))(r.values[i]);
                    if (*r.epoch != epoch) return i + 1;
                }
                return r.count;
            };
            copySetOne_ = [](const void* s, float v) { (*static_cast<const Set*>(s))(v); };
            copyOffset_ =
                static_cast<uint8_t>(reinterpret_cast<unsigned char*>(&pair->set) - storage_);
            copySize_ = static_cast<uint8_t>(sizeof(Set));
        }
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
    // Copies the setter into `out` (kSetterCopy bytes, pointer-aligned) and
    // returns what calls such copies, a run of them or one; nulls, and
    // nothing copied, when the setter does not allow it.
    SetterCopy CopySetter(void* out) const {
        if (copySet_) std::memcpy(out, storage_ + copyOffset_, copySize_);
        return {copySet_, copySetOne_};
    }
    void Reset() {
        if (destroy_) destroy_(storage_);
        set_ = nullptr;
        get_ = nullptr;
        destroy_ = nullptr;
        copySet_ = nullptr;
        copySetOne_ = nullptr;
    }

private:
    // Setter first and beside the storage: it is the one the frame loop calls.
    void (*set_)(void*, const float*) = nullptr;
    uint8_t copyOffset_ = 0;
    uint8_t copySize_ = 0;
    alignas(std::max_align_t) unsigned char storage_[kStorage];
    void (*get_)(void*, float*) = nullptr;
    void (*destroy_)(void*) = nullptr;
    SetRunFn copySet_ = nullptr;
    SetOneFn copySetOne_ = nullptr;
};

}  // namespace engine
