#include "engine/app/EngineSystems.h"

#include "engine/app/AdOverlay.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/JsonSceneSource.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Font.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiComponents.h"

namespace engine {

void InstallEngineSystems(Runtime& runtime, const EngineSystemsOptions& options) {
    RegisterRenderComponents();
    RegisterUiComponents();
    auto& registry = ComponentRegistry::Instance();
    if (!registry.Find("BoxCollider")) registry.Register<BoxCollider>("BoxCollider");
    Font::SetDefaultPath(Resources::Root() + "/fonts/DejaVuSans-Bold.ttf");
    // Tweens of a previous runtime (an earlier test) must not reach this one.
    TweenManager::Default().Reset();
    runtime.AddHook(Phase::AfterUpdate, [] {
        TweenManager::Default().Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
    });
    PhysicsWorld::Install(runtime);
    AdOverlay::Install(runtime);  // before the UI, so a shown ad takes the pointer first
    EventSystem::Install(runtime);
    JsonSceneSource::Install(runtime);
    runtime.Scenes().SetThreaded(options.threadedSceneLoads);
}

}  // namespace engine
