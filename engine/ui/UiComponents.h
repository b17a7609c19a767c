#pragma once
namespace engine {
// Registers the UI components with the component registry (idempotent).
void RegisterUiComponents();
}  // namespace engine
