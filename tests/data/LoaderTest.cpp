// Scene and template files: what a good file builds, and how every kind of
// broken file is refused as a whole with a message naming file and JSON path.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PrefabLibrary.h"
#include "engine/data/Resources.h"
#include "tests/data/AssetFolder.h"
#include "tests/data/TestComponents.h"

using namespace engine;
using datatest::Mover;
using datatest::Witness;
using ::testing::HasSubstr;

namespace {

// References in a template start below its root: "Left" is a direct child and "." the root itself.
// Right is inactive, which lets the scene test check that overrides reach sleeping children too.
constexpr const char* kGate = R"({
  "name": "Gate", "tag": "Gate", "layer": 3,
  "transform": {"localPosition": [0, 0, 5]},
  "components": [{"type": "Mover", "fields": {
      "Speed": 2, "target": {"ref": "Left"}, "buddy": {"ref": "."}}}],
  "children": [
    {"name": "Left", "components": [{"type": "Mover", "fields": {"lane": -1}}]},
    {"name": "Right", "active": false, "components": [{"type": "Mover", "fields": {"lane": 1}}]}
  ]
})";

// References in a scene start at the names of its root objects, and Player points into Gate1,
// which comes later in the list, so they can be resolved only after the objects exist. Overrides
// are keyed by path inside the instance, then by component, then by field. The last entry gives
// nothing but the prefab, to show the template's values unaltered.
constexpr const char* kMain = R"({"objects": [
  {"name": "Player", "tag": "Player",
   "transform": {"localPosition": [1, 2, 3], "localEulerAngles": [0, 90, 0], "localScale": [2, 2, 2]},
   "components": [{"type": "Mover", "fields": {
       "Speed": 3.5, "lane": 2, "loop": true, "label": "hero", "size": [4, 5], "offset": [1, 2, 3],
       "spin": [0, 0, 0, 2], "tint": "#FF000080", "kind": 1, "range": {"min": -1, "max": 2},
       "prices": [1, 2, 3],
       "points": [{"ref": "Player/Model"}, {"ref": "Gate1/Left"}, null],
       "target": {"ref": "Player/Model"}, "other": {"prefab": "Gate"}, "buddy": {"ref": "Gate1"},
       "icon": {"asset": "coin"}, "table": {"asset": "cards"}}}],
   "children": [{"name": "Model"}]},
  {"prefab": "Gate", "name": "Gate1", "transform": {"localPosition": [0, 0, 50]},
   "overrides": {".": {"Mover": {"Speed": 7, "target": {"ref": "Player"}}},
                 "Right": {"Mover": {"lane": 9}}, "Left": {"Transform": {"localScale": [2, 2, 2]}}}},
  {"prefab": "Gate"}
]})";

class LoaderTest : public datatest::AssetFolderTest {
protected:
    // The base must run first: it creates the runtime and points STAMPEDE_ASSETS at this test's
    // own folder. The journal is shared between tests and has to start empty.
    void SetUp() override {
        AssetFolderTest::SetUp();
        Witness::Journal().clear();
    }
    // Objects in live (not template) scenes.
    size_t LiveObjects() { return rt().FindObjectsOfType<Transform>(true).size(); }
};

TEST_F(LoaderTest, SceneBuildsObjectsInstancesReferencesAndAssets) {
    Write("prefabs/Gate.json", kGate);
    Write("scenes/Main.json", kMain);
    // Lies in a subfolder while the scene asks for plain "coin": sprites are found by file name
    // anywhere below sprites.
    WritePng("sprites/items/coin.png", 16, 8);
    Write("tables/cards.json", R"({"cards": [1, 2]})");

    // Stops the test on failure, since the checks below work on the objects of this scene, and
    // prints the logged errors as the reason.
    ASSERT_TRUE(rt().Scenes().LoadSceneNow("Main")) << Errors();
    Scene* scene = rt().Scenes().ActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Name(), "Main");
    ASSERT_EQ(scene->Roots().size(), 3u);
    GameObject* player = scene->Roots()[0];
    GameObject* gate1 = scene->Roots()[1];
    GameObject* gate2 = scene->Roots()[2];
    EXPECT_EQ(player->Tag(), "Player");
    EXPECT_EQ(player->GetTransform().LocalScale(), Vector3(2, 2, 2));
    // The angle is worked out from a stored rotation, so it is compared with a tolerance, unlike
    // the scale above.
    EXPECT_NEAR(player->GetTransform().LocalEulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(gate2->Name(), "Gate") << "an unnamed instance keeps the template's name";

    Mover* m = player->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsActiveAndEnabled());
    EXPECT_EQ(m->Speed, 3.5f);
    EXPECT_EQ(m->lane, 2);
    EXPECT_TRUE(m->loop);
    EXPECT_EQ(m->label, "hero");
    EXPECT_EQ(m->size, Vector2(4, 5));
    EXPECT_EQ(m->offset, Vector3(1, 2, 3));
    // The file gives [0, 0, 0, 2], a quaternion of length 2, so reading it must bring the length
    // to 1.
    EXPECT_FLOAT_EQ(glm::length(m->spin), 1) << "quaternions are normalised";
    // The last pair of digits is alpha: 0x80 is 128, which gives 128 / 255, about 0.502.
    EXPECT_EQ(m->tint, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(m->kind, datatest::Kind::Runner);
    EXPECT_EQ(m->range.min, -1);
    EXPECT_EQ(m->prices, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(m->points.size(), 3u);
    EXPECT_EQ(m->points[0].Get(), player->GetTransform().Find("Model"));
    EXPECT_EQ(m->points[1].Get(), gate1->GetTransform().Find("Left"))
        << "paths reach into instances";
    // A null in the list keeps its place as an empty reference, so the list still has three
    // elements.
    EXPECT_FALSE(m->points[2]);
    EXPECT_EQ(m->target.Get(), player->GetTransform().Find("Model"));
    // The path "Gate1" names an object, but the field holds a Mover, so the reference is resolved
    // to that object's Mover component.
    EXPECT_EQ(m->buddy.Get(), gate1->GetComponent<Mover>())
        << "the field's type picks the component";

    // Building the scene needed this template already, for two instances and for the field
    // "other", so the call returns the object made then.
    GameObject* templ = Resources::Load("Gate");
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(Resources::Load("Gate"), templ) << "loaded once";
    // A prefab reference gives the sleeping template itself, not one of the instances in the
    // scene.
    EXPECT_EQ(m->other.Get(), templ);
    EXPECT_TRUE(templ->GetScene()->Dormant());
    EXPECT_FALSE(templ->GetComponent<Mover>()->IsActiveAndEnabled());
    EXPECT_EQ(Resources::PrefabName(*templ), "Gate");

    ASSERT_TRUE(m->icon);
    EXPECT_EQ(m->icon->AssetName(), "coin");
    // The JSON names no rectangle, so the sprite covers the whole picture, whose 16 by 8 pixels
    // come from the PNG header.
    EXPECT_EQ(m->icon->rect, (PixelRect{0, 0, 16, 8}));
    EXPECT_THAT(m->icon->imagePath, HasSubstr("sprites/items/coin.png"));
    EXPECT_EQ(m->icon, Resources::LoadAsset<Sprite>("coin")) << "assets are shared";
    ASSERT_TRUE(m->table);
    EXPECT_EQ(m->table->json["cards"].size(), 2u);

    // The instance: template values, then the scene's own and its overrides.
    Mover* g1 = gate1->GetComponent<Mover>();
    EXPECT_EQ(gate1->Tag(), "Gate");
    EXPECT_EQ(gate1->Layer(), 3);
    // The instance's own transform replaces the template's z of 5 with 50.
    EXPECT_EQ(gate1->GetTransform().LocalPosition(), Vector3(0, 0, 50));
    EXPECT_EQ(g1->Speed, 7);
    // The template's reference to "Left" gives way to one written in the scene, and that one
    // starts at the scene's roots, not inside the instance.
    EXPECT_EQ(g1->target.Get(), &player->GetTransform()) << "override refs resolve in the scene";
    // Not overridden, so the "." of the template has become the instance's own Mover.
    EXPECT_EQ(g1->buddy.Get(), g1);
    GameObject& right = gate1->GetTransform().Find("Right")->GetGameObject();
    EXPECT_FALSE(right.ActiveSelf());
    EXPECT_EQ(right.GetComponent<Mover>()->lane, 9);
    EXPECT_EQ(gate1->GetTransform().Find("Left")->LocalScale(), Vector3(2, 2, 2));
    // The scale override was given for Gate1 alone. Had it been written into the shared template,
    // this second instance could show it as well.
    EXPECT_EQ(gate2->GetTransform().Find("Left")->LocalScale(), Vector3(1, 1, 1));

    // The second instance, untouched: inner references point into itself.
    Mover* g2 = gate2->GetComponent<Mover>();
    EXPECT_EQ(g2->Speed, 2);
    EXPECT_EQ(g2->target.Get(), gate2->GetTransform().Find("Left"));
    EXPECT_EQ(g2->buddy.Get(), g2);
    EXPECT_EQ(gate2->GetTransform().LocalPosition(), Vector3(0, 0, 5));
    EXPECT_TRUE(log_.Errors().empty()) << Errors();
}

TEST_F(LoaderTest, TemplatesNestAndMayPointAtThemselves) {
    // Wheel sets lane to 4 and Cart overrides its instance with 5, so the two values tell the
    // nested copy from the original.
    Write("prefabs/Wheel.json",
          R"({"name": "Wheel", "components": [{"type": "Mover", "fields": {"lane": 4}}]})");
    // A spawner pointing at its own template, and a nested template instance.
    Write("prefabs/Cart.json", R"({"name": "Cart",
        "components": [{"type": "Mover", "fields": {"other": {"prefab": "Cart"}, "target": {"ref": "Front"}}}],
        "children": [{"prefab": "Wheel", "name": "Front", "overrides": {".": {"Mover": {"lane": 5}}}}]})");
    GameObject* cart = Resources::Load("Cart");
    ASSERT_NE(cart, nullptr) << Errors();
    Mover* m = cart->GetComponent<Mover>();
    // The reference to Cart is met while Cart itself is still being loaded and must yield that
    // same object. A template may point at itself like this; what is refused is one that contains
    // itself as a child.
    EXPECT_EQ(m->other.Get(), cart);
    Transform* front = cart->GetTransform().Find("Front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(m->target.Get(), front);
    EXPECT_EQ(front->GetGameObject().GetComponent<Mover>()->lane, 5);
    EXPECT_EQ(Resources::Load("Wheel")->GetComponent<Mover>()->lane, 4)
        << "the nested template is untouched";

    // The copy's spawner field now leads to the copy and no longer to the template, so code that
    // spawns from it copies the live object with its present state.
    GameObject* copy = Instantiate(*cart);
    EXPECT_EQ(copy->GetComponent<Mover>()->target.Get(), copy->GetTransform().Find("Front"));
    EXPECT_EQ(copy->GetComponent<Mover>()->other.Get(), copy)
        << "a reference to the template root is inside the copied tree, so it is remapped";
}

// One row of the table below. The two members with defaults come last, so that rows for an
// ordinary scene can leave them out.
struct BrokenCase {
    const char* what;
    std::string objects;  // after a witness object that must never wake; raw text when `raw`
    // Path under the assets folder and content, written before the scene is loaded. An empty text
    // for a .png path stands for a valid 4 by 4 picture header.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> expected;  // each must be in the error text
    bool raw = false;
    std::string scene = "bad";
};

// GoogleTest prints parameters with this operator, so a failing row shows its description and not
// a dump of bytes.
std::ostream& operator<<(std::ostream& os, const BrokenCase& c) {
    return os << c.what;
}

// Takes folder, runtime and helpers from LoaderTest and adds the parameter. As a class of its own
// it forms a separate suite, so the plain tests of LoaderTest are not repeated for each row.
class BrokenFileTest : public LoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

const std::string kGood = R"({"name": "Good", "components": [{"type": "Mover"}]})";
// Wraps field text in a complete object named A. The text "lane": 1.5 becomes {"name": "A",
// "components": [{"type": "Mover", "fields": {"lane": 1.5}}]}, with the braces closed here. Rows
// that need a second object append it after the result.
std::string MoverWith(const std::string& fields) {
    return R"({"name": "A", "components": [{"type": "Mover", "fields": {)" + fields + "}}]}";
}
// Index 1, because the test puts its witness object in front as objects[0]. Moving the witness
// would shift the paths expected in the table.
const std::string kField = "objects[1].components[0].fields.";

TEST_P(BrokenFileTest, IsRefusedWholeWithFileAndJsonPath) {
    const BrokenCase& c = GetParam();
    for (auto& [path, text] : c.files) {
        // Other texts are written as they stand, so a row can still supply a .png with content
        // that is no picture.
        if (path.size() > 4 && path.substr(path.size() - 4) == ".png" && text.empty())
            WritePng(path, 4, 4);
        else
            Write(path, text);
    }
    // The marker "<no file>" leaves the scene unwritten, for the row that loads a missing one.
    // Otherwise the row's objects go behind a valid witness, so a loader that built objects as it
    // read would have made that one before reaching the fault. Raw rows replace the whole text and
    // have no witness.
    if (c.objects != "<no file>")
        Write("scenes/" + c.scene + ".json",
              c.raw ? c.objects
                    : R"({"objects": [{"name": "W", "components": [{"type": "Witness"}]}, )" +
                          c.objects + "]}");

    EXPECT_FALSE(rt().Scenes().LoadSceneNow(c.scene));
    std::string errors = Errors();
    // Holds for rows whose fault lies in a prefab or asset too: the message must lead back to the
    // scene that asked for it.
    EXPECT_THAT(errors, HasSubstr(Root() + "/scenes/" + c.scene + ".json"));
    for (const std::string& e : c.expected) EXPECT_THAT(errors, HasSubstr(e));

    // Nothing of the scene is left and nothing in it ever woke.
    rt().Frame(1.0f / 60);
    // Looked up after a frame has run, so a scene whose removal or waking was merely put off to
    // the next frame would be caught as well.
    EXPECT_EQ(rt().Scenes().GetSceneByName(c.scene), nullptr);
    EXPECT_EQ(LiveObjects(), 0u);
    EXPECT_TRUE(Witness::Journal().empty());
}

// Grouped by where the fault lies: the JSON text, object keys, field values, references, prefabs,
// overrides, then assets. Each row expects the path of the offending value, not of its
// surroundings: the list [1, "x"] is reported at prices[1], and 3000000000 is refused because a
// 32-bit int ends at 2147483647. Where a prefab file is at fault, the scene's path and the
// prefab's own file and path are both expected. Syntax errors have no JSON path and give line and
// column: "{oops" goes wrong at column 2.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"bad JSON",
                   "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
                   {},
                   {"line 3, column", "not valid JSON"},
                   true},
        BrokenCase{"not an object", "[1]", {}, {"(top level)", "expected an object"}, true},
        BrokenCase{"objects missing",
                   R"({"object": []})",
                   {},
                   {"object: unknown key", "objects: missing"},
                   true},
        BrokenCase{"scene file missing",
                   "<no file>",
                   {},
                   {"/scenes/absent.json: cannot open"},
                   true,
                   "absent"},
        BrokenCase{"unknown component type",
                   R"({"components": [{"type": "Nope"}]})",
                   {},
                   {"objects[1].components[0].type", "unknown component type \"Nope\""}},
        BrokenCase{"Transform as a component",
                   R"({"components": [{"type": "Transform"}]})",
                   {},
                   {"objects[1].components[0].type", "\"transform\""}},
        BrokenCase{"unknown object key",
                   R"({"compnents": []})",
                   {},
                   {"objects[1].compnents: unknown key"}},
        BrokenCase{"layer out of range", R"({"layer": 40})", {}, {"objects[1].layer", "0..31"}},
        BrokenCase{"unknown field",
                   MoverWith(R"("Sped": 1)"),
                   {},
                   {kField + "Sped", "unknown field \"Sped\""}},
        BrokenCase{"wrong field type",
                   MoverWith(R"("Speed": "fast")"),
                   {},
                   {kField + "Speed: expected a number, got string \"fast\""}},
        BrokenCase{"fraction for an int",
                   MoverWith(R"("lane": 1.5)"),
                   {},
                   {kField + "lane: expected an integer"}},
        BrokenCase{"int out of range",
                   MoverWith(R"("lane": 3000000000)"),
                   {},
                   {kField + "lane: expected an integer"}},
        BrokenCase{"short vector",
                   MoverWith(R"("offset": [1, 2])"),
                   {},
                   {kField + "offset", "array of 3 numbers"}},
        BrokenCase{"bad colour", MoverWith(R"("tint": "#12345")"), {}, {kField + "tint", "colour"}},
        BrokenCase{"zero quaternion",
                   MoverWith(R"("spin": [0, 0, 0, 0])"),
                   {},
                   {kField + "spin", "quaternion"}},
        BrokenCase{"bad list element",
                   MoverWith(R"("prices": [1, "x"])"),
                   {},
                   {kField + "prices[1]: expected an integer"}},
        BrokenCase{"unknown struct member",
                   MoverWith(R"("range": {"mid": 1})"),
                   {},
                   {kField + "range.mid", "unknown field"}},
        BrokenCase{"ref of the wrong shape",
                   MoverWith(R"("target": "Player")"),
                   {},
                   {kField + "target", "expected null, {\"ref\""}},
        BrokenCase{"missing ref path",
                   MoverWith(R"("target": {"ref": "A/Nobody"})"),
                   {},
                   {kField + "target", "leads nowhere", "\"Nobody\""}},
        BrokenCase{
            "ref into a missing instance child",
            MoverWith(R"("target": {"ref": "G/Nobody"})") + R"(, {"prefab": "Good", "name": "G"})",
            {{"prefabs/Good.json", kGood}},
            {kField + "target", "leads nowhere"}},
        BrokenCase{"ref to an object without that component",
                   MoverWith(R"("buddy": {"ref": "B"})") + R"(, {"name": "B"})",
                   {},
                   {kField + "buddy", "has no datatest::Mover"}},
        BrokenCase{"missing prefab instance",
                   R"({"prefab": "Ghost"})",
                   {},
                   {"objects[1].prefab: prefab 'Ghost' cannot be loaded",
                    "/prefabs/Ghost.json: cannot open"}},
        BrokenCase{"missing prefab ref",
                   MoverWith(R"("other": {"prefab": "Ghost"})"),
                   {},
                   {kField + "other: prefab 'Ghost' cannot be loaded"}},
        BrokenCase{
            "broken prefab file",
            R"({"prefab": "Broken"})",
            {{"prefabs/Broken.json", R"({"components": [{"type": "Mover", "fields": {"x": 1}}]})"}},
            {"objects[1].prefab", "/prefabs/Broken.json: components[0].fields.x: unknown field"}},
        BrokenCase{"template that fails while being built",
                   R"({"prefab": "Half"})",
                   {{"prefabs/Half.json",
                     R"({"components": [{"type": "Mover", "fields": {"buddy": {"ref": "Arm"}}}],
                                              "children": [{"name": "Arm", "components": [{"type": "Witness"}]}]})"}},
                   {"objects[1].prefab", "/prefabs/Half.json: components[0].fields.buddy",
                    "has no datatest::Mover"}},
        BrokenCase{"prefab cycle",
                   R"({"prefab": "A"})",
                   {{"prefabs/A.json", R"({"name": "A", "children": [{"prefab": "B"}]})"},
                    {"prefabs/B.json", R"({"name": "B", "children": [{"prefab": "A"}]})"}},
                   {"objects[1].prefab", "contains itself (A -> B -> A)"}},
        BrokenCase{"prefab name leaving the assets folder",
                   R"({"prefab": "../secret"})",
                   {},
                   {"objects[1].prefab", "not a valid prefab name"}},
        BrokenCase{"override of a missing child",
                   R"({"prefab": "Good", "overrides": {"Nope": {"Mover": {"Speed": 1}}}})",
                   {{"prefabs/Good.json", kGood}},
                   {"objects[1].overrides.Nope", "has no child at path 'Nope'"}},
        BrokenCase{"override of a missing component",
                   R"({"prefab": "Good", "overrides": {".": {"Witness": {}}}})",
                   {{"prefabs/Good.json", kGood}},
                   {"objects[1].overrides[\".\"].Witness", "no component 'Witness'"}},
        BrokenCase{"override with a wrong field type",
                   R"({"prefab": "Good", "overrides": {".": {"Mover": {"Speed": []}}}})",
                   {{"prefabs/Good.json", kGood}},
                   {"objects[1].overrides[\".\"].Mover.Speed: expected a number"}},
        BrokenCase{"missing sprite",
                   MoverWith(R"("icon": {"asset": "nothing"})"),
                   {},
                   {kField + "icon", "no sprite named 'nothing'"}},
        BrokenCase{
            "duplicate sprite name",
            MoverWith(R"("icon": {"asset": "coin"})"),
            {{"sprites/a/coin.png", ""}, {"sprites/b/coin.png", ""}},
            {kField + "icon", "more than one file", "sprites/a/coin.png", "sprites/b/coin.png"}},
        BrokenCase{"sprite that is not a PNG",
                   MoverWith(R"("icon": {"asset": "fake"})"),
                   {{"sprites/fake.png", "not a picture at all"}},
                   {kField + "icon", "fake.png: not a PNG"}},
        BrokenCase{"broken table",
                   MoverWith(R"("table": {"asset": "cards"})"),
                   {{"tables/cards.json", "{oops"}},
                   {kField + "table", "/tables/cards.json: line 1, column 2"}},
        BrokenCase{"asset name leaving the assets folder",
                   MoverWith(R"("table": {"asset": "../../etc/passwd"})"),
                   {},
                   {kField + "table", "not a valid asset name"}}));

// Frames until the operation is done (the parse runs on a worker thread).
void RunUntilDone(Runtime& rt, AsyncOperation& op) {
    // Gives up after 500 frames, about a second of sleeping, so a stuck load cannot hang the test
    // run. Nothing is reported here; the caller's checks on the operation have to notice.
    for (int i = 0; i < 500 && !op.IsDone(); ++i) {
        rt.Frame(1.0f / 60);
        // Asks again after the frame, so a load that has just finished costs no further wait. The
        // pause gives the worker time, as the frames alone could run out before it is done.
        if (!op.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(LoaderTest, AsyncLoadChecksOnTheWorkerAndBuildsOnActivation) {
    Write("prefabs/Gate.json", kGate);
    Write("scenes/Main.json", kMain);
    WritePng("sprites/coin.png", 4, 4);
    Write("tables/cards.json", "{}");
    // The unknown type stands in the scene file itself, so it can be found by checking the file,
    // before anything is built. The path starts at objects[0], as there is no witness here.
    Write("scenes/bad.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");

    auto bad = rt().Scenes().LoadSceneAsync("bad");
    RunUntilDone(rt(), *bad);
    EXPECT_TRUE(bad->Failed());
    // Starts with "Cannot load scene": the check refused the file. A fault that shows only during
    // building reads "Cannot build scene", as the test for held loads expects.
    EXPECT_THAT(
        Errors(),
        HasSubstr("Cannot load scene 'bad': " + Root() +
                  "/scenes/bad.json: objects[0].components[0].type: unknown component type"));

    // Runs in the same runtime as the failed load, so it also shows that a failure does not block
    // the next one.
    auto good = rt().Scenes().LoadSceneAsync("Main");
    RunUntilDone(rt(), *good);
    EXPECT_FALSE(good->Failed()) << Errors();
    ASSERT_NE(rt().Scenes().GetSceneByName("Main"), nullptr);
    EXPECT_EQ(rt().Scenes().GetSceneByName("Main")->Roots().size(), 3u);
}

// Held at 0.9 with preparation on, the templates load a frame at a time
// before the activation, which then builds the same scene; a template that
// breaks meanwhile is reported by the activation, as without preparation.
TEST_F(LoaderTest, HeldLoadsPrepareTheirTemplatesAheadOfActivation) {
    Write("prefabs/Gate.json", kGate);
    Write("prefabs/Post.json", R"({"children": [{"prefab": "Gate"}]})");
    // Gate is needed twice, directly and inside Post, and Post has two instances. Each template
    // has to be ready before the scene can be built.
    Write("scenes/Two.json", R"({"objects": [{"prefab": "Gate"}, {"prefab": "Post"},
                                             {"prefab": "Post", "name": "Again"}]})");
    Write("scenes/Broken.json", R"({"objects": [{"prefab": "Bent"}]})");
    Write("prefabs/Bent.json", R"({"components": [{"type": "Nope"}]})");
    rt().Scenes().SetPrepareWhileHeld(true);

    auto op = rt().Scenes().LoadSceneAsync("Two");
    // Set before the first frame runs, so the load cannot activate before it is held.
    op->SetAllowSceneActivation(false);
    PrefabLibrary& prefabs = PrefabLibrary::Current();
    // Asks the library what is loaded and does not call Resources::Load, which would bring the
    // template in itself and hide whether the preparation did. Waiting for Post is enough, since
    // Post contains Gate and cannot be complete without it.
    for (int i = 0; i < 500 && !prefabs.Loaded("Post"); ++i) {
        rt().Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(prefabs.Loaded("Gate"), nullptr);
    EXPECT_NE(prefabs.Loaded("Post"), nullptr);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(rt().Scenes().GetSceneByName("Two"), nullptr) << "nothing is built while held";
    op->SetAllowSceneActivation(true);
    RunUntilDone(rt(), *op);
    ASSERT_FALSE(op->Failed()) << Errors();
    Scene* two = rt().Scenes().GetSceneByName("Two");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->Roots().size(), 3u);
    EXPECT_EQ(two->Roots()[2]->Name(), "Again");
    // The child is the Gate nested in Post, so the prepared template was whole when it was copied.
    EXPECT_EQ(two->Roots()[1]->GetTransform().ChildCount(), 1u);

    auto broken = rt().Scenes().LoadSceneAsync("Broken");
    broken->SetAllowSceneActivation(false);
    // Leaves it open whether the preparation has reached Bent by then: the expected result is the
    // same either way. That is why no pause is needed here.
    for (int i = 0; i < 20; ++i) rt().Frame(1.0f / 60);
    broken->SetAllowSceneActivation(true);
    RunUntilDone(rt(), *broken);
    EXPECT_TRUE(broken->Failed());
    // The scene file is valid in itself and the unknown type sits in the prefab, so the failure
    // belongs to the build and names the instance that needed it.
    EXPECT_THAT(Errors(), HasSubstr("Cannot build scene 'Broken': " + Root() +
                                    "/scenes/Broken.json: objects[0].prefab: prefab 'Bent'"));
}

TEST_F(LoaderTest, ATemplateThatFailsLeavesNoObjectsAndIsNotCached) {
    // The file can be read and its objects built; it fails when "buddy" is resolved, because Arm
    // has no Mover. By then there are objects to take down again.
    Write("prefabs/Half.json",
          R"({"components": [{"type": "Mover", "fields": {"buddy": {"ref": "Arm"}}}],
                                   "children": [{"name": "Arm"}]})");
    // Taken before the first attempt; the equal count afterwards shows that the half-built tree is
    // gone, components included.
    size_t before = Object::LiveCount();
    std::string error;
    EXPECT_EQ(Resources::Load("Half", error), nullptr);
    EXPECT_THAT(error, HasSubstr("Half.json: components[0].fields.buddy"));
    EXPECT_EQ(Object::LiveCount(), before);
    // Fixed on disk, it loads: failures are not remembered.
    Write("prefabs/Half.json",
          R"({"components": [{"type": "Mover"}], "children": [{"name": "Arm"}]})");
    EXPECT_NE(Resources::Load("Half", error), nullptr) << error;
}

TEST_F(LoaderTest, DeepChainsOfTemplatesAreRefused) {
    // P0 holds P1, P1 holds P2 and so on up to P40, a chain of 41 templates and well past the
    // limit of 32.
    for (int i = 0; i < 40; ++i)
        Write("prefabs/P" + std::to_string(i) + ".json",
              R"({"children": [{"prefab": "P)" + std::to_string(i + 1) + R"("}]})");
    Write("prefabs/P40.json", "{}");
    std::string error;
    EXPECT_EQ(Resources::Load("P0", error), nullptr);
    EXPECT_THAT(error, HasSubstr("nested more than 32 deep"));
    // From P20 to P40 there are 21 templates, so the limit depends on where the load starts and
    // not on the files. It also shows that the refused load left nothing behind that blocks this
    // one.
    EXPECT_NE(Resources::Load("P20", error), nullptr) << "a shorter chain is fine: " << error;
}

TEST_F(LoaderTest, TemplatesOfCopiesOfCopiesStopAtTheObjectBudget) {
    // 31 small files, each holding two copies of the next: 2^31 objects in all.
    for (int i = 1; i < 31; ++i) {
        // Each file has a root and two copies of the next, so sizes go 1 for D31, 3 for D30, 7 for
        // D29, in general 2^(32 - i) - 1 for Di. D17 has 32767 objects and still fits; D16 would
        // have 65535 and does not.
        const std::string next = "D" + std::to_string(i + 1);
        Write("prefabs/D" + std::to_string(i) + ".json",
              R"({"children": [{"prefab": ")" + next + R"("}, {"prefab": ")" + next + R"("}]})");
    }
    Write("prefabs/D31.json", "{}");
    std::string error;
    // Templates are finished from the innermost outwards, so the load has to stop at D16, long
    // before the sizes further out are reached. In D16 the first copy brings the count to 32768
    // and the second would pass 50000, which is why the message names children[1].
    EXPECT_EQ(Resources::Load("D1", error), nullptr);
    // The first template too big names itself, where its copy went, the budget
    // and the chain of templates that led there.
    EXPECT_THAT(error,
                HasSubstr("D16.json: children[1].prefab: a copy of prefab 'D17' (32767 objects)"));
    EXPECT_THAT(error, HasSubstr("more than the 50000 one may make"));
    EXPECT_THAT(error, HasSubstr("D1 -> D2 -> D3"));
    EXPECT_THAT(error, HasSubstr("-> D15 -> D16)"));
    EXPECT_NE(Resources::Load("D17", error), nullptr) << "a template inside the budget is fine";
}

TEST_F(LoaderTest, AScenePastTheObjectBudgetIsRefusedWhole) {
    std::string children;
    // 999 empty children and the root make 1000 objects per instance. The comma goes before each
    // entry except the first, since JSON allows none at the end.
    for (int i = 0; i < 999; ++i) children += std::string(i ? ", " : "") + "{}";
    Write("prefabs/Thousand.json", R"({"children": [)" + children + "]}");
    std::string objects;
    // Fifty instances make exactly 50000 objects, which is still allowed. The one at index 50
    // would bring the scene to 51000, so that is the one reported.
    for (int i = 0; i < 51; ++i)
        objects += std::string(i ? ", " : "") + R"({"prefab": "Thousand"})";
    Write("scenes/Crowded.json", R"({"objects": [)" + objects + "]}");
    // Taken before the template is loaded, so the difference at the end holds the template's
    // objects and nothing of the fifty instances that would have fitted.
    const size_t before = Object::LiveCount();
    LogCapture log;
    EXPECT_FALSE(rt().Scenes().LoadSceneNow("Crowded"));
    // Hands over the stored failure and clears it, so a second call comes back empty.
    const auto failure = rt().Scenes().TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_THAT(failure->error,
                HasSubstr("Crowded.json: objects[50].prefab: a copy of prefab 'Thousand'"));
    EXPECT_THAT(failure->error, HasSubstr("brings the objects of this scene to 51000"));
    EXPECT_FALSE(rt().Scenes().TakeFailure()) << "taken once";
    // The template stays loaded; nothing of the scene does.
    EXPECT_EQ(Object::LiveCount() - before, 1000u * 2);  // objects and their transforms
}

TEST_F(LoaderTest, ACopyPastTheObjectBudgetMakesNothing) {
    GameObject* root = GameObject::Create("Root");
    // One leaf for each object of the budget plus the root gives 50001, one too many. This tree is
    // made object by object, so the budget for a single build does not stop it.
    for (size_t i = 0; i < kMaxObjectsPerBuild; ++i)
        GameObject::Create("Leaf", &root->GetTransform());
    const size_t before = Object::LiveCount();
    LogCapture log;
    // The size has to be known before the first object is made: the live count below must not have
    // changed, and the message gives the full 50001 instead of the point where it stopped.
    EXPECT_EQ(Instantiate(*root), nullptr);
    EXPECT_EQ(Object::LiveCount(), before);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_THAT(log.Errors()[0], HasSubstr("copying 'Root' would make 50001 objects"));
    EXPECT_EQ(InstantiateMany(*root, nullptr, 2), 0u);
    EXPECT_EQ(Object::LiveCount(), before);
    EXPECT_EQ(log.Errors().size(), 2u) << "one line for the whole call";
    // Removes one leaf at once, without a frame in between, which leaves exactly 50000 objects.
    // The copy then succeeds, so the limit is the largest size allowed and not the first one
    // refused.
    DestroyImmediate(&root->GetTransform().GetChild(0)->GetGameObject());
    EXPECT_NE(Instantiate(*root), nullptr) << "at the budget it copies";
}

TEST_F(LoaderTest, ResourcesRefuseUnsafeNamesAndReportMissingFiles) {
    // One example for each refused form: a step up at the start and in the middle, an absolute
    // path, a backslash, the empty name, an empty part, a "." part and a colon. The name is judged
    // before a file is looked for, so the message differs from the one for a missing file.
    for (const char* name :
         {"../x", "a/../../x", "/etc/passwd", "a\\b", "", "a//b", "./a", "c:x"}) {
        std::string error;
        EXPECT_EQ(Resources::Load(name, error), nullptr) << name;
        EXPECT_THAT(error, HasSubstr("not a valid asset name")) << name;
        // The same rule must hold for assets, which are loaded through a separate function.
        EXPECT_EQ(Resources::LoadAsset<JsonAsset>(name, error), nullptr) << name;
    }
    // A slash between ordinary parts is fine, so names may lead into subfolders.
    EXPECT_TRUE(Resources::IsSafeName("ui/LoadingUI_Prefab"));
    // Without a string to receive the error, the message goes to the log, where Errors() finds it.
    EXPECT_EQ(Resources::Load("Missing"), nullptr);
    EXPECT_THAT(Errors(), HasSubstr("Cannot load prefab 'Missing'"));
    EXPECT_THAT(Errors(), HasSubstr(Root() + "/prefabs/Missing.json: cannot open"));
}

// Paths built under the root reach the platform's asset files as the root and
// the path under it; a path elsewhere is read as it is.
TEST_F(LoaderTest, ResourcesReadFilesUnderTheRootAndElsewhere) {
    // The length is given because the text has a zero byte inside and would otherwise end after
    // "a". Zero and line end bytes must come back as they were written.
    Write("tables/Bytes.bin", std::string("a\0b\r\n", 5));
    Write("tables/Empty.json", "");
    // Begins with the same characters as the root but lies beside it, so comparing prefixes
    // without regard to the separator would take it for a file inside.
    const std::string outside = Root() + "-outside.txt";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // it is read.
    std::ofstream(outside, std::ios::binary) << "outside";
    const struct {
        std::string path;
        AssetFileStatus status;
        std::string bytes;
    } cases[] = {
        {Root() + "/tables/Bytes.bin", AssetFileStatus::Read, std::string("a\0b\r\n", 5)},
        {Root() + "/tables/Empty.json", AssetFileStatus::Read, ""},
        {Root() + "/tables/Missing.json", AssetFileStatus::CannotOpen, ""},
        {Root() + "/tables", AssetFileStatus::CannotOpen, ""},
        {outside, AssetFileStatus::Read, "outside"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so each case shows that the old content is replaced, and that a
        // failed read leaves the string empty. The empty file differs from a missing one by its
        // status alone.
        std::string bytes = "left over";
        EXPECT_EQ(Resources::ReadFile(c.path, bytes), c.status) << c.path;
        EXPECT_EQ(bytes, c.bytes) << c.path;
        // A folder is not a file, so the status and this answer must agree for "/tables" as well.
        EXPECT_EQ(Resources::IsFile(c.path), c.status == AssetFileStatus::Read) << c.path;
    }
    // This file lies beside the assets folder, so TearDown, which removes the folder, would leave
    // it behind.
    std::remove(outside.c_str());
}

}  // namespace
