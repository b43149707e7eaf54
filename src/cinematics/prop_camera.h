#pragma once
// The prop camera (controller 12): the view rides a camera prop, a rigid
// body that falls and tumbles freely in the physics world. The kill cam
// hands it a lost battle; it switches itself off as soon as the player has a
// soldier or a vehicle again.
//
// The same controller hosts two screen-space lens effects, each running
// while its lens flag is set: cracks that grow from a point in the middle
// third of the screen toward its edges (only while the camera is active),
// and water drops that run over the screen (a program-wide table of eight,
// whether the camera is active or not). Cracks, drops and the crack origin
// take their draws from the camera generator, so the lens never moves a
// draw the game's play depends on.
#include <cstdint>
#include <vector>

#include "cinematics/camera.h"

class CPhysicsBody;
class CPropCameraListener;
struct VornCamera;

// One crack segment in screen pixels.
struct LensCrackSegment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
// A crack: its segments and the byte that alternates its turn direction.
struct LensCrack {
  std::vector<LensCrackSegment> segments;
  uint8_t alternate = 0;
};

// A water drop on a 640 x 480 screen.
struct LensDrop {
  float x = 0.0f, y = 0.0f;    // pixels
  float vx = 0.0f, vy = 0.0f;  // pixels a second
  float radius = 0.0f;         // pixels
  float strength = 0.0f;       // 0 to 1
};

// The program-wide drop table and what its spawning keeps between frames.
struct LensDropTable {
  static constexpr int kMaxDrops = 8;
  LensDrop drops[kMaxDrops];
  int32_t count = 0;
  float spawn_timer = 0.0f;
  bool under_cover = true;
  Vector3 previous_eye{0.0f, 0.0f, 0.0f};
  // Empty, timer 0, under cover (the first drops come after the first
  // open-sky check).
  void Reset() { *this = LensDropTable{}; }
};

// What the drop step reads of the view drawn last: its rows and position.
struct LensView {
  Vector3 forward{1.0f, 0.0f, 0.0f};
  Vector3 up{0.0f, 1.0f, 0.0f};
  Vector3 side{0.0f, 0.0f, 1.0f};
  Vector3 eye{0.0f, 0.0f, 0.0f};
};

class CPropCamera : public CCamera {
 public:
  static constexpr uint8_t kCracksGrowing = 0x01;
  static constexpr uint8_t kDropsOn = 0x02;
  static constexpr int kMaxCracks = 20;
  static constexpr int kGrowthAttempts = 10;
  // The layer of the camera prop's body: it meets the level and the water
  // only, never a soldier, a shot or another body.
  static constexpr uint32_t kPropLayer = 19;
  static constexpr uint32_t kPropMotionKind = 19;
  static constexpr float kBoxHalfExtent = 0.5f;
  static constexpr float kBoxMass = 100.0f;
  static constexpr float kTemplateMass = 500.0f;
  static constexpr float kTemplateFriction = 1.0f;

  CPropCamera();
  ~CPropCamera() override;

  bool Clear() override;
  void Update(float step_seconds) override;
  bool OnReset() override;

  // Takes the view from `start`: a fresh prop body there (the level's
  // "GB_prp_InGameCamera_physics" template or a 1 m box), the crack origin
  // drawn, the active flag set. An active camera is first deactivated and
  // put back into slot 3.
  void Activate(const Matrix44& start);
  // The body out of the world and let go, the cracks emptied, the active
  // flag cleared, slot 3 emptied and the camera shown reselected.
  void Deactivate();
  // The view follows the body's transform as it stands now (the game frame
  // runs it after the world's step, so the view published this frame is
  // this frame's fall).
  void FollowBody();
  // Draws the drops (drop flag set) and, while active, every crack.
  void DrawLensEffects(const VornCamera* camera);

  // Cracks: one growth pass of up to ten attempts.
  void GrowCracks();
  // Starts a crack at the origin, its first segment in a random direction.
  void StartCrack();
  // Appends a segment to the crack; true when its end left the screen.
  bool GrowCrack(LensCrack& crack);

  CPhysicsBody* Body() const { return body_; }
  bool HasListener() const { return listener_ != nullptr; }
  uint8_t LensFlags() const { return lens_flags; }
  void SetLensFlags(uint8_t flags) { lens_flags = flags; }

  std::vector<LensCrack> growing_cracks;
  std::vector<LensCrack> finished_cracks;
  float crack_timer = 0.0f;
  float crack_origin[2] = {0.0f, 0.0f};
  uint8_t lens_flags = 0;
  // Whether Activate turns the cracks and the drops on (the console
  // switches "camera.propcracks" and "camera.propdrops"); both on by
  // default.
  static bool cracks_on_activate;
  static bool drops_on_activate;

 private:
  void ReleaseBody();
  CPhysicsBody* body_ = nullptr;
  CPropCameraListener* listener_ = nullptr;
};

// ---- Lens drops (prop_camera_lens.cpp) ----------------------------------------------

inline constexpr int kLensNoiseColumns = 80;
inline constexpr int kLensNoiseRows = 60;
// The crack line colours at offsets (-1, -1), (0, 0) and (+1, +1).
extern uint32_t g_LensCrackColours[3];

// The renderer's screen size, 640 x 480 without a renderer or a target.
void LensScreenSize(float* width, float* height);
LensDropTable& LensDrops();
// The 80 x 60 noise table (rows of 80), filled on first use from the
// fractal noise at each 8 x 8 cell's top-left pixel.
const uint8_t* LensNoiseTable();
// The table byte at a row and a column that may lie outside the table:
// both wrap (a floor modulo), so a negative one lands inside too.
uint8_t LensNoiseAt(int32_t row, int32_t column);
// The float's whole part as an integer (toward zero); 0 for a value that is
// not finite, and clamped to the 32-bit range.
int32_t LensWholePart(float value);
// The view the drop step reads: the renderer's camera node, or a level
// view at the origin without one.
LensView CurrentLensView();
// One drop step of `dt` seconds against the view.
void StepLensDrops(LensDropTable& table, const LensView& view, float dt);
// Drop `i` merges every later overlapping drop into itself.
void MergeLensDrops(LensDropTable& table, int32_t i);
// The lens material (the screen copy on every stage), made with the noise
// table on first use; null without a renderer. Clear releases it.
class CMaterial* LensMaterial();
void ReleaseLensMaterial();
// Whether the lens material is made and not yet released (it lives in the
// engine heap, so none may be held when the heap is thrown away).
bool LensMaterialHeld();
// The ring strips of one drop: 3 strips of 2n + 2 vertices each, where
// n = clamp(int(r x 1.6), 5, 16). Positions and texture coordinates for a
// screen of `width` x `height`, interleaved x, y, u, v.
struct LensRingVertex {
  float x, y, u, v;
};
int32_t LensRingSteps(float radius);
void BuildLensRing(const LensDrop& drop, int32_t ring, float width, float height, std::vector<LensRingVertex>* out);
void DrawLensDrops(const LensDropTable& table);
