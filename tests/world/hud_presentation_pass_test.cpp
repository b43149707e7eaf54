// The HUD pass's start delay and quiet flag, and its overlay projections.
#include "world/hud_presentation_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_status.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/serial/bit_buffer.h"
#include "hud/hud_services.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"
#include "render/state_tables.h"
#include "script/script_manager.h"

namespace {

// Adds one for each trace entry equal to the world draw's name, since the comparison yields 0 or
// 1. The trace accumulates until it is cleared, so successive readings in a test are running
// totals, not draws per call.
size_t Draws() {
  size_t n = 0;
  for (const std::string& call : CallTrace()) n += call == "HUDDrawWorldPass";
  return n;
}

// The counter starts at kHUDPassStartDelay, and the call that uses up the last of it still draws
// nothing, so the fifth call is the first to draw. The quiet flag is then raised for a single call
// to show that it suppresses drawing without restarting the delay.
TEST(HUDPresentationPassTest, TheFirstFourCallsDrawNothingAndTheQuietFlagSilencesTheRest) {
  SetHUDPassDelayForTest(kHUDPassStartDelay);
  ClearCallTrace();
  SetCallTraceEnabled(true);
  for (int i = 0; i < 4; ++i) HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 0u);
  HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(HUDPassDelayLeft(), 0);
  CHUDController::Get().state_flags |= kHUDQuietFlag;
  HUDPresentationPass(nullptr);
  CHUDController::Get().state_flags &= ~kHUDQuietFlag;
  // The total stays at the 1 reached before the quiet call. The next call brings it to 2 straight
  // away, with no new wait.
  EXPECT_EQ(Draws(), 1u);
  HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 2u);
  // The trace is shared by the whole process, so it is switched off and emptied here to keep these
  // entries out of later tests.
  SetCallTraceEnabled(false);
  ClearCallTrace();
}

// Compares whole names, so "CCommandCursor::Draw" does not also count the "CCommandCursor::Draw3D"
// entries.
size_t Count(const std::string& name) {
  size_t n = 0;
  for (const std::string& call : CallTrace()) n += call == name;
  return n;
}

// What one call of each pass drew, as the calls it made.
struct PassDraws {
  // The order of these fields matters: RunBothPasses and the table of rows both fill them by
  // position, and a swap would still compile because they share one type.
  size_t messages, cursor, world, info, overlay, cursor_3d, grenade;
};

// Runs each pass once inside a fresh trace and returns the counts, so a result never includes
// draws from an earlier round. Each call also uses up one step of any start delay still running in
// either pass.
PassDraws RunBothPasses() {
  ClearCallTrace();
  SetCallTraceEnabled(true);
  HUDPresentationPass(nullptr);
  GrenadeCursorPass(nullptr);
  SetCallTraceEnabled(false);
  // The counts are copied out after tracing stops but before the trace is cleared; clearing first
  // would make every count zero.
  PassDraws d{Count("CHUDMessageList::Render"), Count("CCommandCursor::Draw"), Count("HUDDrawWorldPass"),
              Count("CCursorInfo::Draw"),        Count("HUDDrawOverlayPass"),   Count("CCommandCursor::Draw3D"),
              Count("CGrenadeCursor::Draw")};
  ClearCallTrace();
  return d;
}

// Each row sets one condition and lists the draws expected from a pair of pass calls. The message
// list renders twice in every row, so none of these conditions silences it. The two half-blended
// rows differ only in the sign of the rate: rising blend hides the HUD, falling blend already
// shows it. Replay removes the grenade cursor alone.
TEST(HUDPresentationPassTest, RowsOfThePassesUnderEachQuietCondition) {
  struct Row {
    const char* what;
    float blend, rate;
    uint32_t hud_flags;
    bool ui_lock, playback;
    PassDraws expected;
  };
  const Row rows[] = {
      {"everything", 0.0f, 0.0f, 0, false, false, {2, 1, 1, 1, 1, 1, 1}},
      {"overlay shown", 1.0f, 0.0f, 0, false, false, {2, 0, 0, 0, 0, 0, 0}},
      {"overlay fading in", 0.5f, 1.0f, 0, false, false, {2, 0, 0, 0, 0, 0, 0}},
      {"overlay fading out", 0.5f, -1.0f, 0, false, false, {2, 1, 1, 1, 1, 1, 1}},
      {"HUD quiet flag", 0.0f, 0.0f, kHUDQuietFlag, false, false, {2, 0, 0, 0, 0, 0, 0}},
      {"interface locked", 0.0f, 0.0f, 0, true, false, {2, 0, 0, 0, 0, 0, 0}},
      {"replay", 0.0f, 0.0f, 0, false, true, {2, 1, 1, 1, 1, 1, 0}},
  };
  // Both delays are zeroed so that a missing draw can only come from the row's condition.
  SetHUDPassDelayForTest(0);
  SetGrenadePassDelayForTest(0);
  CCinematicManager& cinematics = CCinematicManager::Get();
  CGameStatus& status = CGameStatus::Get();
  CBitBuffer playback(16);
  for (const Row& row : rows) {
    cinematics.letterbox_blend = row.blend;
    cinematics.letterbox_rate = row.rate;
    // Assigned rather than combined, so a flag from the row before cannot carry over.
    CHUDController::Get().state_flags = row.hud_flags;
    CScriptManager::Get().interface_locked = row.ui_lock ? 1 : 0;
    // The buffer is a local of this test, so the old pointer is put back right after the passes
    // run and the shared status never keeps an address that outlives the test.
    auto* saved = status.playback_buffer;
    if (row.playback) status.playback_buffer = &playback;
    const PassDraws d = RunBothPasses();
    status.playback_buffer = saved;
    EXPECT_EQ(d.messages, row.expected.messages) << row.what;
    EXPECT_EQ(d.cursor, row.expected.cursor) << row.what;
    EXPECT_EQ(d.world, row.expected.world) << row.what;
    EXPECT_EQ(d.info, row.expected.info) << row.what;
    EXPECT_EQ(d.overlay, row.expected.overlay) << row.what;
    EXPECT_EQ(d.cursor_3d, row.expected.cursor_3d) << row.what;
    EXPECT_EQ(d.grenade, row.expected.grenade) << row.what;
  }
  // These are process-wide singletons; they return to neutral both for the check below and for
  // later tests.
  cinematics.letterbox_blend = cinematics.letterbox_rate = 0.0f;
  CHUDController::Get().state_flags = 0;
  CScriptManager::Get().interface_locked = 0;
  // A training level's action locks leave the HUD up.
  CScriptManager::Get().SetAllUILocks(true);
  EXPECT_EQ(RunBothPasses().world, 1u);
  CScriptManager::Get().SetAllUILocks(false);
}

// With the HUD delay at zero, only the grenade pass's own counter can hold its cursor back. Four
// rounds bring it to 0 without a draw, and the fifth draws, the same count as in the HUD pass.
TEST(HUDPresentationPassTest, TheGrenadePassHasItsOwnStartDelay) {
  SetGrenadePassDelayForTest(kHUDPassStartDelay);
  SetHUDPassDelayForTest(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RunBothPasses().grenade, 0u) << i;
  EXPECT_EQ(GrenadePassDelayLeft(), 0);
  EXPECT_EQ(RunBothPasses().grenade, 1u);
}

// The bracket draws with the overlay's projection, an identity view, white,
// depth writes off and the "always" depth test, then puts every one of them
// back exactly, a lock from before the bracket included.
TEST(HUDPresentationPassTest, TheOverlayBracketRestoresMatricesColourAndStates) {
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous_device = platform::SetGraphicsDevice(&device);
  CRenderer* previous_renderer = SetRenderer(nullptr);
  {
    // The inner scope destroys the renderer while the headless device is still installed; the
    // previous renderer and device are put back only afterwards.
    CConsoleRenderer renderer;
    // Uneven scales and a translation of 5, 6, 7 make this differ clearly from an identity, so
    // both the replacement and the later restoration show up in the checks.
    Matrix44 view{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}};
    Matrix44 projection{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0}};
    renderer.SetViewMatrix(view);
    renderer.SetProjectionMatrix(projection);
    renderer.SetTintColour(0x80402010u);
    // The two states start out differently on purpose: the depth function is already locked at 3,
    // while depth write is only wanted and stays unlocked. The end of the bracket has to bring
    // back the lock as well as the value.
    renderer.LockState(render_state::kDepthFunction, 3);
    renderer.SetWantedState(render_state::kDepthWrite, 1);
    HUDOverlayState block;
    HUDOverlayBegin(&block, nullptr, false);
    EXPECT_EQ(renderer.TintColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(renderer.StateLocked(render_state::kDepthWrite));
    EXPECT_EQ(renderer.StateValue(render_state::kDepthWrite), 0u);
    EXPECT_EQ(renderer.StateValue(render_state::kDepthFunction), 0x207u);
    EXPECT_EQ(renderer.ProjectionMatrix44().m[5], HUDOverlayProjection(false).m[5]);  // no camera: narrow
    // The translation on x was 5 before the bracket, so 0 shows that the view was replaced.
    EXPECT_EQ(renderer.ViewMatrix44().m[12], 0.0f);
    HUDOverlayEnd(&block);
    EXPECT_EQ(renderer.TintColour(), 0x80402010u);
    // Exact equality is intended: the matrices must come back bit for bit as saved, not recomputed
    // with rounding.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(renderer.ViewMatrix44().m[i], view.m[i]) << i;
      EXPECT_EQ(renderer.ProjectionMatrix44().m[i], projection.m[i]) << i;
    }
    EXPECT_EQ(renderer.WantedState(render_state::kDepthWrite), 1u);
    EXPECT_TRUE(renderer.StateLocked(render_state::kDepthFunction));
    // The bracket overrode a lock that was already there, so the value must fall from 0x207 back
    // to 3 with the lock still held.
    EXPECT_EQ(renderer.StateValue(render_state::kDepthFunction), 3u);
    EXPECT_FALSE(renderer.StateLocked(render_state::kDepthWrite));
  }
  SetRenderer(previous_renderer);
  platform::SetGraphicsDevice(previous_device);
}

TEST(HUDPresentationPassTest, OverlayProjectionRows) {
  // Both references are held and read after both calls, so the wide and narrow matrices need
  // separate storage; one shared buffer would make the wide checks read narrow values.
  const Matrix44& wide = HUDOverlayProjection(true);
  const Matrix44& narrow = HUDOverlayProjection(false);
  EXPECT_EQ(wide.m[5], 1.1758636f);
  EXPECT_EQ(wide.m[8], 0.66142327f);
  EXPECT_EQ(narrow.m[5], 1.1917536f);
  EXPECT_EQ(narrow.m[8], 0.8938152f);
  // Rows 0 and 3 are the base rows in both.
  EXPECT_EQ(wide.m[2], 1.0000833f);
  EXPECT_EQ(narrow.m[14], -0.10000833f);
}

}  // namespace
