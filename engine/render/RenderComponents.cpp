/*
 * Makes the drawable components known by name and teaches the asset database to build a Material
 * from JSON. The loader runs later, when a material is requested: it finds the file, parses it,
 * then checks each field as it copies it. Any failure returns null with a message in error, so a
 * partly filled material never gets out.
 */
#include "engine/render/RenderComponents.h"

#include <nlohmann/json.hpp>

#include "engine/data/AssetDatabase.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

void RegisterRenderComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ComponentRegistry::Instance();
    // For the classes in Renderers.h these names equal what TypeName returns; change both
    // together.
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<TextMesh>("TextMesh");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<Camera>("Camera");
    r.Register<SpriteRenderer>("SpriteRenderer");

    // Materials: assets/materials/NAME.json with optional "color", "texture",
    // "skyTop", "skyHorizon", "skyBottom", "fogColor" (colours as [r, g, b(, a)]),
    // "fogStart", "fogEnd" (distances).
    AssetDatabase::RegisterLoader<Material>(
        [](AssetDatabase&, const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
            std::string path = Resources::FilePath("materials", name, ".json", error);
            if (path.empty()) return nullptr;
            std::string text;
            if (Resources::ReadFile(path, text) != AssetFileStatus::Read) {
                error = path + ": no such material";
                return nullptr;
            }
            // The false argument turns off exceptions, so bad syntax comes back as a discarded
            // value and is caught below.
            nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                error = path + ": not a JSON object";
                return nullptr;
            }
            auto m = std::make_shared<Material>();
            m->SetAssetName(name);
            // A missing key counts as success and keeps the default from Material. The target is
            // written only after all checks pass; [1, 0.5, 0] gives alpha 1.
            auto color = [&](const char* key, Color& out) {
                if (!j.contains(key)) return true;
                const auto& v = j[key];
                if (!v.is_array() || v.size() < 3 || v.size() > 4) {
                    error = path + ": " + key + ": expected [r, g, b] or [r, g, b, a]";
                    return false;
                }
                for (const auto& c : v)
                    if (!c.is_number()) {
                        error = path + ": " + key + ": expected numbers";
                        return false;
                    }
                out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                       v.size() == 4 ? v[3].get<float>() : 1.0f};
                return true;
            };
            // Evaluation stops at the first bad colour, so error keeps that colour's message.
            if (!color("color", m->color) || !color("skyTop", m->skyTop) ||
                !color("skyHorizon", m->skyHorizon) || !color("skyBottom", m->skyBottom) ||
                !color("fogColor", m->fogColor))
                return nullptr;
            for (auto [key, out] :
                 {std::pair{"fogStart", &m->fogStart}, std::pair{"fogEnd", &m->fogEnd}}) {
                if (!j.contains(key)) continue;
                // The type test must come first, since get throws on a value that is not a number.
                // Zero passes and -2 fails; fogStart is not compared with fogEnd.
                if (!j[key].is_number() || !(j[key].get<float>() >= 0)) {
                    error = path + ": " + key + ": expected a distance, 0 or more";
                    return nullptr;
                }
                *out = j[key].get<float>();
            }
            if (j.contains("texture")) {
                if (!j["texture"].is_string()) {
                    error = path + ": texture: expected a file name";
                    return nullptr;
                }
                // Only the path is stored; the image is not opened here, so a wrong name does not
                // fail the load.
                m->texture = j["texture"].get<std::string>();
            }
            return m;
        });
}

}  // namespace engine
