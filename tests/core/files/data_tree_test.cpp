/*
 * Checks queries on a PTree, its building calls and its loading from packages. Scopes hold
 * arguments, which getters read one after another through a cursor, and members, which are
 * variables or child scopes. LoggedTree parses a text and collects the messages, so a test can
 * tell a silent default from a reported mismatch. Names are compared by hash without regard to
 * case, and a tree takes over an atom only when SetVariable accepts it.
 */
#include "core/files/data_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files/data_tree_test_support.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

namespace {

TEST(DataTreeQueries, FloatArgumentsConvertIntegersAndReportOtherTypes) {
  LoggedTree t;
  t.Parse("Sun(1, 2.5, 'x');");
  CPTreeScope* sun = t.tree.FindScope(t.Root(), "Sun", true);
  ASSERT_NE(sun, nullptr);
  // Successive calls walk through the arguments: the integer 1 is converted, 2.5 is read as it is,
  // and the text gives 0 with a message. A further call is past the end and gives 0 too.
  EXPECT_EQ(t.tree.GetFloatAtom(sun), 1.0f);
  EXPECT_EQ(t.tree.GetFloatAtom(sun), 2.5f);
  EXPECT_TRUE(t.log.messages.empty());
  EXPECT_EQ(t.tree.GetFloatAtom(sun), 0.0f);
  EXPECT_TRUE(t.log.Contains("Floating Point argument expected (pos 3) but found type 'string'"));
  EXPECT_TRUE(t.log.Contains("Sun(1, 2.500000, \"x\")"));  // the report names the scope and its arguments
  EXPECT_EQ(t.tree.GetFloatAtom(sun), 0.0f);
}

TEST(DataTreeQueries, TypedArgumentsReportMismatchesAndGiveDefaults) {
  LoggedTree t;
  t.Parse("f(1.5, 'text', 7);");
  CPTreeScope* f = t.tree.FindScope(t.Root(), "f", false);
  ASSERT_NE(f, nullptr);
  // A mismatch still uses up the argument, so the next call reads the text and not 1.5 again.
  EXPECT_EQ(t.tree.GetIntegerAtom(f), 0);
  EXPECT_TRUE(t.log.Contains("'integer' argument expected (pos 1) but found type 'floating point'"));
  EXPECT_STREQ(t.tree.GetStringAtom(f), "text");
  CPTreeAtom* atom = t.tree.FindAtomOfType(f, kPTreeTypeString, true);
  ASSERT_NE(atom, nullptr);  // still handed out despite the mismatch
  EXPECT_EQ(atom->GetInteger(), 7);
  // All three arguments are used up, so this asks for position 4, which the message reports. Text
  // getters give null where the numeric ones give 0.
  EXPECT_EQ(t.tree.GetStringAtom(f), nullptr);
  EXPECT_TRUE(t.log.Contains("'string' argument expected (pos 4)"));
  EXPECT_EQ(t.tree.FindAtomOfType(f, kPTreeTypeInteger, false), nullptr);
}

TEST(DataTreeQueries, ScopesAreFoundByHashInOrder) {
  LoggedTree t;
  t.Parse("Light(1); light(2); Fog(3);");
  CPTreeScope* first = t.tree.FindScope(t.Root(), "LIGHT", true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(t.tree.GetIntegerAtom(first), 1);
  // A scope handed out again starts from its first argument.
  EXPECT_EQ(t.tree.GetIntegerAtom(t.tree.FindScope(t.Root(), "light", true)), 1);

  std::string order;
  // The cursor over the members must go back to the start before NextScope can list them all.
  // FindScope did the same for the arguments of the scope it returned, so each number can be read
  // again.
  t.Root()->ResetCursors();
  while (CPTreeScope* s = t.tree.NextScope(t.Root())) order += std::to_string(t.tree.GetIntegerAtom(s));
  EXPECT_EQ(order, "123");

  EXPECT_EQ(t.tree.FindScope(t.Root(), "Rain", true), nullptr);
  EXPECT_TRUE(t.log.Contains("expected function 'Rain'"));
  EXPECT_EQ(t.tree.FindScope(t.Root(), nullptr, false), nullptr);
}

TEST(DataTreeQueries, VariablesAreSearchedOutwardAndReadThroughGetters) {
  LoggedTree t;
  t.Parse("speed = 4; name = 'unit'; Outer() { scale = 2.5; Inner(); }");
  // Inner has no variables of its own. scale is found one level up in Outer, speed and name two
  // levels up at the root.
  CPTreeScope* inner = t.tree.FindScope(t.tree.FindScope(t.Root(), "Outer", true), "Inner", true);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(t.tree.GetIntegerVariable(inner, "speed", -1), 4);
  EXPECT_EQ(t.tree.GetFloatVariable(inner, "scale", -1.0f), 2.5f);
  EXPECT_STREQ(t.tree.GetStringVariable(inner, "name", nullptr), "unit");
  // The getters with a default don't report a missing variable, as the empty log shows; the
  // Require calls below do.
  EXPECT_EQ(t.tree.GetIntegerVariable(inner, "missing", -1), -1);
  EXPECT_TRUE(t.log.messages.empty());

  float f = -1.0f;
  // True says that the variable exists, not that its type fits. Unlike FloatAtom reads, variables
  // are not converted, so the integer 4 arrives as 0 along with a message.
  EXPECT_TRUE(t.tree.FindFloatVariable(inner, "speed", &f));
  EXPECT_EQ(f, 0.0f);  // an integer read as a float gives 0
  EXPECT_TRUE(t.log.Contains("expecting 'speed' to be of type 'floating point' but found 'integer'"));
  int32_t i = 99;
  // Nothing is found, so the output keeps its 99.
  EXPECT_FALSE(t.tree.FindIntegerVariable(inner, "missing", &i));
  EXPECT_EQ(i, 99);

  EXPECT_EQ(t.tree.RequireIntegerVariable(inner, "missing"), 0);
  EXPECT_TRUE(t.log.Contains("expected to find variable 'missing' of type 'integer'"));
  EXPECT_EQ(t.tree.RequireStringVariable(inner, "name2"), nullptr);
  EXPECT_EQ(t.tree.RequireFloatVariable(inner, "scale"), 2.5f);
}

TEST(DataTreeBuilding, SetVariableRefusesBadNamesAndTypeChanges) {
  CPTree tree;
  CPTreeScope* root = tree.Root();
  CPTreeAtom* speed = tree.SetFloatVariable(root, "speed", 1.5f);
  ASSERT_NE(speed, nullptr);
  // A variable keeps the type it was created with; the refused call leaves 1.5 in place.
  EXPECT_EQ(tree.SetIntegerVariable(root, "speed", 3), nullptr);
  EXPECT_EQ(tree.GetFloatVariable(root, "speed", 0.0f), 1.5f);

  CPTreeAtom* count = tree.SetIntegerVariable(root, "count", 1);
  const int32_t members = root->Members().Count();
  // Matched without regard to case. The same atom comes back, so pointers to it stay valid and
  // aliases to it see the new value.
  EXPECT_EQ(tree.SetIntegerVariable(root, "COUNT", 2), count);  // replaced in place
  EXPECT_EQ(root->Members().Count(), members);
  EXPECT_EQ(tree.GetIntegerVariable(root, "count", 0), 2);

  // Names may not be empty or start with a digit or underscore, and reserved words are refused in
  // any case, as with If.
  for (const char* bad : {"9lives", "_x", "while", "If", "enum", "for", ""})
    EXPECT_EQ(tree.SetIntegerVariable(root, bad, 1), nullptr) << bad;

  // The caller keeps an atom that SetVariable refused.
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetString("x");
  // The name exists as a float and the atom holds a text, so it is refused and has to be destroyed
  // here. After a success the caller must not do that.
  EXPECT_EQ(tree.SetVariable(root, "speed", atom), nullptr);
  CPTreeAtom::Destroy(atom);
}

TEST(DataTreeBuilding, AliasesFollowTheVariableAndCyclesAreRefused) {
  CPTree tree;
  CPTreeScope* root = tree.Root();
  CPTreeAtom* a = tree.SetIntegerVariable(root, "a", 1);
  CPTreeAtom* alias = CPTreeAtom::Create();
  alias->SetAlias(a);
  ASSERT_NE(tree.SetVariable(root, "b", alias), nullptr);
  // The alias refers to the atom and not to a copy of its value, so b reads 5 after a has changed
  // in place.
  tree.SetIntegerVariable(root, "a", 5);
  EXPECT_EQ(tree.GetIntegerVariable(root, "b", 0), 5);

  // a = &b would make a loop a -> b -> a.
  CPTreeAtom* back = CPTreeAtom::Create();
  // Points to the member b, itself an alias of a. The refusal has to follow the chain, since
  // comparing with the direct target alone would miss the loop.
  back->SetAlias(root->FindMember(CrcString(0, "b")));
  EXPECT_EQ(tree.SetVariable(root, "a", back), nullptr);
  CPTreeAtom::Destroy(back);
  EXPECT_EQ(tree.GetIntegerVariable(root, "a", 0), 5);

  // A loop built by hand is not followed forever.
  CPTreeAtom* self = CPTreeAtom::Create();
  // SetAlias accepts this without a check, so the getters need their own guard: they give 0 and
  // null instead of running on.
  self->SetAlias(self);
  EXPECT_EQ(self->GetInteger(), 0);
  EXPECT_EQ(self->GetString(), nullptr);
  CPTreeAtom::Destroy(self);
}

TEST(DataTreeAtoms, TextsOfValuesAndTypes) {
  CPTreeAtom atom;
  EXPECT_STREQ(atom.ToString(), "no atomic type");
  atom.SetInteger(-3);
  EXPECT_STREQ(atom.ToString(), "-3");
  atom.SetFloat(0.5f);
  EXPECT_STREQ(atom.ToString(), "0.500000");
  atom.SetString("hi");
  EXPECT_STREQ(atom.ToString(), "\"hi\"");
  EXPECT_EQ(atom.Hash(), CrcString(0, "hi"));
  CPTreeScope* named = CPTreeScope::Create();
  named->Init("Sky", nullptr, 0);
  atom.SetScope(named);
  EXPECT_STREQ(atom.ToString(), "Sky");
  EXPECT_EQ(atom.GetScope(), named);
  CPTreeScope* unnamed = CPTreeScope::Create();
  // Without a name the given hash is used as it is, and the text falls back to a placeholder.
  unnamed->Init(nullptr, nullptr, 1234);
  atom.SetScope(unnamed);
  EXPECT_STREQ(atom.ToString(), "[Unavailable]");
  EXPECT_EQ(unnamed->NameHash(), 1234u);
  // An atom holding a scope cannot be cloned as a value; copying scopes is the task of CloneScope.
  EXPECT_EQ(CPTreeAtom::Clone(&atom), nullptr);
  atom.Clear();
  EXPECT_EQ(atom.AtomicType(), 0u);

  EXPECT_STREQ(CPTreeAtom::GetTypeName(2), "floating point");
  EXPECT_STREQ(CPTreeAtom::GetTypeName(4), "scope");
  EXPECT_EQ(CPTreeAtom::GetTypeName(5), nullptr);
}

TEST(DataTreeBuilding, CloneScopeCopiesValuesAndChildren) {
  LoggedTree t;
  t.Parse("Sky(1, 'blue') { height = 3; Fog(0.5) { Layer(2); } }");
  CPTreeScope* sky = t.tree.FindScope(t.Root(), "Sky", true);
  CPTreeScope* copy = t.tree.CloneScope(sky, t.Root());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Parent(), t.Root());
  EXPECT_STREQ(copy->GetName(), "Sky");
  EXPECT_EQ(t.tree.GetIntegerAtom(copy), 1);
  EXPECT_STREQ(t.tree.GetStringAtom(copy), "blue");
  // The variable comes across as a plain value without its name.
  ASSERT_EQ(copy->Members().Count(), 2);
  EXPECT_EQ(copy->Members().Head()->value->Kind(), static_cast<uint32_t>(kPTreeKindInteger));
  EXPECT_EQ(copy->Members().Head()->value->GetInteger(), 3);
  CPTreeScope* layer = t.tree.FindScope(t.tree.FindScope(copy, "Fog", true), "Layer", true);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(t.tree.GetIntegerAtom(layer), 2);

  // Without a parent the copy belongs to no tree, so the caller has to destroy it.
  CPTreeScope* detached = t.tree.CloneScope(sky, nullptr);
  EXPECT_EQ(detached->Parent(), nullptr);
  CPTreeScope::Destroy(detached);
}

TEST(DataTreeLoad, ResetEmptiesTheTree) {
  LoggedTree t;
  t.Parse("a = 1; Sky();");
  EXPECT_STREQ(t.Root()->GetName(), "GlobalScope");
  t.tree.Reset();
  EXPECT_EQ(t.Root()->Members().Count(), 0);
  EXPECT_STREQ(t.Root()->GetName(), "GlobalScope");
  EXPECT_EQ(t.Root()->NameHash(), CrcString(0, "GlobalScope"));
}

TEST(DataTreeLoad, PackagedFilesLoadAndMissingOnesFail) {
  std::string empty;
  std::string text = "Sun(4);";
  // The first entry has size 0 and no data pointer. It still counts as found, so loading it
  // succeeds and adds nothing.
  PackageEntry entries[] = {{CrcString(0, "empty.sky"), 0, nullptr},
                            {CrcString(0, "level.sky"), static_cast<uint32_t>(text.size()),
                             reinterpret_cast<uint8_t*>(text.data())}};
  PackageDirectory directory{2, entries};
  // The directory points to locals of this test, so it must be unmounted before they go out of
  // scope. An ASSERT in between would skip that.
  MountPackage(&directory);
  CPTree tree;
  EXPECT_TRUE(tree.Load("empty.sky"));
  EXPECT_EQ(tree.Root()->Members().Count(), 0);
  EXPECT_TRUE(tree.Load("level.sky"));
  EXPECT_TRUE(tree.Load("level.sky"));  // each load adds to the tree
  EXPECT_EQ(tree.Root()->Members().Count(), 2);
  EXPECT_FALSE(tree.Load("missing.sky"));
  EXPECT_STREQ(tree.LastError(), "Unable to open file 'missing.sky'");
  // A failed load leaves the two scopes of the earlier loads in the tree.
  EXPECT_EQ(tree.Root()->Members().Count(), 2);
  UnmountPackage(&directory);

  // A long name is cut to the error text's size.
  const std::string longName(600, 'n');
  EXPECT_FALSE(tree.Load(longName.c_str()));
  // The message with its 600-character name is cut to 255 characters, so a long path cannot
  // overrun the error text.
  EXPECT_EQ(std::strlen(tree.LastError()), 255u);
}

}  // namespace
