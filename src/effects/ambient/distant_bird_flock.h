#pragma once
// Far-off birds crossing the sky in loose flocks, made from an environment-
// emitter record of type "Distant Birds": each bird flies a straight path
// across the record's box, flapping and now and then gliding, fading in
// inside the box and out after it leaves. A bird is two flapping wings and a
// body, built afresh every frame in world coordinates and drawn in two calls
// for the whole flock. Presentation only: every draw comes from the
// particles' generator, nothing reaches the game state, no sound, no shadow.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CMaterial;
struct EnvironmentEmitterRecord;

class CDistantBirdFlock : public CEnvironmentEffect {
 public:
  // The most birds a flock keeps in flight (a record asking more gets this).
  static constexpr int32_t kMaxBirds = 256;
  static constexpr uint32_t kWingVertices = 18;
  static constexpr uint32_t kBodyVertices = 6;
  static constexpr float kSpeedPerSize = 4.5f;

  struct Bird {
    Vector3 position;
    Vector3 direction;
    float speed = 0.0f;
    float bank = 0.0f;
    float bank_rate = 0.0f;
    float alpha = 0.0f;
    float size = 0.0f;
    float phase = 0.0f;
    bool gliding = false;
  };

  explicit CDistantBirdFlock(const EnvironmentEmitterRecord& record);
  ~CDistantBirdFlock() override;

  // Births, wing beats, flight and fades; always true (the flock lives until
  // the level ends).
  bool Update(float seconds) override;
  // Every bird in view of the renderer's current camera, wings and bodies
  // in one call each.
  void Draw(const VornCamera* camera) override;

  // Picks a side of the box, a path across it, a height and a spread.
  void ChooseFlightPath();

  // The material of a texture name hash: textured when the renderer has the
  // texture, else untextured of the fallback kind.
  static CMaterial* CreateMaterial(uint32_t texture_hash);
  // The packed colour of a bird: twice the sun's colour and its alpha, each
  // clamped to 0..1.
  static uint32_t ShadeColour(const float sun[3], float alpha);
  // A bird's 18 wing and 6 body vertex positions, in drawing order.
  static void BirdGeometry(const Bird& bird, Vector3 wings[kWingVertices], Vector3 body[kBodyVertices]);

  int32_t Count() const { return birds_.Count(); }
  const Bird& At(int32_t index) const;
  int32_t Maximum() const { return maximum_; }
  float Size() const { return size_; }
  float Speed() const { return speed_; }
  float MeanInterval() const { return mean_interval_; }
  const Vector3& Origin() const { return origin_; }
  const Vector3& PathStart() const { return path_start_; }
  const Vector3& FlightDirection() const { return direction_; }
  const Vector3& Spread() const { return spread_; }
  const Vector3& HeightOffset() const { return height_offset_; }
  CMaterial* WingMaterial() const { return wing_material_; }
  CMaterial* BodyMaterial() const { return body_material_; }
  // Birds born since the flock was made; birds and vertices of the last draw.
  uint32_t Born() const { return born_; }
  int32_t LastDrawn() const { return last_drawn_; }
  uint32_t LastWingVertices() const { return last_wing_vertices_; }
  uint32_t LastBodyVertices() const { return last_body_vertices_; }
  // For tests: a bird placed as if born (appended).
  void AddForTest(const Bird& bird);

 private:
  Vector3 half_extents_{0, 0, 0};
  Vector3 axis_x_{1, 0, 0};
  Vector3 axis_y_{0, 1, 0};
  Vector3 axis_z_{0, 0, 1};
  Vector3 origin_{0, 0, 0};
  Vector3 direction_{1, 0, 0};
  Vector3 height_offset_{0, 0, 0};
  Vector3 spread_{0, 0, 0};
  Vector3 path_start_{0, 0, 0};
  CMaterial* wing_material_ = nullptr;
  CMaterial* body_material_ = nullptr;
  float mean_interval_ = 0.0f;
  int32_t maximum_ = 0;
  CList<Bird*> birds_;
  float size_ = 0.0f;
  float speed_ = 0.0f;
  uint32_t born_ = 0;
  int32_t last_drawn_ = 0;
  uint32_t last_wing_vertices_ = 0;
  uint32_t last_body_vertices_ = 0;
};
