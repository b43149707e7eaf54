#pragma once
// The tumbleweed emitter of an environment-emitter record of type "Tumble
// Weed": a rectangle of ground that camera-facing tumbleweed sprites cross,
// blown by the emitter's own gusting drift and the wind sources, hopping and
// rolling as they go, darker while something stands between them and the
// sun, each casting a blob shadow, fading out once they leave the rectangle.
// They spawn only while the camera is between 15 and 90 units from the
// emitter. All emitters share one material. Presentation only: every draw
// comes from the particle generator (7) and nothing reaches the game state.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CMaterial;

class CTumbleweedEmitter : public CEnvironmentEffect {
 public:
  // The bytes of the record the emitter reads (through the colour).
  static constexpr uint32_t kRecordBytes = 368;
  static constexpr float kGustSpeed = 4.5f;
  static constexpr float kNearest = 15.0f;   // spawn only beyond ...
  static constexpr float kFarthest = 90.0f;  // ... and within these distances
  static constexpr int32_t kMaxShadows = 128;

  struct Tumbleweed {
    Vector3 position;
    Vector3 velocity;
    float roll = 0.0f;   // radians, [0, 2 pi)
    float fade = 0.0f;   // 0 to 1
    float size = 0.0f;   // radius
    float shade = 0.0f;  // 0 in sunlight to 1 in shade
    bool blocked = false;
    int32_t sun_counter = 0;
  };

  // The emitter of a record, or null for a record too short to hold it.
  static CTumbleweedEmitter* Create(const uint8_t* record, uint32_t length);
  ~CTumbleweedEmitter() override;

  // Gusts, a spawn attempt, and every tumbleweed's move, roll, fade and
  // blob shadow; true (the emitter lives until the level ends).
  bool Update(float seconds) override;
  // One rolling, sun-shaded sprite per tumbleweed (the renderer's current
  // camera).
  void Draw(const VornCamera* camera) override;
  // The drift plus the push of every wind source at the point.
  Vector3 WindAt(const Vector3& point) const;

  int32_t Count() const { return tumbleweeds_.Count(); }
  const Tumbleweed& At(int32_t index) const;
  const Vector3& Origin() const { return origin_; }
  const Vector3& Drift() const { return drift_; }
  float SpawnTimer() const { return spawn_timer_; }
  int32_t MaxCount() const { return max_count_; }
  float HalfX() const { return half_x_; }
  float HalfZ() const { return half_z_; }
  // Whether the camera is far enough and near enough for spawning.
  bool CameraNear() const;
  // Tumbleweeds born since the emitter was made.
  uint32_t Spawned() const { return spawned_; }
  // Sprites drawn by the last Draw.
  int32_t LastDrawn() const { return last_drawn_; }
  // For tests: places a tumbleweed as if spawned (appended to the list).
  void AddForTest(const Tumbleweed& t);
  // For tests: the camera position used in place of the renderer's.
  void SetCameraForTest(const Vector3& at) {
    test_camera_ = at;
    has_test_camera_ = true;
  }

  // The shared material (null while no emitter holds it) and the number of
  // emitters alive.
  static CMaterial* SharedMaterial() { return material_; }
  static int32_t LiveEmitters() { return live_; }
  // The fallback material's name hash: " tumble weed material" hashed on
  // from the texture's name.
  static uint32_t FallbackMaterialHash();

  // The four corners' light terms for a roll (before the shade).
  static void LightTerms(float roll, float out[4]);

 private:
  CTumbleweedEmitter() = default;
  static void AcquireMaterial();
  void Gust(float t);
  void SetInitialDrift();
  bool CameraPosition(Vector3* out) const;
  void Spawn(const Vector3& wind, float t);
  bool SunBlocked(const Vector3& at) const;

  Vector3 axis_x_{1, 0, 0};
  Vector3 axis_z_{0, 0, 1};
  Vector3 origin_{0, 0, 0};
  float half_x_ = 0.0f;
  float half_z_ = 0.0f;
  float spawn_timer_ = 0.0f;
  float spawn_interval_ = 0.0f;
  int32_t max_count_ = 0;
  CList<Tumbleweed*> tumbleweeds_;
  Vector3 drift_{0, 0, 0};
  bool drift_set_ = false;
  uint32_t spawned_ = 0;
  int32_t last_drawn_ = 0;
  Vector3 test_camera_{0, 0, 0};
  bool has_test_camera_ = false;

  static CMaterial* material_;
  static int32_t live_;
};
