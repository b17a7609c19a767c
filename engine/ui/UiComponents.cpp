/*
 * Enters the UI component types in the component registry, each under the same string its TypeName
 * returns; the static flag is set on the first call, so further calls return before they reach the
 * registry and no type is registered twice.
 */
#include "engine/ui/UiComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroups.h"

namespace engine {

void RegisterUiComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ComponentRegistry::Instance();
    r.Register<RectTransform>("RectTransform");
    r.Register<Canvas>("Canvas");
    r.Register<CanvasGroup>("CanvasGroup");
    r.Register<UiLayer>("UiLayer");
    r.Register<Image>("Image");
    r.Register<Text>("Text");
    r.Register<Button>("Button");
    r.Register<Slider>("Slider");
    r.Register<GridLayoutGroup>("GridLayoutGroup");
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
}

}  // namespace engine
