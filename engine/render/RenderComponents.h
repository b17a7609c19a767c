#pragma once
namespace engine {
// Registers the drawable components with the component registry (idempotent).
void RegisterRenderComponents();
}  // namespace engine
