// The game program on the sample level "outpost", started from a start
// command without a pad script: the level plays (the keyboard, which no key
// reaches without a window, is the pad in port 0), and a frag grenade
// thrown from the console next to a soldier in the open explodes, hits him
// through the explosion's soldier blast and spares those behind the wall.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/text/crc_string.h"

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

long NumberAfterText(const std::string& log, const std::string& key) {
  const size_t at = log.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(log.c_str() + at + key.size(), nullptr, 10);
}

// The console's lines from `from` on: the line there and each line after it
// that the console printed, up to the first that it did not.
std::string ConsoleLinesFrom(const std::string& log, size_t from) {
  size_t end = log.find('\n', from);
  while (end != std::string::npos && log.compare(end + 1, 15, "[info] console:") == 0) end = log.find('\n', end + 1);
  return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(ExplosionProgramRun, AGrenadeOnTheOutpostHitsTheSoldierBesideIt) {
  ProgramRunSetup setup;
  setup.frames = 260;
  setup.launch_command = "outpost";
  // Lobbed from 1.5 m east of the soldier at (10, 0, 8) to land beside him.
  setup.consoles = {"100:Weapon.Throw frag 12 1.5 8 10.5 0 8.5"};
  const ProgramRun run = RunGame("explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"(kind 1) thrown", "explosion of kind 0 at", "(frag grenade) detonates at",
                               "lethal hit on AI soldier", "explosion hits soldier 02FF437A at",
                               "soldiers in radius 9.0, 1 hit"});
  // Within a quarter of the radius the hit is certain (flags 9).
  const size_t hit = run.log.find("explosion hits soldier 02FF437A at");
  ASSERT_NE(hit, std::string::npos);
  EXPECT_NE(run.log.find("(flags 9)", hit), std::string::npos) << run.log.substr(hit, 200);
  // The soldiers beyond the farmhouse's yard wall are in the radius but
  // behind cover.
  EXPECT_NE(run.log.find("explosion: soldier FC513401 at"), std::string::npos) << run.log;
  // The soldier goes down: his health state takes the wound.
  EXPECT_NE(run.log.find("soldier 02FF437A health 0 -> 4 (cause 2)"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CEffectsManager::SpawnExplosion"), std::string::npos) << run.log;
}

// The same throw, followed through every part of its explosion: the spawn
// records it for the mission's explosion triggers (radius squared 81) and
// lights it; its first update plays the fire and smoke, the scorch on the
// ground below it, the blast wind, the cue, the damage to the watch post,
// the soldier blast through the AI and the impact damage, and the shake;
// the next update blows the dead soldier apart; the push then throws what
// lies loose around it until the explosion ends half a second on, on its
// 19th update. The scorch and the light are still there after it, and once
// the camera stands 50 m off, the level's far objects fade.
TEST(ExplosionProgramRun, AThrownGrenadePlaysEachPartOfItsExplosionInOrder) {
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.consoles = {"90:Render.Fades",      "100:Weapon.Throw frag 12 1.5 8 10.5 0 8.5",
                    "272:Effects.Decals",   "272:Render.Lights",
                    "274:Camera.Fixed 0 5 -50 90 -10", "298:Render.Fades"};
  const ProgramRun run = RunGame("explosion_parts_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"console: Render.Fades",
                               "(kind 1) thrown",
                               "recorded for the triggers: radius squared 81.0",
                               "explosion of kind 0 at (",
                               "(frag grenade) detonates at",
                               "explosion fire and smoke ",
                               "explosion scorch from (",
                               "blast wind at (",
                               "audio: cue ",
                               "explosion damages object ",
                               "lethal hit on AI soldier",
                               "explosion hits soldier 02FF437A at",
                               "explosion shakes the camera by ",
                               "rumble: channel 0 plays left",
                               "parts 1FF, 5 soldiers in radius 9.0, 1 hit, 1 objects damaged",
                               "gore chunks at (",
                               "explosion pushes ",
                               "ends after 19 updates",
                               "console: Effects.Decals",
                               "console: Render.Lights",
                               "console: Camera.Fixed",
                               "console: Render.Fades"});
  // The scorch lies on the ground: its segment runs through the centre
  // from a metre above it to a metre below, and finds the surface.
  const size_t scorch = run.log.find("explosion scorch from (");
  ASSERT_NE(scorch, std::string::npos);
  const std::string scorch_line = run.log.substr(scorch, run.log.find('\n', scorch) - scorch);
  EXPECT_EQ(scorch_line.find("decal -1"), std::string::npos) << scorch_line;
  // The scorch and the soldier's blood in the scorch-and-blood ring; the
  // explosion's light, a second long, still at its centre.
  const size_t decals = run.log.find("console: Effects.Decals");
  EXPECT_GE(NumberAfterText(run.log.substr(decals), "ring 1: "), 2) << run.log.substr(decals, 600);
  const size_t lights = run.log.find("console: Render.Lights");
  EXPECT_NE(run.log.find("/1.00    (  10.", lights), std::string::npos) << run.log.substr(lights, 1200);
  EXPECT_NE(run.log.find("(1.50 1.00 0.30 1.00)", lights), std::string::npos) << run.log.substr(lights, 1200);
  // Besides the dead soldier's limbs, a loose object of the level is
  // pushed, and the push goes on over the explosion's half second.
  bool other_pushed = false;
  for (size_t at = run.log.find("explosion pushes "); at != std::string::npos;
       at = run.log.find("explosion pushes ", at + 1))
    other_pushed = other_pushed || run.log.compare(at + 17, 8, "02FF437A") != 0;
  EXPECT_TRUE(other_pushed) << run.log.substr(run.log.find("explosion pushes "), 1500);
  const size_t ends = run.log.find("ends after 19 updates, ");
  ASSERT_NE(ends, std::string::npos);
  EXPECT_GT(NumberAfterText(run.log, "ends after 19 updates, "), 20) << run.log.substr(ends, 120);
  // The distance fade: nothing faded from the squad's first camera; from
  // 50 m off, objects past their fade distance are gone and one within its
  // ten fading metres is drawn part-faded.
  const size_t before = run.log.find("console: Render.Fades: ");
  const size_t after = run.log.rfind("console: Render.Fades: ");
  ASSERT_NE(before, std::string::npos);
  ASSERT_LT(before, after);
  const std::string near_list = ConsoleLinesFrom(run.log, before);
  const std::string far_list = ConsoleLinesFrom(run.log, after);
  ASSERT_NE(near_list.find("level 255"), std::string::npos) << near_list;
  EXPECT_EQ(near_list.find("culled"), std::string::npos) << near_list;
  EXPECT_NE(far_list.find("culled"), std::string::npos) << far_list;
  bool part_faded = false;
  for (size_t at = far_list.find("level "); at != std::string::npos; at = far_list.find("level ", at + 1)) {
    const long level = std::strtol(far_list.c_str() + at + 6, nullptr, 10);
    part_faded = part_faded || (level > 0 && level < 255);
  }
  EXPECT_TRUE(part_faded) << far_list;
  EXPECT_EQ(run.log.find("stand-in: CEffectsManager::SpawnExplosion"), std::string::npos) << run.log;
}

// The sound of a blast and of the wind, in the recording audio engine's
// call log: the level wind's looping cue from the ambient bank plays and its
// "wind_strength" variable follows the wind; the grenade's cue from the
// weapons bank plays once the explosion goes off.
TEST(ExplosionProgramRun, TheAudioLogHoldsTheBlastsAndTheWindsCues) {
  ProgramRunSetup setup;
  setup.frames = 110;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Effects.Explode 0 -14 0.2 10"};
  setup.home =
      std::filesystem::temp_directory_path() / ("blast_audio_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(setup.home);
  setup.arguments = "--audio record --audio-log audio.log";
  const ProgramRun run = RunGame("blast_audio_run", setup);
  std::ifstream in(setup.home / "audio.log", std::ios::binary);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char blast_cue[32];
  std::snprintf(blast_cue, sizeof blast_cue, "cue %08X played",
                CrcString(0, "Weapons::wpn_m67_grenade_expl"));
  const size_t blast = run.log.find("explosion of kind 0 at (-14.00, 0.20, 10.00), radius");
  ASSERT_NE(blast, std::string::npos) << run.log;
  EXPECT_NE(run.log.find(blast_cue, blast), std::string::npos) << run.log.substr(blast, 2000);
  // The banks' handles, then the cues played from them.
  const auto handle_of = [&calls](const char* bank) -> std::string {
    const std::string key = std::string("CreateSoundBank ") + bank + " ";
    const size_t at = calls.rfind(key);
    if (at == std::string::npos) return {};
    const size_t arrow = calls.find("-> ", at);
    return calls.substr(arrow + 3, calls.find('\n', arrow) - arrow - 3);
  };
  const std::string weapons = handle_of("weapons"), ambient = handle_of("ambient");
  ASSERT_FALSE(weapons.empty()) << calls.substr(0, 4000);
  ASSERT_FALSE(ambient.empty()) << calls.substr(0, 4000);
  EXPECT_NE(calls.find("PlayCue " + weapons + " "), std::string::npos) << "the blast's cue";
  // The wind's cue: the played ambient cue whose variable is the strength.
  const size_t wind = calls.find(" wind_strength");
  ASSERT_NE(wind, std::string::npos) << "the wind's strength never reached its cue";
  const size_t line = calls.rfind('\n', wind) + 1;
  const std::string set = calls.substr(line, wind - line);  // "SetCueVariable ... CUE"
  const std::string cue = set.substr(set.rfind(' ') + 1);
  EXPECT_NE(calls.find("PlayCue " + ambient + " " + cue + " on"), std::string::npos) << set;
}

// Explosions spawned from the console. A mortar round without its soldier
// blast (kind 7) by the fuel drum damages the drum and hits nobody; then a
// grenade between the soldier at (10, 0, 8) and the watch post at (12, 0, 6)
// damages the post and hits the soldier, while those behind the wall are
// spared. Each summary names the kind, the parts, the soldiers and the
// objects; both leave their fire and smoke, a scorch and a light. A kind
// outside the table, a point that is not a number and a bad mask are
// refused.
TEST(ExplosionProgramRun, ConsoleExplosionsHitWhatTheirKindsAndPartsReach) {
  ProgramRunSetup setup;
  setup.frames = 130;
  setup.launch_command = "outpost";
  setup.consoles = {"94:Effects.Explode 10 11 0 7",   "94:Effects.Explode 0 nan 0 7",
                    "94:Effects.Explode 0 11 0 7 0x1G", "95:Effects.Explode 7 8 0.2 -5",
                    "100:Effects.Explode 0 11 0.2 7",   "102:Effects.Decals",
                    "102:Effects.Particles",            "102:Render.Lights"};
  const ProgramRun run = RunGame("console_explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"Effects.Explode: 10 is not an explosion kind", "X Y Z must be finite numbers",
                               "MASK \"0x1G\" is not a 32-bit number",
                               "explosion of kind 7 at (8.00, 0.20, -5.00), radius 10.0, parts 1DF",
                               "explosion of kind 7 at (8.00, 0.20, -5.00): parts 1DF, 0 soldiers in radius 10.0, 0 hit, "
                               "1 objects damaged",
                               "explosion of kind 0 at (11.00, 0.20, 7.00), radius 9.0, parts 1FF",
                               "explosion of kind 0 spawned at (11.00, 0.20, 7.00), mask 0xFFFFFFFF",
                               "explosion damages object", "explosion hits soldier 02FF437A at",
                               "explosion of kind 0 at (11.00, 0.20, 7.00): parts 1FF, 5 soldiers in radius 9.0, 1 hit, "
                               "1 objects damaged",
                               "console: Effects.Decals", "console: Effects.Particles", "console: Render.Lights"});
  // Within a quarter of the radius the hit is certain (flags 9); those
  // beyond the yard wall are in the radius but behind cover.
  const size_t hit = run.log.find("explosion hits soldier 02FF437A at");
  ASSERT_NE(hit, std::string::npos);
  EXPECT_NE(run.log.find("(flags 9)", hit), std::string::npos) << run.log.substr(hit, 200);
  EXPECT_NE(run.log.find("explosion: soldier FC513401 at"), std::string::npos) << run.log;
  // The kind-7 blast hit no soldier at all.
  const size_t mortar = run.log.find("explosion of kind 7 at (8.00, 0.20, -5.00), radius");
  const size_t grenade = run.log.find("explosion of kind 0 at (11.00, 0.20, 7.00), radius");
  ASSERT_LT(mortar, grenade);
  EXPECT_EQ(run.log.substr(mortar, grenade - mortar).find("explosion hits soldier"), std::string::npos);
  // Two scorches and the soldier's blood in the scorch-and-blood ring.
  EXPECT_GE(NumberAfterText(run.log, "ring 1: "), 3) << run.log;
  // Each blast's fire, smoke and heat emitters, at its centre.
  EXPECT_NE(run.log.find("spawned at (8.00, 0.20, -5.00) emitters 3"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("spawned at (11.00, 0.20, 7.00) emitters 3"), std::string::npos) << run.log;
  // Both blasts' lights, each a second long.
  EXPECT_NE(run.log.find("(   8.00    0.20   -5.00)  (1.50 1.00 0.30 1.00)"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("(  11.00    0.20    7.00)  (1.50 1.00 0.30 1.00)"), std::string::npos) << run.log;
  // The refused commands made nothing.
  EXPECT_EQ(run.log.find("explosion of kind 10 at"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CEffectsManager::SpawnExplosion"), std::string::npos) << run.log;
}

// A grenade beside the soldier at (10, 0, 8) kills him outright, and its
// next update blows his body apart: with gore on (the sample profile's
// setting) the body-part burst throws the chunk prop, scattered and in a
// collision group of its own.
TEST(ExplosionProgramRun, ABlastThatKillsASoldierThrowsBodyChunks) {
  ProgramRunSetup setup;
  setup.frames = 110;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Effects.Explode 0 11 0.2 7"};
  const ProgramRun run = RunGame("gore_explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"explosion of kind 0 at (11.00, 0.20, 7.00), radius", "explosion hits soldier 02FF437A at",
                               "gore chunks at (10.00,", "2 chunks, group"});
  EXPECT_EQ(run.log.find("stand-in: CGoreChunks::Burst"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("gore chunks: no template"), std::string::npos) << run.log;
}

// A soldier shot dead lies limp; once his body has settled (or ten seconds
// after his death at the latest) he is retired: a corpse, a static copy of
// his body, takes his place with its fly swarm, his core goes back to the
// spawn manager (out of play, released after the despawn delay), and no
// second corpse follows.
TEST(ExplosionProgramRun, ASoldierKilledOnTheOutpostIsRetiredAsACorpse) {
  ProgramRunSetup setup;
  setup.frames = 520;
  setup.launch_command = "outpost";
  setup.consoles = {"100:AI.Health soldier_b 4"};
  const ProgramRun run = RunGame("corpse_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"health 0 -> 4", "retired after", "a corpse takes his place", "corpse 0x",
                               "(1 kept)", "lost: core ", " leaves in "});
  EXPECT_EQ(run.log.find("stand-in: CSpawnGroup::AddCoreWithDelay"), std::string::npos) << run.log;
  const size_t retired = run.log.find("retired after");
  ASSERT_NE(retired, std::string::npos);
  EXPECT_EQ(run.log.find("retired after", retired + 1), std::string::npos) << "retired twice\n" << run.log;
  EXPECT_EQ(run.log.find("(2 kept)"), std::string::npos) << run.log;
}

TEST(ExplosionProgramRun, TheLaunchRunWithoutAPadScriptPlaysTheLevel) {
  ProgramRunSetup setup;
  setup.frames = 150;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("launch_without_pad_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_NE(run.log.find("intro movie over: the level starts"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("controller 0 pulled"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("ConsoleControllerLostUI"), std::string::npos) << run.log;
  // The game clock ran on: not held by a pause.
  EXPECT_GT(NumberAfterText(run.log, "game clock "), 1000) << run.log;
}

}  // namespace
