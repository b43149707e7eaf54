/*
 * Drives a tuning overlay with key presses and checks its visible rows, its current item, the
 * floats it changes and what it draws. The fixture registers groups and values, opens the overlay
 * and runs Update, which builds the list of rows and makes the first one current. Registering an
 * item, or opening a group that has children, marks that list out of date, and the next Update
 * rebuilds it, so the Key helper pairs a press with an Update. The items write through pointers to
 * the fixture's floats, which the tests then read directly. Tests that need an empty or
 * differently filled overlay build their own.
 */
#include "core/debug/tuning_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/console_canvas.h"

namespace {

InputEvent Press(uint8_t key) {
  InputEvent e;
  e.virtualKey = key;
  e.state = kInputStatePressed;
  return e;
}

std::string Text(const CTuningItem* item) {
  char buffer[CTuningItem::kTextBufferSize];
  item->Format(buffer, sizeof buffer);
  return buffer;
}

// Uses names and not formatted lines, so the open or closed sign plays no part in the comparison.
// The '+' at the end of "Tanks+" belongs to the name and stays.
std::vector<std::string> VisibleNames(const CTuningOverlay& overlay) {
  std::vector<std::string> names;
  for (const CTuningItem* item : overlay.VisibleItems()) names.emplace_back(item->Name());
  return names;
}

// A "Tanks" page with three values and a nested closed group, as the vehicle
// code registers it.
class TuningOverlayTest : public ::testing::Test {
 protected:
  // "Tanks+" starts open and Inner closed, so the first Update yields five rows, with
  // MAX_BACKUP_DIST hidden.
  void SetUp() override {
    tanks = overlay.AddGroup(nullptr, "Tanks+");
    overlay.AddFloat(tanks, "MAX_SPEED", &speed, 0.1f);
    overlay.AddFloat(tanks, "MAX_GAS_ACCEL", &accel, 1.0f);
    inner = overlay.AddGroup(tanks, "Inner");
    overlay.AddFloat(inner, "MAX_BACKUP_DIST", &backup, 0.01f);
    other = overlay.AddGroup(nullptr, "Other");
    overlay.SetOpen(true);
    overlay.Update();
  }
  // The Update matters after a key that opens or closes a group: until then the visible list is
  // still the old one.
  void Key(uint8_t key) {
    overlay.OnKey(Press(key));
    overlay.Update();
  }

  CTuningOverlay overlay;
  CTuningGroup* tanks = nullptr;
  CTuningGroup* inner = nullptr;
  CTuningGroup* other = nullptr;
  float speed = 0.0f;
  float accel = 10.0f;
  float backup = 0.1f;
};

TEST_F(TuningOverlayTest, VisibleListFollowsExpandedGroups) {
  EXPECT_EQ(VisibleNames(overlay),
            (std::vector<std::string>{"Tanks+", "MAX_SPEED", "MAX_GAS_ACCEL", "Inner", "Other"}));
  EXPECT_EQ(overlay.CurrentItem(), tanks);
  EXPECT_EQ(Text(tanks), "-Tanks+");
  EXPECT_EQ(Text(inner), "+Inner");
  EXPECT_EQ(inner->GetIndent(), 10);
  EXPECT_EQ(inner->Children()[0]->GetIndent(), 20);
  EXPECT_EQ(tanks->GetIndent(), 0);
  // Adding to an open group shows the item after the next rebuild.
  overlay.AddFloat(tanks, "MAX_PRETTY_DECEL", &speed, 0.1f);
  EXPECT_TRUE(overlay.IsOutOfDate());
  overlay.Update();
  // The new value is appended after Inner inside Tanks, so it takes row 4 and pushes Other to row
  // 5.
  EXPECT_EQ(VisibleNames(overlay)[4], "MAX_PRETTY_DECEL");
}

TEST_F(TuningOverlayTest, UpAndDownWrap) {
  Key(CTuningOverlay::kKeyUp);  // before the first: the last
  EXPECT_EQ(overlay.CurrentItem(), other);
  Key(CTuningOverlay::kKeyDown);  // after the last: the first
  EXPECT_EQ(overlay.CurrentItem(), tanks);
  // The keypad's 2 and 8 act like Down and Up.
  Key(CTuningOverlay::kKeyPad2);
  EXPECT_STREQ(overlay.CurrentItem()->Name(), "MAX_SPEED");
  Key(CTuningOverlay::kKeyPad8);
  EXPECT_EQ(overlay.CurrentItem(), tanks);
}

TEST_F(TuningOverlayTest, StepsFloatValuesWithoutBoundsUnlessRanged) {
  Key(CTuningOverlay::kKeyDown);  // MAX_SPEED
  Key(CTuningOverlay::kKeyLeft);
  EXPECT_FLOAT_EQ(speed, -0.1f);
  EXPECT_EQ(Text(overlay.CurrentItem()), " MAX_SPEED: -0.10");
  EXPECT_FALSE(overlay.IsOutOfDate());  // stepping a float does not rebuild
  // Keypad 6 steps like Right: -0.1 goes to 0.0, and the next press brings it to 0.1.
  Key(CTuningOverlay::kKeyPad6);
  Key(CTuningOverlay::kKeyRight);
  EXPECT_EQ(Text(overlay.CurrentItem()), " MAX_SPEED:  0.10");

  Key(CTuningOverlay::kKeyDown);  // MAX_GAS_ACCEL, step 1
  // The cast holds because this row was registered with AddFloat. A group row must not be cast
  // this way.
  auto* gas = static_cast<CTuningFloat*>(overlay.CurrentItem());
  // A range whose lower end is above its upper end is refused, and the return value tells the
  // caller.
  EXPECT_FALSE(gas->SetRange(5.0f, 1.0f));
  // From 10.0 with step 1 the presses give 11.0 and then 12.0, which is held at 11.5. Going down
  // gives 10.5, 9.5 and 8.5, and the last two of the five presses stay at 8.5.
  ASSERT_TRUE(gas->SetRange(8.5f, 11.5f));
  Key(CTuningOverlay::kKeyRight);
  EXPECT_FLOAT_EQ(accel, 11.0f);
  Key(CTuningOverlay::kKeyRight);
  EXPECT_FLOAT_EQ(accel, 11.5f);  // clamped at the top
  for (int i = 0; i < 5; ++i) Key(CTuningOverlay::kKeyLeft);
  EXPECT_FLOAT_EQ(accel, 8.5f);  // and at the bottom
}

TEST_F(TuningOverlayTest, OpeningAndClosingAGroupRebuildsAroundTheCurrentItem) {
  for (int i = 0; i < 3; ++i) Key(CTuningOverlay::kKeyDown);
  ASSERT_EQ(overlay.CurrentItem(), inner);
  // Inner has a child, so opening it asks for a rebuild, and the Update inside Key adds the row
  // directly below it.
  Key(CTuningOverlay::kKeyRight);
  EXPECT_EQ(VisibleNames(overlay),
            (std::vector<std::string>{"Tanks+", "MAX_SPEED", "MAX_GAS_ACCEL", "Inner", "MAX_BACKUP_DIST", "Other"}));
  EXPECT_EQ(overlay.CurrentItem(), inner);  // re-pointed into the rebuilt list
  Key(CTuningOverlay::kKeyDown);
  EXPECT_STREQ(overlay.CurrentItem()->Name(), "MAX_BACKUP_DIST");

  // MAX_BACKUP_DIST is row 4, so four steps up reach Tanks at row 0 without wrapping.
  for (int i = 0; i < 4; ++i) Key(CTuningOverlay::kKeyUp);
  ASSERT_EQ(overlay.CurrentItem(), tanks);
  Key(CTuningOverlay::kKeyLeft);  // collapse Tanks
  EXPECT_EQ(VisibleNames(overlay), (std::vector<std::string>{"Tanks+", "Other"}));
  EXPECT_EQ(overlay.CurrentItem(), tanks);
  Key(CTuningOverlay::kKeyDown);
  EXPECT_EQ(overlay.CurrentItem(), other);
}

TEST_F(TuningOverlayTest, CurrentChildHiddenByCollapseBecomesNone) {
  Key(CTuningOverlay::kKeyDown);
  CTuningItem* child = overlay.CurrentItem();
  ASSERT_STREQ(child->Name(), "MAX_SPEED");
  // This goes straight to the group and not through OnKey, so the overlay has to be told
  // separately that its list is old.
  tanks->Decrease();  // the group closes while its child is current
  overlay.Reset();    // marks the list out of date
  // Reset also closed the overlay, and a closed overlay ignores the navigation keys used below.
  overlay.SetOpen(true);
  overlay.Update();
  EXPECT_EQ(VisibleNames(overlay), (std::vector<std::string>{"Tanks+", "Other"}));
  // The rebuild looks for the current item among the new rows. MAX_SPEED is no longer one of them,
  // so nothing is current.
  EXPECT_EQ(overlay.CurrentItem(), nullptr);
  Key(CTuningOverlay::kKeyLeft);  // nothing to act on
  EXPECT_FLOAT_EQ(speed, 0.0f);
  // With no current item, Down starts at the first row.
  Key(CTuningOverlay::kKeyDown);
  EXPECT_EQ(overlay.CurrentItem(), tanks);
}

TEST(TuningOverlay, EmptyListHasNoCurrentItem) {
  CTuningOverlay overlay;
  overlay.SetOpen(true);
  overlay.Update();
  for (uint8_t key : {CTuningOverlay::kKeyUp, CTuningOverlay::kKeyDown, CTuningOverlay::kKeyLeft,
                      CTuningOverlay::kKeyRight}) {
    // An open overlay reports the key as handled even when there is no row to act on.
    EXPECT_TRUE(overlay.OnKey(Press(key)));
    EXPECT_EQ(overlay.CurrentItem(), nullptr);
  }
  EXPECT_FALSE(overlay.IsOutOfDate());
}

TEST_F(TuningOverlayTest, ClosedOverlayIgnoresNavigationAndReleases) {
  // A state of zero lacks the pressed value, so the event is not handled and the current item
  // stays.
  InputEvent release = Press(CTuningOverlay::kKeyDown);
  release.state = 0;
  EXPECT_FALSE(overlay.OnKey(release));
  EXPECT_EQ(overlay.CurrentItem(), tanks);

  // Closing from code sets ClosedByKey as well, although no key was involved, and it unlinks the
  // input handler.
  overlay.SetOpen(false);
  EXPECT_TRUE(overlay.ClosedByKey());
  EXPECT_FALSE(overlay.InputHandler().IsLinked());
  EXPECT_FALSE(overlay.OnKey(Press(CTuningOverlay::kKeyDown)));
  EXPECT_EQ(overlay.CurrentItem(), tanks);
}

TEST_F(TuningOverlayTest, ScrollAndSeparatorKeys) {
  Key(CTuningOverlay::kKeyPadPlus);
  Key(CTuningOverlay::kKeyPadPlus);
  Key(CTuningOverlay::kKeyPadMinus);
  // Plus moves the list by -10 and minus by +10, so two plus presses and one minus leave -10.
  EXPECT_EQ(overlay.ScrollOffset(), -10);

  EXPECT_FALSE(overlay.ClosedByKey());
  Key(CTuningOverlay::kKeyPadSeparator);  // closes, which sets the flag
  EXPECT_FALSE(overlay.IsOpen());
  EXPECT_TRUE(overlay.ClosedByKey());
  // Unlike the navigation keys, the separator still has an effect while the overlay is closed.
  Key(CTuningOverlay::kKeyPadSeparator);  // clears the flag, stays closed
  EXPECT_FALSE(overlay.IsOpen());
  EXPECT_FALSE(overlay.ClosedByKey());
}

TEST_F(TuningOverlayTest, ResetClosesWithoutUnlinking) {
  EXPECT_TRUE(overlay.InputHandler().IsLinked());
  // Reset closes the overlay and marks the list old but leaves the handler linked, which is where
  // it differs from SetOpen(false).
  EXPECT_TRUE(overlay.Reset());
  EXPECT_FALSE(overlay.IsOpen());
  EXPECT_TRUE(overlay.ClosedByKey());
  EXPECT_TRUE(overlay.IsOutOfDate());
  EXPECT_TRUE(overlay.InputHandler().IsLinked());

  // Drops the rows and the current item but not the registered groups, so a later Update can build
  // the list again.
  overlay.ForgetVisible();
  EXPECT_TRUE(overlay.VisibleItems().empty());
  EXPECT_EQ(overlay.CurrentItem(), nullptr);
  // The overlay is still closed here, so rebuilding does not depend on its being open.
  overlay.Update();  // the roots survive and are shown again
  EXPECT_EQ(overlay.VisibleItems().size(), 5u);
}

// Keeps the draw calls in order instead of painting. The line height is fixed at 12, so the
// expected positions can be worked out by hand.
class TuningOverlayRecordingCanvas : public CDebugCanvas {
 public:
  struct Call {
    float x, y;
    // An owned copy, so the recorded text does not depend on the caller's buffer after DrawText
    // returns.
    std::string text;
    uint32_t colour, align;
  };
  float TextWidth(const char*) override { return 0.0f; }
  float LineHeight() override { return 12.0f; }
  void DrawText(float x, float y, const char* text, uint32_t colour, uint32_t, uint32_t align) override {
    calls.push_back({x, y, text, colour, align});
  }
  std::vector<Call> calls;
};

TEST_F(TuningOverlayTest, DrawsTitleAndItemsWithTheCurrentHighlighted) {
  Key(CTuningOverlay::kKeyDown);
  Key(CTuningOverlay::kKeyPadPlus);
  TuningOverlayRecordingCanvas canvas;
  overlay.Draw(canvas);
  // One title and the five visible rows.
  ASSERT_EQ(canvas.calls.size(), 6u);
  EXPECT_EQ(canvas.calls[0].text, "Realtime Tuning");
  EXPECT_EQ(canvas.calls[0].align, 2u);
  EXPECT_EQ(canvas.calls[0].y, 60.0f);
  EXPECT_EQ(canvas.calls[1].y, 70.0f);  // scroll -10 + 80
  // One line height below the first row: 70 + 12 = 82.
  EXPECT_EQ(canvas.calls[2].y, 82.0f);
  EXPECT_EQ(canvas.calls[2].text, " MAX_SPEED:  0.00");
  EXPECT_EQ(canvas.calls[2].colour, CTuningOverlay::kColourCurrent);
  EXPECT_EQ(canvas.calls[1].colour, CTuningOverlay::kColourText);

  canvas.calls.clear();
  // Late goes under the closed group Other and would not be visible, but registering it still
  // marks the list out of date.
  overlay.AddGroup(other, "Late");  // out of date: nothing is drawn until the rebuild
  overlay.Draw(canvas);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST(TuningItems, GroupTextAndNameLimit) {
  CTuningOverlay overlay;
  CTuningGroup* group = overlay.AddGroup(nullptr, "Engine", "extra");
  EXPECT_EQ(Text(group), "+Engine: extra");
  EXPECT_FALSE(group->HasChildren());
  group->Increase();
  EXPECT_EQ(Text(group), "-Engine: extra");
  const std::string longName(100, 'n');
  group->SetName(longName.c_str());
  // SetName keeps at most 63 characters and drops the rest.
  EXPECT_EQ(std::string(group->Name()), longName.substr(0, 63));
  // A group without children opens without asking for a rebuild.
  overlay.SetOpen(true);
  overlay.Update();
  EXPECT_TRUE(overlay.OnKey(Press(CTuningOverlay::kKeyRight)));
  EXPECT_FALSE(overlay.IsOutOfDate());
  CTuningFloat* loose = overlay.AddFloat(nullptr, "NoValue", nullptr, 1.0f);
  loose->Increase();  // no variable: nothing to change
  // Without a variable the line ends after the separator.
  EXPECT_EQ(Text(loose), " NoValue: ");
}

}  // namespace
