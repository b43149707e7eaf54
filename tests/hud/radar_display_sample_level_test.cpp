// What the radar draws on the sample level "outpost": a team beyond the disc
// as one turned rim arrow with no label or pick rectangle, the hover box of
// a team icon (x - 8 to x + 24, y - 8 to y + 8), grey unit icons without
// rectangles in spawn mode, a contact where its latest sighting was, and the
// spawn-mode prompt by tickets, candidates and the blocked state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/fire_team_services.h"
#include "hud/hostile_soldier.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Colours without their alpha byte, which the fade writes (fully shown here).
constexpr uint32_t kGrey = 0x494949u;  // the average of dark and dim
constexpr uint32_t kContact = 0xC01A00u;
constexpr uint32_t kWhite = 0xFFFFFFu;

// The top byte is alpha and is masked off, so 0xFFC01A00 compares equal to kContact's 0xC01A00 at
// whatever alpha the fade has written.
uint32_t Rgb(const CHUDWidget& widget) { return widget.element.colour & 0x00FFFFFFu; }
uint32_t Alpha(const CHUDWidget& widget) { return widget.element.colour >> 24; }

// Each test calls Start, points the radar singleton with View, calls one draw or prompt method
// directly and then reads the radar's pool, hotspots or text.
class RadarDisplaySampleLevelTest : public SampleLevelLogTest {
 protected:
  void Start() {
    StartUp();
    EnterGame("outpost");
    // The level runs six frames before the lookups, since the asserts below need the controlled
    // unit, both teams and their leaders to be there.
    for (int i = 0; i < 6; ++i) Frame(33);
    ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
    alpha_ = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    bravo_ = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
    ASSERT_NE(alpha_, nullptr);
    ASSERT_NE(bravo_, nullptr);
    ASSERT_NE(alpha_->GetLeaderSoldier(), nullptr);
    ASSERT_NE(bravo_->GetLeaderSoldier(), nullptr);
  }
  void TearDown() override {
    // The hover test moves the shared pointer, so it goes back to the corner here; Get may return
    // null when no latches exist.
    if (CButtonLatches* latches = CButtonLatches::Get()) latches->SetPosition(0, 0);
    SampleLevelLogTest::TearDown();
  }
  // The view on the point at the radius, in the mode, with the pool and the
  // rectangle table empty and nothing selected.
  static CRadar& View(const Vector3& centre, float radius, int32_t mode) {
    CRadar& radar = CRadar::Get();
    radar.mode = mode;
    radar.fade = 1.0f;
    radar.centre = centre;
    radar.world_radius = radius;
    // RefreshView derives the scale from the radius, so it comes after the centre and radius are
    // set and before WorldToScreen or a draw uses them.
    radar.RefreshView();
    // Draws append to the pool and the hotspot table. Starting both at zero makes the counts after
    // a draw the output of that draw alone.
    radar.widgets_used = 0;
    radar.hotspot_count = 0;
    radar.selected_team = 0;
    radar.selected_vehicle = nullptr;
    return radar;
  }
  // The widget drawn at the screen point, null when none is.
  static const CHUDWidget* WidgetAt(float x, float y) {
    const CRadar& radar = CRadar::Get();
    // Exact float comparison works because callers pass a point from the same WorldToScreen the
    // draw goes through. Entries past widgets_used are leftovers of earlier draws and are not
    // searched.
    for (int32_t i = 0; i < radar.widgets_used; ++i)
      if (radar.widgets[i].element.x == x && radar.widgets[i].element.y == y) return &radar.widgets[i];
    return nullptr;
  }
  Vector3 AlphaAt() const { return alpha_->GetLeaderSoldier()->GetPosition(); }
  Vector3 BravoAt() const { return bravo_->GetLeaderSoldier()->GetPosition(); }

  // Borrowed from the AI manager by Start and null until then; the fixture does not free them.
  CAITeam* alpha_ = nullptr;
  CAITeam* bravo_ = nullptr;
};

TEST_F(RadarDisplaySampleLevelTest, AFarTeamIsOneTurnedRimArrowWithoutLabelOrPickRectangle) {
  Start();
  const Vector3 a = AlphaAt(), b = BravoAt();
  // Both teams within the disc: an icon and a label each, and a rectangle.
  CRadar& radar = View(a, 1000.0f, CRadar::kUnitMode);
  radar.DrawUnits(0.0f);
  ASSERT_EQ(radar.hotspot_count, 2);
  EXPECT_EQ(radar.widgets_used, 4);
  // Bravo's leader beyond a disc of half the distance.
  const float dx = b.x - a.x, dz = b.z - a.z;
  // Distance on the ground plane: height is left out, as the radar's range test ignores it too.
  const float distance = std::sqrt(dx * dx + dz * dz);
  // The distance divides dx and dz below, so leaders on the same spot would make the rim point
  // meaningless.
  ASSERT_GT(distance, 1.0f);
  // Alpha stays at the centre and Bravo lies at twice the radius. The reference taken above is to
  // the same singleton, so it sees the new view.
  View(a, distance * 0.5f, CRadar::kUnitMode);
  radar.DrawUnits(0.0f);
  EXPECT_EQ(radar.widgets_used, 3) << "Alpha's icon and label, Bravo's arrow";
  ASSERT_EQ(radar.hotspot_count, 1);
  EXPECT_EQ(radar.hotspots[0].team, CActorHandle::FromActor(alpha_));
  // Read back instead of reusing half the distance, because RefreshView may raise a radius that is
  // too small.
  const float r = radar.world_radius;
  // The rim point is Alpha's position plus the offset to Bravo cut to length r. With dx 30, dz 40
  // and r 25 the distance is 50 and the offset becomes (15, 20).
  const Vector3 rim = radar.WorldToScreen(Vector3{a.x + r * dx / distance, a.y, a.z + r * dz / distance});
  const CHUDWidget* arrow = WidgetAt(rim.x, rim.y);
  ASSERT_NE(arrow, nullptr);
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  // Angle from the screen's middle to the arrow, with the size halved as integers (481 gives 240).
  // Screen y grows downwards, so an arrow 100 right of and 100 below the middle is turned by about
  // +0.785.
  const float turned = std::atan2(rim.y - static_cast<float>(static_cast<int32_t>(height) / 2),
                                  rim.x - static_cast<float>(static_cast<int32_t>(width) / 2));
  EXPECT_EQ(arrow->element.rotation, turned);
  // Rules out a match between an expected angle of zero and a rotation that was never written.
  EXPECT_NE(arrow->element.rotation, 0.0f);
  // No label beside the arrow.
  EXPECT_EQ(WidgetAt(rim.x + CRadar::kIconSize, rim.y), nullptr);
}

TEST_F(RadarDisplaySampleLevelTest, ThePointerHighlightsATeamIconFromEightLeftToTwentyFourRight) {
  Start();
  CButtonLatches* latches = CButtonLatches::Create();
  ASSERT_NE(latches, nullptr);
  const Vector3 a = AlphaAt();
  const Vector3 at = View(a, 1000.0f, CRadar::kUnitMode).WorldToScreen(a);
  // The pointer takes whole pixels. A fraction here would be cut off by the cast below and shift
  // the tested edges by up to a pixel.
  ASSERT_EQ(at.x, std::floor(at.x));
  ASSERT_EQ(at.y, std::floor(at.y));
  // Offsets from the icon's point. Each edge is tried on its last pixel inside and the first
  // outside, so the bounds are inclusive: 24 hovers, 25 does not.
  const struct {
    float dx, dy;
    bool hover;
  } cases[] = {{0, 0, true},   {24, 0, true},  {25, 0, false}, {-8, 0, true},  {-9, 0, false},
               {0, 8, true},   {0, -8, true},  {0, 9, false},  {24, -8, true}, {0, -9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    // The pointer is set before the draw, because DrawUnits picks the icon's style from it.
    latches->SetPosition(static_cast<uint32_t>(at.x + c.dx), static_cast<uint32_t>(at.y + c.dy));
    CRadar& radar = View(a, 1000.0f, CRadar::kUnitMode);
    radar.DrawUnits(0.0f);
    const CHUDWidget* icon = WidgetAt(at.x, at.y);
    ASSERT_NE(icon, nullptr);
    // Comparing the two truths also fails a white icon that is not hovered.
    EXPECT_EQ(Rgb(*icon) == kWhite, c.hover);
    EXPECT_EQ(Alpha(*icon), 0xFFu);
    EXPECT_EQ(icon->element.Layer(), c.hover ? 14u : 12u);
    // The label beside it takes the same style.
    const CHUDWidget* label = WidgetAt(at.x + CRadar::kIconSize, at.y);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->element.colour, icon->element.colour);
  }
  // The rectangle the pointer picks from is the same box.
  const CRadar& radar = CRadar::Get();
  // Without this flag a table lacking Alpha's rectangle would skip the checks and pass. The table
  // comes from the last case, where the pointer is off the icon, so the rectangle does not depend
  // on hovering.
  bool found = false;
  for (int32_t i = 0; i < radar.hotspot_count; ++i) {
    const RadarHotspot& h = radar.hotspots[i];
    if (h.team != CActorHandle::FromActor(alpha_)) continue;
    found = true;
    EXPECT_EQ(h.kind, RadarHotspot::kTeam);
    EXPECT_EQ(h.left, at.x - 8.0f);
    EXPECT_EQ(h.right, at.x + 24.0f);
    EXPECT_EQ(h.top, at.y - 8.0f);
    EXPECT_EQ(h.bottom, at.y + 8.0f);
  }
  EXPECT_TRUE(found);
}

TEST_F(RadarDisplaySampleLevelTest, InSpawnModeTheUnitIconsAreGreyAndCannotBePicked) {
  Start();
  CRadar& radar = View(AlphaAt(), 1000.0f, CRadar::kSpawnMode);
  radar.DrawUnits(0.0f);
  // Both teams' icons and labels, so the loop checks the labels' grey as well; the same radius in
  // unit mode gives two rectangles.
  ASSERT_EQ(radar.widgets_used, 4);
  EXPECT_EQ(radar.hotspot_count, 0);
  for (int32_t i = 0; i < radar.widgets_used; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rgb(radar.widgets[i]), kGrey);
    EXPECT_EQ(Alpha(radar.widgets[i]), 0xFFu);
    EXPECT_EQ(radar.widgets[i].element.Layer(), 11u);
  }
}

TEST_F(RadarDisplaySampleLevelTest, AContactIsDrawnWhereItsLatestSightingWas) {
  Start();
  CCore* enemy = FirstSoldierHostileToTheControlledUnit();
  ASSERT_NE(enemy, nullptr);
  const Vector3 slot2{4.0f, 0.0f, -3.0f}, slot6{-6.0f, 0.0f, 2.0f};
  // The smaller time since seen wins and a tie goes to the lower slot. A latest sighting 30 old is
  // no longer drawn, while 29.9 still is.
  const struct {
    float time2, time6;
    int drawn_at;  // 2, 6, or 0 for nothing drawn
  } cases[] = {{10.0f, 2.0f, 6}, {2.0f, 10.0f, 2}, {5.0f, 5.0f, 2}, {30.0f, 31.0f, 0}, {29.9f, 30.0f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.time2) + " " + std::to_string(c.time6));
    // Running the level may have left records of its own, which would upset the exact widget
    // counts below.
    CContactTracker::Get().Clear();
    CContactRecord* record = CContactTracker::Get().AddRecord(enemy);
    ASSERT_NE(record, nullptr);
    // Leaves slots 2 and 6 as the sole sightings to choose between.
    for (ContactObservation& observation : record->observations) observation.time_since_seen = CContactRecord::kNeverSeen;
    record->observations[2] = ContactObservation{slot2, 0, c.time2, 0};
    record->observations[6] = ContactObservation{slot6, 0, c.time6, 0};
    CRadar& radar = View(AlphaAt(), 1000.0f, CRadar::kUnitMode);
    radar.DrawContacts();
    if (c.drawn_at == 0) {
      EXPECT_EQ(radar.widgets_used, 0);
      continue;
    }
    ASSERT_EQ(radar.widgets_used, 1);
    const Vector3 expected = radar.WorldToScreen(c.drawn_at == 6 ? slot6 : slot2);
    EXPECT_EQ(radar.widgets[0].element.x, expected.x);
    EXPECT_EQ(radar.widgets[0].element.y, expected.y);
    EXPECT_EQ(Rgb(radar.widgets[0]), kContact);
    EXPECT_EQ(radar.widgets[0].element.Layer(), 11u);
    EXPECT_EQ(radar.hotspot_count, 0) << "contacts cannot be picked";
  }
  CContactTracker::Get().Clear();
}

TEST_F(RadarDisplaySampleLevelTest, TheSpawnPromptFollowsTicketsCandidatesAndTheBlockedState) {
  Start();
  CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  ASSERT_NE(local, nullptr);
  ASSERT_FALSE(local->slots.empty());
  ASSERT_FALSE(CSpawnManager::Get().spawn_nodes.empty());
  CSpawnNode* node = CSpawnManager::Get().spawn_nodes.front();
  CCore* character = CHUDController::Get().ControlledUnit();
  CRadar& radar = CRadar::Get();
  ASSERT_GE(radar.spawn_capacity, 1);
  const std::u16string notickets = GetLocalizedTextByName("Radar.Spawn.notickets");
  const std::u16string noroom = GetLocalizedTextByName("Radar.Spawn.noroom");
  const std::u16string blocked = GetLocalizedTextByName("Radar.Spawn.blocked");
  // The prompt check compares as many characters as the expected text has, so an empty text would
  // match anything; the literals rule that out here.
  ASSERT_EQ(notickets, u"No reinforcements left");
  ASSERT_EQ(noroom, u"No room to enter here");
  const struct {
    int32_t tickets;
    int32_t candidates;
    uint8_t blocked;
    std::u16string prompt;
  } cases[] = {
      {0, 1, 0, notickets}, {0, 0, 1, notickets},          // no tickets comes first
      {-1, 0, 0, noroom},   {5, 0, 1, noroom},             // unlimited is never "no reinforcements"
      {-1, 1, 1, blocked},  {3, 1, 1, blocked},
      {-1, 1, 0, u"Enter as "},                            // the character's display name follows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tickets) + " " + std::to_string(c.candidates) + " " + std::to_string(c.blocked));
    // With the other slots at zero, the front slot alone decides whether tickets are left.
    for (CFactionSlot* slot : local->slots) slot->SetTickets(0);
    local->slots.front()->SetTickets(c.tickets);
    radar.spawn_count = 1;
    radar.spawn_points[0] = RadarSpawnPoint{node->Position(), node, -1};
    radar.selected_spawn_point = 0;
    radar.candidates[0] = RadarSpawnCandidate{character, nullptr};
    radar.candidate_count = c.candidates;
    radar.selected_candidate = c.candidates > 0 ? 0 : -1;
    radar.spawn_blocked = c.blocked;
    // The 0.1 step below leaves 1.9 of the block, so a blocked case is still blocked when its
    // prompt is chosen.
    radar.blocked_time = 2.0f;
    // Emptied so that the previous case's prompt cannot satisfy this one.
    radar.call_in[0] = 0;
    ASSERT_TRUE(radar.UpdateSpawnPrompt(0.1f));
    const std::u16string shown = radar.call_in;
    EXPECT_EQ(shown.substr(0, c.prompt.size()), c.prompt);
    if (c.prompt == u"Enter as ") {
      EXPECT_NE(shown, notickets);
    }
  }
}

}  // namespace
