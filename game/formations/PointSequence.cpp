#include "game/formations/PointSequence.h"

namespace game {

PointSequence::Generator& PointSequence::Generator::operator=(Generator&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

PointSequence::Generator::~Generator() {
    if (handle_) handle_.destroy();
}

PointSequence::Iterator::Iterator(engine::ObjectId owner, Generator g)
    : owner_(owner), generator_(std::move(g)) {
    Advance();  // step to the first point so operator* is valid
}

void PointSequence::Iterator::Advance() {
    auto& h = generator_.handle_;
    if (!h) return;
    // A null owner means the sequence reads nothing that can die.
    if (owner_ && !engine::Object::Resolve(owner_)) {
        generator_ = Generator(Generator::Handle{});
        return;
    }
    h.resume();
    if (h.done()) {
        std::exception_ptr error = h.promise().error;
        generator_ = Generator(Generator::Handle{});
        if (error) std::rethrow_exception(error);
    }
}

PointSequence::Iterator PointSequence::begin() const {
    // A dead owner must not even be asked to start a traversal.
    if (!make_ || (owner_ && !engine::Object::Resolve(owner_))) {
        return Iterator(owner_, Generator(Generator::Handle{}));
    }
    return Iterator(owner_, make_());
}

std::vector<engine::Vector3> PointSequence::ToVector() const {
    std::vector<engine::Vector3> points;
    for (const engine::Vector3& p : *this) points.push_back(p);
    return points;
}

}  // namespace game
