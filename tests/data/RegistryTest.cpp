// The component registry: classes by name, and the link rule that keeps
// self-registering classes of static libraries alive.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/ComponentRegistry.h"
#include "tests/data/TestComponents.h"

using namespace engine;

namespace {

// A class of its own that claims the name Mover, which datatest::Mover already holds.
class Impostor : public Component {
public:
    STAMPEDE_COMPONENT(Mover)
};

TEST(ComponentRegistryTest, MakesRegisteredClassesByNameWithTheirCallbacksAndOrder) {
    Runtime rt;
    LogCapture log;
    const auto* e = ComponentRegistry::Instance().Find("Witness");
    ASSERT_NE(e, nullptr);
    // The entry stores which callbacks the class implements. Witness overrides Awake, so that bit
    // must be set.
    EXPECT_EQ(e->mask, Component::MaskOf<datatest::Witness>());
    EXPECT_NE(e->mask & callbacks::Awake, 0);

    GameObject* go = GameObject::Create("Host");
    // Goes through the same lookup by name, so the caller needs no C++ type. The cast below proves
    // that the real class was made.
    Component* c = AddComponentByName(*go, "Witness");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<datatest::Witness*>(c), nullptr);
    EXPECT_STREQ(c->TypeName(), "Witness");
    EXPECT_TRUE(c->IsActiveAndEnabled()) << "added to a live object, it wakes at once";

    EXPECT_EQ(AddComponentByName(*go, "NoSuchThing"), nullptr);
    // Exactly one error also shows that the successful call above logged nothing.
    EXPECT_EQ(log.Errors().size(), 1u);
}

// The first class keeps the name and the second gets false plus one log line. Registering the same
// class again returns true and logs nothing, which is why one error is expected at the end.
TEST(ComponentRegistryTest, RefusesASecondClassUnderATakenName) {
    LogCapture log;
    EXPECT_FALSE(ComponentRegistry::Instance().Register<Impostor>("Mover"));
    EXPECT_EQ(ComponentRegistry::Instance().Find("Mover")->type, typeid(datatest::Mover));
    EXPECT_TRUE(ComponentRegistry::Instance().Register<datatest::Mover>("Mover"))
        << "the same class again is fine";
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Two component classes register as 'Mover'"), std::string::npos);
}

TEST(ComponentRegistryTest, WholeArchiveLinkKeepsClassesOfStaticLibraries) {
    // Looked up by string on purpose: a reference to a symbol of that library's file would make
    // the linker take the file in anyway, and the check would prove nothing.
    EXPECT_NE(ComponentRegistry::Instance().Find("PluginComponent"), nullptr)
        << "link libraries that register components with stampede_link_whole";
}

TEST(ComponentRegistryTest, SchemasDescribeEveryField) {
    Runtime rt;
    // Schemas are prepared before one is asked for by name.
    ComponentRegistry::Instance().PrepareSchemas();
    const FieldSchema* s = ComponentRegistry::Instance().Schema("Mover");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Find("points"), nullptr);
    EXPECT_EQ(s->Find("points")->kind, FieldKind::List);
    // A list has a single element schema that serves all its entries, here a reference.
    ASSERT_EQ(s->Find("points")->element.size(), 1u);
    EXPECT_EQ(s->Find("points")->element[0].kind, FieldKind::Ref);
    EXPECT_EQ(s->Find("range")->kind, FieldKind::Struct);
    EXPECT_NE(s->Find("range")->Find("max"), nullptr);
    // An enum is recorded as a plain integer, which is why scene files write "kind": 1.
    EXPECT_EQ(s->Find("kind")->kind, FieldKind::Int);
    EXPECT_EQ(s->Find("icon")->typeName, "engine::Sprite");
}

}  // namespace
