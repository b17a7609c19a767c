// DumpObject: the same field lists written back out; a dump of a template
// loads as a template that dumps the same.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/data/DumpObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Resources.h"
#include "tests/data/AssetFolder.h"
#include "tests/data/TestComponents.h"

using namespace engine;
using Json = nlohmann::json;

namespace {

// Equal, except that numbers may differ by float rounding (Euler angles go
// through a quaternion on the way).
::testing::AssertionResult Near(const Json& a, const Json& b, const std::string& at = "$") {
    // Numbers are handled before the type check, because the JSON library stores 1 and 1.0 as
    // different types, which would fail there. The allowance is 1e-3 for values up to 1 and
    // relative above that: 20 against 20.01 passes (0.02 allowed), 20 against 20.03 does not.
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        if (std::fabs(x - y) <= 1e-3 * std::max(1.0, std::fabs(x)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << x << " vs " << y;
    }
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << at << ": " << a << " vs " << b;
    if (a.is_object()) {
        // Equal sizes, plus each key of a being found in b, mean the key sets match, so extras in
        // b need no second pass.
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << at << ": " << a << " vs " << b;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                return ::testing::AssertionFailure() << at << "." << it.key() << " missing";
            // The path grows with the descent, so a mismatch deep down names its place, such as
            // $.components[0].fields.spin[1].
            auto r = Near(*it, b[it.key()], at + "." + it.key());
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        // Must come before the loop, since reading past the end of a const JSON array is
        // undefined.
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
        for (size_t i = 0; i < a.size(); ++i) {
            auto r = Near(a[i], b[i], at + "[" + std::to_string(i) + "]");
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Strings, booleans and nulls get no tolerance.
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << at << ": " << a << " vs " << b;
}

class DumpTest : public datatest::AssetFolderTest {};

TEST_F(DumpTest, DumpOfATemplateLoadsBackToTheSameDump) {
    WritePng("sprites/coin.png", 2, 2);
    Write("prefabs/Other.json", R"({"name": "Other"})");
    // Reference paths start at the object itself: "Arm/Hand" goes down two levels and "." is
    // Round. The fields name children that appear later in the text, so references can be resolved
    // only once those objects exist.
    Write("prefabs/Round.json", R"({
      "name": "Round", "tag": "Enemy", "layer": 7,
      "transform": {"localPosition": [1, 2, 3], "localEulerAngles": [10, 20, 30], "localScale": [1, 2, 3]},
      "components": [{"type": "Mover", "fields": {
          "Speed": 0.1, "lane": -4, "loop": true, "label": "a \"quoted\" name", "size": [1.5, 2],
          "offset": [0, -1, 1e-7], "spin": [0, 0.7071068, 0, 0.7071068], "tint": [0.25, 0.5, 1, 0.75],
          "kind": 2, "range": {"min": -3, "max": 3}, "prices": [5, 6], "points": [{"ref": "Arm/Hand"}, null],
          "target": {"ref": "Arm/Hand"}, "other": {"prefab": "Other"}, "buddy": {"ref": "."},
          "icon": {"asset": "coin"}, "table": null}},
        {"type": "Witness", "enabled": false, "fields": {"partner": {"ref": "Arm"}}}],
      "children": [{"name": "Arm", "active": false, "children": [{"name": "Hand", "layer": 2}]}]
    })");
    GameObject* round = Resources::Load("Round");
    ASSERT_NE(round, nullptr) << Errors();
    Json first = DumpObjectJson(*round);

    const Json& fields = first["components"][0]["fields"];
    EXPECT_EQ(fields["target"], Json({{"ref", "Arm/Hand"}}));
    EXPECT_EQ(fields["buddy"], Json({{"ref", "."}}));
    EXPECT_EQ(fields["other"], Json({{"prefab", "Other"}}));
    EXPECT_EQ(fields["icon"], Json({{"asset", "coin"}}));
    // Speed is a float, and 0.1f widened to double is about 0.1000000015, which would not equal
    // the 0.1 expected here.
    EXPECT_EQ(fields["Speed"], Json(0.1)) << "floats are written short";
    EXPECT_EQ(first["components"][1]["enabled"], false);
    EXPECT_EQ(first["children"][0]["active"], false);

    // The dumped text goes back through the same loader as the hand-written file, so a form that
    // the dump writes but the loader cannot read shows up as an error or a difference.
    Write("prefabs/Round2.json", DumpObject(*round));
    GameObject* again = Resources::Load("Round2");
    ASSERT_NE(again, nullptr) << Errors();
    EXPECT_TRUE(Near(first, DumpObjectJson(*again)));
    EXPECT_TRUE(log_.Errors().empty()) << Errors();
}

TEST_F(DumpTest, ReferencesOutsideTheTreeNameTheirSceneAndPath) {
    GameObject* holder = GameObject::Create("Holder");
    GameObject* far = GameObject::Create("Far", &holder->GetTransform());
    GameObject* me = GameObject::Create("Me");
    auto* m = me->AddComponent<datatest::Mover>();
    // Far is not below Me, so no path down from Me can reach it; the dump has to give the path
    // from the scene's root object plus the scene's name.
    m->target = &far->GetTransform();
    GameObject* gone = GameObject::Create("Gone");
    m->other = gone;
    // The object must be dead before the dump. No frame is stepped in this test, so a destroy that
    // waits for the end of the frame would leave it alive.
    DestroyImmediate(gone);

    Json d = DumpObjectJson(*me);
    const Json& f = d["components"][0]["fields"];
    EXPECT_EQ(f["target"]["ref"], "Holder/Far");
    EXPECT_EQ(f["target"]["scene"], rt().TargetScene().Name());
    EXPECT_TRUE(f["other"].is_null()) << "a destroyed target reads as null";
}

}  // namespace
