// The sample level drawn in 3-D by the OpenGL backend on the program's own
// path: the real level start builds the programs of the words the level's
// materials composed, the real level draw reaches OpenGL through the device
// contract alone, and the start view matches its golden image on every
// start, also after the front end has come between (no stale geometry).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/game_status.h"
#include "cinematics/camera_system.h"
#include "hud/unit_selection.h"
#include "content/level_load_data_root.h"
#include "app/level/sample_level_log_test.h"
#include "app/level/sample_source_copy.h"
#include "core/debug/console.h"
#include "material_scene.h"
#include "render/render_primitive.h"
#include "render/vorn_mesh.h"
#include "core/text/crc_string.h"
#include "world/lod_object.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "game_test_paths.h"

namespace {

class GlGoldenLevelTest : public SampleLevelLogTest {
 protected:
  GlGoldenLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  void SetUp() override {
    gl_ = platform::MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    SampleLevelLogTest::SetUp();
    platform::SetGraphicsDevice(gl_.device.get());
    // The game steps by the fixed game step, as the program's deterministic
    // run does: in real time the first game step of the process's first
    // level also counts the front end's wait for its background copies, so
    // the fire and the cursor would stand a few milliseconds further on than
    // on any later start of the same level.
    previous_fixed_step_ = CGameStatus::Get().fixed_step_run;
    CGameStatus::Get().fixed_step_run = 1;
  }
  void TearDown() override {
    if (!gl_.device) return;
    SampleLevelLogTest::TearDown();
    CGameStatus::Get().fixed_step_run = previous_fixed_step_;
    gl_.device.reset();
  }
  // The level from a fixed view over the yard and the bunker, after
  // `frames` frames (the camera has blended there).
  std::vector<uint32_t> PlayOutpost(int frames) {
    EnterGame("outpost");
    EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
    for (int i = 0; i < frames; ++i) Frame(33);
    return gl_.device->CaptureFrame();
  }
  // The synthetic level from a fixed view over its rows of boxes, toward
  // the light-mapped wall.
  std::vector<uint32_t> PlaySynth(int frames) {
    EnterGame("glsynth");
    EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed 0 5 -13 90 -18"));
    for (int i = 0; i < frames; ++i) Frame(33);
    return gl_.device->CaptureFrame();
  }

  platform::SoftwareGl gl_;
  uint8_t previous_fixed_step_ = 0;
};

TEST_F(GlGoldenLevelTest, TheOutpostInThreeDimensionsOnEveryStart) {
  StartUp();
  const std::vector<uint32_t> first = PlayOutpost(30);
  EXPECT_EQ(Logged("material programs built"), 1u) << LogText();
  EXPECT_GT(gl_.device->GeneratedProgramCount(), 0u);
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", first, 640, 480));
  // The light-mapped ground is lit by its light map (not black) below the
  // horizon, under the level's fog and ambient colour; above it, between the
  // sky dome's rim and the far ground, the clear colour stays: the fog colour
  // of the level's sky file.
  for (const auto& [x, y] : {std::pair{320u, 455u}, std::pair{40u, 300u}, std::pair{600u, 460u}}) {
    const uint32_t pixel = first[y * 640 + x];
    for (int shift : {16, 8, 0}) EXPECT_GT((pixel >> shift) & 0xFFu, 0x20u) << x << "," << y;
  }
  // The outpost's sky file turns the screen bloom on, which adds a glow over
  // the clear colour: each channel at or a little above the fog colour's.
  const uint32_t clear = first[75 * 640 + 320];
  for (int shift : {16, 8, 0}) {
    const uint32_t channel = (clear >> shift) & 0xFFu, fog = (0x96A0AFu >> shift) & 0xFFu;
    EXPECT_GE(channel, fog) << shift;
    EXPECT_LE(channel, fog + 40) << shift;
  }
  // The level's placed pieces are drawn: the wall by the yard's gateway, the
  // skinned figure and the palette prop show dark over the bright ground.
  struct Piece {
    const char* name;
    uint32_t x, y;
  };
  for (const Piece& p : {Piece{"wall", 190, 225}, Piece{"figure", 490, 240}, Piece{"prop", 585, 335}}) {
    const uint32_t pixel = first[p.y * 640 + p.x];
    for (int shift : {16, 8, 0}) EXPECT_LT((pixel >> shift) & 0xFFu, 0x60u) << p.name << " " << std::hex << pixel;
  }
  ReturnToShell();
  const std::vector<uint32_t> again = PlayOutpost(30);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", again, 640, 480));
  ReturnToShell();
  Quit();
}

// The squad from close by, in front of them: each soldier's skinned body
// stands on its own animated bones, textured from the Allies' atlas (the
// olive vest over the woodland camouflage, the helmet, the face under it),
// lit by the sun and the ambient light through the material programs, and
// with its soft shadow on the ground under its feet.
TEST_F(GlGoldenLevelTest, ASoldierCloseUpIsTexturedLitAndShadowed) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed -15.5 1.7 1.5 -90 -8"));
  for (int i = 0; i < 30; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_EQ(Logged("no shader for feature word"), 0u) << LogText();
  EXPECT_TRUE(platform::MatchesGolden("soldier_close", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// The squad at some twenty metres down the west yard: small, but each
// soldier's uniform, helmet and shadow still read.
TEST_F(GlGoldenLevelTest, SoldiersAtTwentyMetres) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(ExecuteConsoleCommand("Camera.Fixed -15 2 16 -90 -4"));
  for (int i = 0; i < 30; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_TRUE(platform::MatchesGolden("soldier_far", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// The outpost as the player first sees it, from the soldier camera behind
// the first soldier: the squad where the navigation puts it in the south
// yard, the farmhouse's west wall and the yard wall beyond.
TEST_F(GlGoldenLevelTest, TheOutpostFromThePlayersCamera) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 60; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_TRUE(platform::MatchesGolden("outpost_player_view", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// The view over the first soldier's shoulder (Camera.Shoulder): the
// shoulder camera shows from slot 0, close behind and beside his thorax.
TEST_F(GlGoldenLevelTest, TheOutpostOverTheFirstSoldiersShoulder) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_TRUE(ExecuteConsoleCommand("Camera.Shoulder"));
  for (int i = 0; i < 30; ++i) Frame(33);
  CCameraSystem& cameras = CCameraSystem::Get();
  EXPECT_EQ(cameras.ActiveController(), CCameraSystem::kShoulder);
  EXPECT_TRUE(cameras.shoulder.IsActive());
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  EXPECT_TRUE(platform::MatchesGolden("outpost_shoulder_view", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// The change to Bravo's fire team is flown: a few frames after it the view
// shown is the flight's (its blend into the soldier camera on Bravo's
// leader), between the start view and Bravo's.
TEST_F(GlGoldenLevelTest, TheOutpostMidwayThroughTheFlightToBravo) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 60; ++i) Frame(33);
  const std::vector<uint32_t> start = gl_.device->CaptureFrame();
  ASSERT_TRUE(SelectFireTeamByArm(1));
  CCameraSystem& cameras = CCameraSystem::Get();
  EXPECT_TRUE(cameras.fly_to.IsRunning());
  for (int i = 0; i < 6; ++i) Frame(33);
  EXPECT_TRUE(cameras.FlightShown());
  const std::vector<uint32_t> midway = gl_.device->CaptureFrame();
  EXPECT_NE(midway, start);
  EXPECT_TRUE(platform::MatchesGolden("outpost_team_flight", midway, 640, 480));
  for (int i = 0; i < 30 && cameras.fly_to.IsRunning(); ++i) Frame(33);
  EXPECT_FALSE(cameras.fly_to.IsRunning());
  EXPECT_EQ(cameras.ActiveController(), CCameraSystem::kSoldier);
  ReturnToShell();
  Quit();
}

// Geometry drawn after the opaque light passes is fogged linearly by its
// distance along the view between the fog start and end states, in world
// units; the level's sky file sets them at level start (60 to 320 for the
// outpost). Under that range the bunker at some twenty metres shows its
// wall texture times its vertex colour under the light map the data tool
// baked, the ramp its own grey shaded by the sun, and the ground's texture
// pass brings in the sand over the light map. (Under the renderer's start-up
// range of 0.2 to 0.8 everything past a metre is the fog colour 0x808080: a
// flat grey bunker, and a texture pass that multiplies the light by one.)
TEST_F(GlGoldenLevelTest, TheOutpostShowsVertexColourAndSandUnderItsFogRange) {
  StartUp();
  const std::vector<uint32_t> frame = PlayOutpost(30);
  auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); };
  auto notFogGrey = [&](uint32_t pixel) {
    return std::abs(channel(pixel, 16) - 0x80) > 8 || std::abs(channel(pixel, 8) - 0x80) > 8 ||
           std::abs(channel(pixel, 0) - 0x80) > 8;
  };
  // The farmhouse's sunlit walls: warm cement, red over blue, lit well above
  // the light map's shade, never the grey of the fog colour.
  for (const auto& [x, y] : {std::pair{450u, 200u}, std::pair{470u, 230u}, std::pair{550u, 190u}}) {
    const uint32_t pixel = frame[y * 640 + x];
    EXPECT_GT(channel(pixel, 16), channel(pixel, 0) + 0x10) << std::hex << pixel << " at " << std::dec << x << "," << y;
    EXPECT_GE(channel(pixel, 16), channel(pixel, 8)) << std::hex << pixel;
    EXPECT_GT(channel(pixel, 16), 0x90) << std::hex << pixel;
    EXPECT_TRUE(notFogGrey(pixel)) << std::hex << pixel;
  }
  // The ramp up the tower at the view's left edge: the collision's metal, a
  // cool grey darker than the walls.
  {
    const uint32_t ramp = frame[200 * 640 + 20];
    EXPECT_GE(channel(ramp, 0), channel(ramp, 16)) << std::hex << ramp;
    EXPECT_LT(channel(ramp, 16), channel(frame[200 * 640 + 450], 16)) << std::hex << ramp;
    EXPECT_TRUE(notFogGrey(ramp)) << std::hex << ramp;
  }
  // The ground: sand times its olive vertex colour under the light map,
  // green and red well above blue; the light map alone is near white. The
  // points stay clear of the HUD's lower-left block and team callout.
  for (const auto& [x, y] : {std::pair{320u, 455u}, std::pair{40u, 300u}, std::pair{600u, 460u}}) {
    const uint32_t pixel = frame[y * 640 + x];
    EXPECT_GT(channel(pixel, 8), channel(pixel, 0) + 0x30) << std::hex << pixel << " at " << std::dec << x << "," << y;
    EXPECT_GT(channel(pixel, 16), channel(pixel, 0) + 0x30) << std::hex << pixel;
    EXPECT_LT(channel(pixel, 0), 0xC0) << std::hex << pixel;
  }
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

// The synthetic level "glsynth" through the real level start and level
// draw: a box of each common material kind (object, layer, cut-out,
// additive, translucent, fixed-function, animated surface), the
// light-mapped floor and wall, a fading level-of-detail box, a skinned chain
// of three boxes and the sky file's linear fog. Every word its materials
// compose has its program built at level start and nothing is refused.
TEST_F(GlGoldenLevelTest, TheSyntheticLevelDrawsEveryKindThroughTheRealLevelStart) {
  StartUp();
  const std::vector<uint32_t> frame = PlaySynth(30);
  EXPECT_TRUE(Logged("glsynth: 11 materials (kinds ")) << LogText();
  EXPECT_TRUE(Logged("all feature words found"));
  EXPECT_EQ(Logged("material programs built"), 1u);
  EXPECT_EQ(Logged("render primitive at"), 0u);
  EXPECT_EQ(Logged("has no geometry"), 0u);
  EXPECT_EQ(Logged("drawn without bits"), 0u);
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_glsynth", frame, 640, 480));
  auto channel = [&frame](uint32_t x, uint32_t y, int shift) {
    return static_cast<int>((frame[y * 640 + x] >> shift) & 0xFFu);
  };
  // Between the sky dome's rim and the horizon the clear colour is the sky
  // file's fog colour.
  EXPECT_EQ(frame[135 * 640 + 320] & 0xFFFFFFu, 0x788296u);
  // The skinned chain's red boxes, on the left (the view looks north, east
  // to the left).
  EXPECT_GT(channel(90, 300, 16), channel(90, 300, 8) + 0x40);
  EXPECT_GT(channel(90, 300, 16), channel(90, 300, 0) + 0x40);
  // The tinted box in front: cyan, green and blue well over red.
  EXPECT_GT(channel(475, 300, 8), channel(475, 300, 16) + 0x40);
  EXPECT_GT(channel(475, 300, 0), channel(475, 300, 16) + 0x40);
  // The additive box adds its spark to the light-mapped floor behind it.
  EXPECT_GT(channel(235, 245, 16), 0xC0);
  EXPECT_GT(channel(235, 245, 8), 0xC0);
  // The object box, lit wood times its brown: dark, red over blue.
  EXPECT_LT(channel(490, 245, 16), 0x80);
  EXPECT_GT(channel(490, 245, 16), channel(490, 245, 0));
  // The light-mapped wall: its wood under the light map, red over blue.
  EXPECT_GT(channel(320, 180, 16), channel(320, 180, 0) + 0x30);
  ReturnToShell();
  Quit();
}

// The real changes of state "glsynth" -> front end -> "outpost" -> front end
// -> "glsynth": each level's graphics block is uploaded at its start and
// dropped at its end, so each start matches its own golden (no geometry of
// the other level drawn from a stale buffer).
TEST_F(GlGoldenLevelTest, EachLevelMatchesItsGoldenAcrossTheFrontEnd) {
  StartUp();
  EXPECT_TRUE(platform::MatchesGolden("level_glsynth", PlaySynth(30), 640, 480));
  ReturnToShell();
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", PlayOutpost(30), 640, 480));
  ReturnToShell();
  EXPECT_TRUE(platform::MatchesGolden("level_glsynth", PlaySynth(30), 640, 480));
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

// The level's graphics block is copied into one OpenGL buffer when the level
// starts, read from there by every frame (no upload per draw), and freed when
// the level ends, before its memory goes: the front end holds none, and the
// next level has its own, so no draw reads a stale copy.
TEST_F(GlGoldenLevelTest, EachLevelsGeometryIsUploadedOnceAndFreedAtItsEnd) {
  StartUp();
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 0u);
  PlaySynth(5);
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 1u);
  // The whole block once, and again only the ranges the load's locks went
  // over (the skinned chain's blend data is checked through a lock).
  const uint32_t uploads = gl_.device->KeptVertexBufferUploads();
  EXPECT_GE(uploads, 1u);
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_EQ(gl_.device->KeptVertexBufferUploads(), uploads) << "frames read the copy made at the start";
  ReturnToShell();
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_outpost", PlayOutpost(30), 640, 480));
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 1u);
  EXPECT_GT(gl_.device->KeptVertexBufferUploads(), uploads);
  ReturnToShell();
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 0u);
  EXPECT_TRUE(platform::MatchesGolden("level_glsynth", PlaySynth(30), 640, 480));
  EXPECT_EQ(gl_.device->KeptVertexBufferCount(), 1u);
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

// glsynth, the front end, the outpost and the front end again, twice: the
// programs made for the run (the sky's, the effects' and every material's)
// are kept across the level changes and none is made again when a level
// comes back; no device rule is broken on the way.
TEST_F(GlGoldenLevelTest, TheRunsProgramsStayAcrossTheLevelChanges) {
  StartUp();
  std::vector<size_t> linked;
  for (int round = 0; round < 2; ++round) {
    PlaySynth(10);
    ReturnToShell();
    linked.push_back(gl_.device->LinkedProgramCount());
    PlayOutpost(10);
    ReturnToShell();
    linked.push_back(gl_.device->LinkedProgramCount());
  }
  const size_t generated = gl_.device->GeneratedProgramCount();
  const size_t programs = gl_.device->LinkedProgramCount();
  PlaySynth(10);
  EXPECT_EQ(gl_.device->GeneratedProgramCount(), generated) << "a level made its material programs again";
  EXPECT_EQ(gl_.device->LinkedProgramCount(), programs) << "a level linked a program again";
  ReturnToShell();
  for (size_t i = 1; i < linked.size(); ++i) EXPECT_GE(linked[i], linked[i - 1]) << "programs went at level " << i;
  // The second round links nothing the first did not.
  EXPECT_EQ(linked[3], linked[1]);
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  Quit();
}

// A lock over a level primitive after its block was uploaded rewrites the
// vertices in the graphics block; its unlock names the bytes, so the next
// frame draws them: the tinted box, its vertices all moved onto its first,
// is gone at once (the floor shows where it stood).
TEST_F(GlGoldenLevelTest, ALevelPrimitiveRewrittenThroughALockShowsInTheNextFrame) {
  StartUp();
  std::vector<uint32_t> frame = PlaySynth(30);
  auto channel = [&frame](uint32_t x, uint32_t y, int shift) {
    return static_cast<int>((frame[y * 640 + x] >> shift) & 0xFFu);
  };
  ASSERT_GT(channel(475, 300, 8), channel(475, 300, 16) + 0x40);  // the cyan box
  VornMesh* box = PackageMeshOn("fade_box_model");
  ASSERT_NE(box, nullptr);
  CRenderPrimitive* primitive = box->GetPrimitive(0);
  ASSERT_NE(primitive, nullptr);
  RenderItem item;
  ASSERT_TRUE(primitive->Lock(0, &item));
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  ASSERT_NE(position.address, nullptr);
  ASSERT_GT(primitive->VertexCount(), 1u);
  for (uint32_t v = 1; v < primitive->VertexCount(); ++v)
    std::memmove(position.address + size_t{position.stride} * v, position.address, position.size);
  const uint32_t uploads = gl_.device->KeptVertexBufferUploads();
  primitive->Unlock();
  // The picture a frame shows was drawn by the frame before it.
  Frame(33);
  Frame(33);
  frame = gl_.device->CaptureFrame();
  EXPECT_EQ(gl_.device->KeptVertexBufferUploads(), uploads + 1);
  EXPECT_LT(channel(475, 300, 8), channel(475, 300, 16) + 0x40) << "the box is still drawn";
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

// A broken "glsynth", built by the data tool's code from a copy of the
// sources whose object box asks for option bit 27 (a base-pass word with
// bit 13, which the program generator does not know), its package then
// given an index past the object box's eight vertices: the level loads,
// names the refused primitive's mesh and the word with its material, and
// draws the rest (the floor, the other boxes, the chain).
TEST_F(GlGoldenLevelTest, ABrokenSyntheticLevelNamesItsFaultsAndDrawsTheRest) {
  namespace fs = std::filesystem;
  const fs::path source = base_ / "broken_source";
  ASSERT_TRUE(CopySampleSourcesWithEdit(source, "levels/glsynth/materials.txt",
                                        "material object_mtl object crate_wood",
                                        "material object_mtl object options=0x8000000 crate_wood"));
  DataRootReport report;
  std::string error;
  ASSERT_TRUE(BuildLevelDataRoot(source, base_ / "D", &report, &error)) << error;
  // The first box's indices (piece 1, the object box) start with its first
  // two faces' corners; the second index becomes 8, past its vertices.
  const fs::path package = base_ / "D" / "Chapters" / "glsynth.pak";
  std::vector<char> bytes;
  {
    std::ifstream in(package, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const uint16_t corners[] = {0, 6, 2, 0, 4, 6, 1, 7, 5, 1, 3, 7};
  std::vector<char> pattern;
  for (uint16_t c : corners) {
    pattern.push_back(static_cast<char>(c & 0xFF));
    pattern.push_back(static_cast<char>(c >> 8));
  }
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  *(at + 2) = 8;
  std::ofstream(package, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  StartUp();
  const std::vector<uint32_t> frame = PlaySynth(30);
  EXPECT_TRUE(Logged("draws nothing: an index passes its vertex resource")) << LogText();
  EXPECT_TRUE(Logged("glsynth: mesh F5F9EC46: subset 1 draws nothing"));
  EXPECT_TRUE(Logged("glsynth: material 146EE98D: feature word 00002000 is drawn without bits 00002000"));
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "nothing refused reached the device";
  EXPECT_TRUE(platform::MatchesGolden("level_glsynth_broken", frame, 640, 480));
  // Where the object box stood the light-mapped floor shows; the layer box
  // beside it is drawn.
  const uint32_t floor = frame[245 * 640 + 490];
  EXPECT_GT((floor >> 16) & 0xFFu, 0xC0u) << std::hex << floor;
  const uint32_t layer = frame[245 * 640 + 403];
  EXPECT_LT((layer >> 16) & 0xFFu, 0x60u) << std::hex << layer;
  ReturnToShell();
  Quit();
}

// The tinted box of "glsynth" is a level-of-detail object that keeps fading
// (node flag 0x400): drawn whole from near, faded over the 10 m past its
// fade distance with the camera the level is drawn with, and gone beyond.
// What the box adds to a view is measured against the same view with the
// box hidden.
TEST_F(GlGoldenLevelTest, TheSyntheticLevelsTintedBoxFadesWithTheViewDistance) {
  StartUp();
  EnterGame("glsynth");
  CLODObject* box = nullptr;
  for (auto* n = CLODObject::FadeList().Head(); n != nullptr; n = n->next)
    if (n->value->NameHash() == CrcString(0, "fade_box")) box = n->value;
  ASSERT_NE(box, nullptr);
  struct Seen {
    int level;
    bool culled;
    int pixels;      // pixels the box changes
    int difference;  // the largest change of a channel
  };
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) Frame(33);
    return gl_.device->CaptureFrame();
  };
  auto look = [&](int z) {
    char command[64];
    std::snprintf(command, sizeof command, "Camera.Fixed 0 5 %d 90 -18", z);
    EXPECT_TRUE(ExecuteConsoleCommand(command));
    // The camera blends there, and the picture lags the draw by a frame.
    const std::vector<uint32_t> with = frames(40);
    Seen seen{box->FadeLevel(), (box->flags & CLODObject::kNodeCulled) != 0, 0, 0};
    box->flags |= VornObject::kFlagHidden;
    const std::vector<uint32_t> without = frames(2);
    box->flags &= ~VornObject::kFlagHidden;
    for (size_t i = 0; i < with.size(); ++i) {
      int most = 0;
      for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((with[i] >> shift) & 0xFFu) -
                                       static_cast<int>((without[i] >> shift) & 0xFFu)));
      if (most > 2) ++seen.pixels;
      seen.difference = std::max(seen.difference, most);
    }
    return seen;
  };
  const Seen near = look(-13);
  const Seen fading = look(-30);
  const Seen far = look(-40);
  EXPECT_EQ(near.level, 255);
  EXPECT_FALSE(near.culled);
  EXPECT_GT(near.pixels, 100);
  EXPECT_GT(fading.level, 40);
  EXPECT_LT(fading.level, 200);
  EXPECT_FALSE(fading.culled);
  EXPECT_GT(fading.pixels, 10) << "the faded box still shows";
  EXPECT_LT(fading.difference, near.difference * 3 / 4) << "the floor shows through the faded box";
  EXPECT_TRUE(far.culled);
  EXPECT_EQ(far.pixels, 0) << "nothing drawn where the box stands";
  EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
  ReturnToShell();
  Quit();
}

}  // namespace
