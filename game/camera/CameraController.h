#pragma once
// The game camera's three moves: zoom in on the crowd while the character
// selector is open, zoom back to the starting view, and the tilt to the
// finish view. The camera has no parent, so its local and world positions
// are the same.
#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/data/ComponentRegistry.h"
#include "game/core/Singleton.h"

namespace game {

class CameraController : public Singleton<CameraController> {
public:
    STAMPEDE_COMPONENT(CameraController)

    engine::Vector3 FinishView{0, 0, 0};  // world position of the finish view
    engine::Vector3 MaxZoomIn{0, 0, 0};   // local position when zoomed in
    float ZoomSpeed = 1;                  // zoom progress per second
    engine::Vector3 InitPos{0, 0, 0};     // the starting view, recorded at creation
    engine::RoutineHandle ZoomInCoroutine;
    engine::RoutineHandle ZoomOutCoroutine;

    void Awake() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void SetFinishView();
    // A zoom already on its way ignores the call (its callback runs once); the
    // opposite zoom is stopped where it is and its callback never runs.
    void ZoomIn(std::function<void()> OnComplete = {});
    void ZoomOut(std::function<void()> OnComplete = {});

    static constexpr float kFinishViewDuration = 0.5f;
    static constexpr float kSnapDistance = 0.1f;

private:
    engine::Routine Zoom(engine::Vector3 target, std::function<void()> onComplete);
};

}  // namespace game
