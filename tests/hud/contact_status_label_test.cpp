// The contact status labels: the icon state of a seen enemy, the hysteresis
// that keeps the icon from flickering, the last-seen fade, and the update of
// a label over a tracked enemy (the skull's three seconds, the opacity by
// who saw him, the cases that draw nothing).
#include "hud/contact_status_label.h"

#include <gtest/gtest.h>

#include <string>

#include "hud/contact_tracker.h"
#include "hud/hud_controller.h"
#include "hud/hud_units_test_support.h"
#include "net/net_session.h"
#include "rules/side_relations.h"
#include "shell/shell_services.h"

namespace {

TEST(ContactStatusLabelTest, ASeenEnemysStateIsSuppressedOrHisEngagementLevel) {
  struct Case {
    int32_t combat_state;
    bool pending, engaged;
    int32_t level, state;
  };
  const Case cases[] = {
      {2, false, false, 0, 2}, {0, true, true, 3, 2},  // suppressed, or a suppression pending
      {1, false, true, 0, 3},  {1, false, true, 1, 3}, {1, false, true, 2, 4},
      {1, false, true, 4, 6},  {1, false, true, 9, 6}, {0, false, false, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CContactStatusLabel::SeenState(c.combat_state, c.pending, c.engaged, c.level), c.state)
        << c.combat_state << " " << c.pending << " " << c.engaged << " " << c.level;
}

TEST(ContactStatusLabelTest, TheIconChangesOnlyOnceTheNewStatesCounterCatchesUp) {
  // From a fresh block two states alternating every frame flip every frame
  // (a tie goes to the newcomer).
  CContactStatusLabel fresh;
  const int32_t flips[] = {2, 3, 2, 3};
  for (int32_t state : flips) {
    fresh.StepHysteresis(state);
    EXPECT_EQ(fresh.displayed_state, state);
  }
  // Engaged long enough to fill its counter: a one-frame suppression is not
  // shown, and the engaged icon stays while the two alternate.
  CContactStatusLabel held;
  for (int i = 0; i < 30; ++i) held.StepHysteresis(3);
  EXPECT_EQ(held.counters[3], CContactStatusLabel::kCounterMax);
  held.StepHysteresis(2);
  EXPECT_EQ(held.displayed_state, 3);
  EXPECT_EQ(held.counters[3], 19);
  EXPECT_EQ(held.counters[2], 2);
  for (int i = 0; i < 10; ++i) {
    held.StepHysteresis(i % 2 == 0 ? 3 : 2);
    EXPECT_EQ(held.displayed_state, 3) << i;
  }
  // State 0 is never raised: it returns only once the shown state's counter
  // has run out.
  CContactStatusLabel calm;
  calm.StepHysteresis(2);
  calm.StepHysteresis(0);
  EXPECT_EQ(calm.displayed_state, 2) << "counter 1 against 0";
  calm.StepHysteresis(0);
  EXPECT_EQ(calm.displayed_state, 0);
}

TEST(ContactStatusLabelTest, TheLastSeenFadeRunsFromOneToNothingOverTheFadeTime) {
  EXPECT_FLOAT_EQ(CContactStatusLabel::LastSeenFade(0.0f, 15.0f), 1.0f);
  EXPECT_FLOAT_EQ(CContactStatusLabel::LastSeenFade(7.5f, 15.0f), 0.5f);
  EXPECT_FLOAT_EQ(CContactStatusLabel::LastSeenFade(15.0f, 15.0f), 0.0f);
  EXPECT_FLOAT_EQ(CContactStatusLabel::LastSeenFade(40.0f, 15.0f), 0.0f);
  EXPECT_FLOAT_EQ(CContactStatusLabel::LastSeenFade(1.0f, 0.0f), 0.0f) << "no fade time: gone at once";
}

class ContactStatusLabelUnitsTest : public HUDUnitsTest {
 protected:
  void SetUp() override {
    HUDUnitsTest::SetUp();
    own_ = OwnUnit(0x11, Vector3{0.0f, 0.0f, 0.0f}, kAlpha);
    enemy_ = Unit(0xE1, Vector3{10.0f, 0.0f, 0.0f});
    enemy_->GetAIActor()->side = 1;
    enemy_->GetAIActor()->threat_list.hostile_mask = 1u << own_->GetAIActor()->side;
    CHUDController::Get().SetControlledUnit(own_, 0, false, false, true);
    record_ = CContactTracker::Get().AddRecord(enemy_);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    CHUDController::Get().spectator_state = CHUDController::kPlaying;
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
    HUDUnitsTest::TearDown();
  }
  static bool Shown(const CHUDWidget& widget) { return (widget.element.flags & hud_element_flag::kShown) != 0; }
  CCore* own_ = nullptr;
  CCore* enemy_ = nullptr;
  CContactRecord* record_ = nullptr;
};

TEST_F(ContactStatusLabelUnitsTest, ADownEnemysSkullStaysForOneSecondAndFadesOverTwo) {
  CContactStatusLabel& label = record_->label;
  EXPECT_EQ(label.record, record_) << "the tracker initialises the block as it fills the record";
  record_->going_down = 1;
  record_->observations[5].time_since_seen = 0.0f;  // Bravo's slot, not the controlled team's
  constexpr float kStep = 0.25f;
  struct Expect {
    int frame;
    uint8_t alpha;
  };
  // After 1 s the timer is at 2.0 (alpha 1.0); then it fades to 0 at 3 s.
  const Expect expects[] = {{4, 255}, {6, 191}, {8, 127}, {10, 63}, {12, 0}};
  int frame = 0;
  for (const Expect& e : expects) {
    while (frame < e.frame) {
      UpdateContactStatusLabel(label, kStep);
      ++frame;
    }
    EXPECT_EQ(label.displayed_state, CContactStatusLabel::kDown);
    EXPECT_TRUE(Shown(label.icon));
    EXPECT_EQ(label.icon.element.Alpha(), e.alpha) << "frame " << e.frame;
    EXPECT_EQ(label.arrow.element.Alpha(), e.alpha) << "frame " << e.frame;
  }
  // The arrow is red.
  EXPECT_EQ(label.arrow.element.colour & 0x00FFFFFFu, 0x00A02020u);
}

TEST_F(ContactStatusLabelUnitsTest, TheOpacityFollowsWhoSawTheEnemyAndSomeCasesDrawNothing) {
  CContactStatusLabel& label = record_->label;
  // Seen now by another team: 0.35; by the controlled soldier's own fire
  // team: fully opaque.
  record_->observations[5].time_since_seen = 0.0f;
  record_->observations[5].held = 1;
  // The tracker's step for the first record of its list runs this label
  // (once); an index past the list runs none.
  CContactTracker& tracker = CContactTracker::Get();
  const uint32_t updates = tracker.label_updates;
  tracker.UpdateContactStatusLabel(1, 0.1f);
  EXPECT_EQ(tracker.label_updates, updates);
  tracker.UpdateContactStatusLabel(0, 0.1f);
  EXPECT_EQ(tracker.label_updates, updates + 1);
  EXPECT_TRUE(Shown(label.arrow));
  EXPECT_EQ(label.arrow.element.Alpha(), 89);
  record_->observations[2].time_since_seen = 0.0f;  // Alpha's slot
  record_->observations[2].held = 1;
  UpdateContactStatusLabel(label, 0.1f);
  EXPECT_EQ(label.arrow.element.Alpha(), 255);
  // Not seen for longer than the fade time: the last-seen label is
  // invisible.
  for (ContactObservation& o : record_->observations) {
    o.held = 0;
    o.time_since_seen = HUDDisplayConstants::ContactFadeSeconds + 1.0f;
  }
  for (int i = 0; i < 20; ++i) UpdateContactStatusLabel(label, 0.1f);
  EXPECT_EQ(label.displayed_state, CContactStatusLabel::kLastSeen);
  EXPECT_EQ(label.icon.element.Alpha(), 0);
  EXPECT_EQ(label.arrow.element.Alpha(), 0);
  // At the hard difficulty, while spectating, with nothing controlled, or
  // with the HUD hidden, nothing is drawn.
  struct Case {
    const char* what;
    void (*set)();
    void (*undo)();
  };
  const Case cases[] = {
      {"hard", [] { CSideRelations::Get().difficulty = CSideRelations::kHard; },
       [] { CSideRelations::Get().difficulty = CSideRelations::kEasy; }},
      {"spectating", [] { CHUDController::Get().spectator_state = CHUDController::kTemporarySpectator; },
       [] { CHUDController::Get().spectator_state = CHUDController::kPlaying; }},
      {"hidden", [] { CHUDController::Get().flag_word |= CHUDController::kHUDHidden; },
       [] { CHUDController::Get().flag_word &= ~CHUDController::kHUDHidden; }},
  };
  for (const Case& c : cases) {
    UpdateContactStatusLabel(label, 0.1f);
    ASSERT_TRUE(Shown(label.arrow)) << c.what;
    c.set();
    UpdateContactStatusLabel(label, 0.1f);
    EXPECT_FALSE(Shown(label.arrow)) << c.what;
    EXPECT_FALSE(Shown(label.icon)) << c.what;
    c.undo();
  }
  // A record cleared: the block lets go of it and its state.
  CContactTracker::Get().RemoveRecord(record_);
  EXPECT_EQ(label.record, nullptr);
  EXPECT_EQ(label.displayed_state, -1);
  EXPECT_FLOAT_EQ(label.down_timer, CContactStatusLabel::kDownSeconds);
  UpdateContactStatusLabel(label, 0.1f);
  EXPECT_FALSE(Shown(label.arrow));
}

// A seen enemy led by an active player: in a network game a vehicle shows
// only that player's name (15 characters, in his faction's colour) while a
// leading soldier keeps his arrow beside the name; outside a network game,
// or for an inactive player, no name shows.
TEST_F(ContactStatusLabelUnitsTest, ANetworkVehicleShowsOnlyItsPlayersName) {
  CContactStatusLabel& label = record_->label;
  CPlayerRecord* driver = new CPlayerRecord(CPlayerRecord::Blank{});
  driver->player_id = 7;
  driver->faction = kAllies;
  driver->active = 1;
  const char16_t long_name[] = u"DriverWithALongName";
  for (size_t i = 0; i < sizeof long_name / sizeof long_name[0] && i < CPlayerRecord::kNameChars - 1; ++i)
    driver->name[i] = long_name[i];
  CPlayerManager::Get().records.push_back(driver);
  enemy_->player_id = 7;
  record_->observations[5].time_since_seen = 0.0f;
  record_->observations[5].held = 1;
  struct Case {
    const char* what;
    uint32_t mode;
    uint32_t control_kind;
    uint8_t player_active;
    bool name;
    bool arrow;
  };
  const Case cases[] = {
      {"vehicle in a network game", CNetSession::kModeInSession, kCoreControlVehicle, 1, true, false},
      {"vehicle while hosting", CNetSession::kModeHosting, kCoreControlVehicle, 1, true, false},
      {"vehicle of an inactive player", CNetSession::kModeInSession, kCoreControlVehicle, 0, false, false},
      {"vehicle outside a network game", 0, kCoreControlVehicle, 1, false, false},
      {"soldier on his own, his own leader", CNetSession::kModeInSession, enemy_->control_kind, 1, true, true},
      {"soldier outside a network game", 0, enemy_->control_kind, 1, false, true},
  };
  const uint32_t saved_mode = CNetSession::Get().mode;
  const uint32_t saved_kind = enemy_->control_kind;
  for (const Case& c : cases) {
    CNetSession::Get().mode = c.mode;
    enemy_->control_kind = c.control_kind;
    driver->active = c.player_active;
    label.name.element.flags &= ~hud_element_flag::kShown;
    label.name_text[0] = 0;
    UpdateContactStatusLabel(label, 0.1f);
    EXPECT_EQ(Shown(label.name), c.name) << c.what;
    EXPECT_EQ(Shown(label.arrow), c.arrow) << c.what;
    if (!c.arrow) {
      EXPECT_FALSE(Shown(label.icon)) << c.what;
    }
    for (const CHUDWidget& line : label.text_lines) EXPECT_FALSE(Shown(line)) << c.what;
    if (c.name) {
      EXPECT_EQ(std::u16string(label.name_text), u"DriverWithALong") << c.what;
      EXPECT_EQ(label.name.element.colour, 0xFF00FF00u) << c.what;
    }
  }
  CNetSession::Get().mode = saved_mode;
  enemy_->control_kind = saved_kind;
}

}  // namespace
