/*
 * Turns a scene's JSON into live objects in steps that share one ParsedScene, passed between them
 * as a shared_ptr<void>. Parse fills it with the document and the list of templates the checker
 * found, Prepare can load those templates a step at a time, and Build loads whatever is still
 * missing before it makes the objects. Build does not rely on Prepare having run or succeeded.
 * Standard exceptions raised while parsing or building become error text rather than reaching the
 * caller.
 */
#include "engine/data/JsonSceneSource.h"

#include <set>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/DocumentValidator.h"
#include "engine/data/ObjectBuilder.h"
#include "engine/data/PrefabLibrary.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {

// The state Parse hands to Prepare and Build. The object builder keeps pointers into doc while it
// works, so this must stay alive, with doc unchanged, until Build is done.
struct ParsedScene {
    std::string file;
    Json doc;
    std::vector<PrefabUse> prefabs;
    // Prepare's work list: templates still to load, the next one last.
    std::vector<std::string> toPrepare;
    std::set<std::string, std::less<>> opened;  // templates whose own uses were listed
    bool preparing = false;
};

}  // namespace

JsonSceneSource::JsonSceneSource() {
    ComponentRegistry::Instance().PrepareSchemas();
}

void JsonSceneSource::Install(Runtime& runtime) {
    runtime.Scenes().SetSource(std::make_shared<JsonSceneSource>());
}

std::shared_ptr<void> JsonSceneSource::Parse(const std::string& name, std::string& error) {
    try {
        auto parsed = std::make_shared<ParsedScene>();
        parsed->file = Resources::FilePath("scenes", name, ".json", error);
        if (parsed->file.empty()) return nullptr;
        std::string text;
        if (!ReadTextFile(parsed->file, text, error)) return nullptr;
        if (!ParseJsonText(text, parsed->file, parsed->doc, error)) return nullptr;
        DocumentValidator check(parsed->file);
        if (!check.CheckScene(parsed->doc)) {
            error = check.ErrorText();
            return nullptr;
        }
        parsed->prefabs = check.Prefabs();
        return parsed;
    } catch (const std::exception& e) {
        error = "scene '" + name + "': " + e.what();
        return nullptr;
    }
}

bool JsonSceneSource::Build(Scene& scene, const std::shared_ptr<void>& parsed, std::string& error) {
    try {
        auto* p = static_cast<ParsedScene*>(parsed.get());
        if (!p) {
            error = "nothing was parsed";
            return false;
        }
        // Every template first, so a bad one refuses the scene before any object exists.
        PrefabLibrary& prefabs = PrefabLibrary::Current();
        if (!prefabs.LoadUses(p->prefabs, true, p->file, error) ||
            !prefabs.LoadUses(p->prefabs, false, p->file, error))
            return false;
        ObjectBuilder builder(p->file, scene, ObjectBuilder::Mode::Scene);
        const Json& objects = p->doc["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            builder.Make(objects[i], nullptr, JsonIndexPath("objects", i));
        // Fields wait for a first pass without faults. The check below then catches faults from
        // either pass.
        if (builder.Ok()) builder.ApplyFields();
        if (!builder.Ok()) {
            error = builder.ErrorText();
            return false;  // the scene manager throws the half-made scene away before it wakes
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("scene build failed: ") + e.what();
        return false;
    }
}

// Returns true when no step is left, whether it finished or failed, and false to be called again.
// Say the scene uses A and A uses B, with neither loaded: the first call opens A and pushes B, the
// second loads B, the third loads A and returns true.
bool JsonSceneSource::Prepare(const std::shared_ptr<void>& parsed) {
    auto* p = static_cast<ParsedScene*>(parsed.get());
    if (!p) return true;
    // Innermost templates first, one step a frame: a template whose own uses
    // are not all loaded yet only lists them this time, so that the step
    // making it makes none of theirs.
    PrefabLibrary& prefabs = PrefabLibrary::Current();
    auto push = [&](const std::vector<PrefabUse>& uses) {
        bool pushed = false;
        // Pushed in reverse, so the first use listed ends up last and is taken first. Names
        // already opened are left out, so templates that use each other cannot keep the list
        // growing.
        for (auto it = uses.rbegin(); it != uses.rend(); ++it)
            if (!prefabs.Loaded(it->name) && !p->opened.count(it->name)) {
                p->toPrepare.push_back(it->name);
                pushed = true;
            }
        return pushed;
    };
    try {
        if (!p->preparing) {
            p->preparing = true;
            push(p->prefabs);
        }
        while (!p->toPrepare.empty()) {
            // A copy, because push and pop_back below would leave a reference into the vector
            // dangling.
            const std::string name = p->toPrepare.back();
            // The same name can be on the list twice, or be loaded by other code between calls;
            // dropping it here costs no step.
            if (prefabs.Loaded(name)) {
                p->toPrepare.pop_back();
                continue;
            }
            std::string error;
            // A template that fails stops the preparation; Build says why.
            if (p->opened.insert(name).second) {
                std::vector<PrefabUse> uses;
                if (!prefabs.UsesOf(name, uses, error)) return true;
                // The uses now sit behind this template in the list, so they are taken first and
                // it is loaded on a later call.
                if (push(uses)) return false;
            }
            p->toPrepare.pop_back();
            if (!prefabs.Load(name, error)) return true;
            return p->toPrepare.empty();
        }
    } catch (const std::exception&) {
        return true;
    }
    return true;
}

// Applies the same parsing and checks as Parse, with "<text>" standing where messages would name a
// file. The document is dropped afterwards.
bool ValidateSceneText(std::string_view json, std::string& error) {
    try {
        ComponentRegistry::Instance().PrepareSchemas();
        Json doc;
        if (!ParseJsonText(json, "<text>", doc, error)) return false;
        DocumentValidator check("<text>");
        if (!check.CheckScene(doc)) {
            error = check.ErrorText();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("<text>: ") + e.what();
    } catch (...) {
        error = "<text>: unexpected failure";
    }
    return false;
}

}  // namespace engine
