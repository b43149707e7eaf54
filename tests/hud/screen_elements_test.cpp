/*
 * Checks ownership in the screen elements: reference counts of a primitive shared by a panel and
 * its children, and how list entries hold their label text.
 */
#include "hud/screen_elements.h"

#include <gtest/gtest.h>

#include "render/render_primitive.h"

namespace {

TEST(ScreenElementsTest, DeletingTheReplayPanelDeletesItsChildrenAndReleasesEveryPrimitiveOnce) {
  auto* panel = new CReplayControlsPanel;
  CRenderPrimitive* shared = new CRenderPrimitive;  // the test's own reference
  panel->SetPrimitive(shared);
  for (CScreenElement* child : panel->children) {
    ASSERT_NE(child, nullptr);
    child->SetPrimitive(shared);
  }
  // The test's own reference, the panel's and one for each of four children.
  EXPECT_EQ(shared->RefCount(), 5);
  delete panel;
  EXPECT_EQ(shared->RefCount(), 1);
  shared->Release();
}

TEST(ScreenElementsTest, ListEntriesOwnTheirLabels) {
  const int object = 7;
  {
    CNamedListEntry named(&object, u"Sergeant Kowalski of the second squad, Alpha");
    // A longer name is cut, leaving one byte for the terminator.
    EXPECT_EQ(std::string(named.Label()).size(), CNamedListEntry::kNameBytes - 1);
    EXPECT_EQ(named.Object(), &object);
  }
  CScreenTextEntry text("Factions");
  EXPECT_STREQ(text.Label(), "Factions");
  static const char kShared[] = "unit";
  CStateListEntry state(&object, kShared);
  // Compares addresses: this entry keeps the caller's pointer, so the text must outlive it.
  EXPECT_EQ(state.Label(), kShared);
  CListEntry* base = new CScreenTextEntry("All Cores");
  delete base;  // through the base
}

}  // namespace
