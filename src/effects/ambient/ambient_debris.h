#pragma once
// Loose pieces of an environment-emitter record: "Paper" keeps sheets blowing
// about a box, carried by gusts of its own and by the wind sources; "Leaf"
// keeps leaves falling from a crown above a point, drifting with the wind,
// spinning, settling and fading out. Both draw one model a piece, tinted by
// the record's colour, and simulate only while the camera was within 30 m
// at the last draw. They live in the second effect list. Presentation only:
// every draw comes from the particles' generator.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/math/oriented_box.h"
#include "effects/environment_effect.h"

class VornObject;
struct EnvironmentEmitterRecord;

class CAmbientDebris : public CEnvironmentEffect {
 public:
  static constexpr int32_t kMaxModels = 10;
  static constexpr int32_t kMaxPieces = 256;
  static constexpr float kNearDistance = 30.0f;

  struct Piece : CMemObject {
    VornObject* model = nullptr;
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Quaternion orientation{0, 0, 0, 1};
    float spin = 0.0f;  // leaves: spin rate (radians a second); paper: phase
    float drag = 0.0f;
    float wind_response = 0.0f;
    float fade = 0.0f;
    float life = 0.0f;
    bool airborne = false;
    bool active = false;
    float tilt = 0.0f;
    float spin_angle = 0.0f;
    Vector3 tilt_axis{1, 0, 0};
  };

  ~CAmbientDebris() override;
  // Draws every active piece unless the camera is over 30 m away (then the
  // near flag clears and every fade drops to 0) or the bounds are out of view.
  void Draw(const VornCamera* camera) override;

  // The common set-up: counts, colour, the piece array and the models of the
  // text's names (at most 10; the rest are ignored). False when no model
  // loads or the piece array cannot be had.
  bool LoadMeshes(const EnvironmentEmitterRecord& record);
  // At the end of every simulated update: a new piece when the timer runs out.
  void SpawnTick(float dt);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t ModelCount() const { return mesh_count_; }
  bool Near() const { return near_; }
  float SpawnTimer() const { return spawn_timer_; }
  float SpawnInterval() const { return spawn_interval_; }
  float PieceSize() const { return piece_size_; }
  const Vector3& BoundsCentre() const { return bounds_centre_; }
  const Vector3& BoundsHalfExtents() const { return bounds_half_; }
  Piece& At(int32_t index) { return pieces_[index]; }
  const Piece& At(int32_t index) const { return pieces_[index]; }
  // Pieces drawn by the last Draw; pieces started since the effect was made.
  int32_t LastDrawn() const { return last_drawn_; }
  uint32_t Started() const { return started_; }

 protected:
  CAmbientDebris() = default;
  // Starts the piece at an index (the paper's ResetPiece, the leaf's SpawnLeaf).
  virtual void StartPiece(Piece& piece) = 0;
  // Removes the piece at `index`: the last live piece moves into its slot.
  void RemovePiece(int32_t index);
  // Fades an airborne piece in (1 a second) and a grounded one out (0.1 a
  // second); true when it faded below 0 and was removed.
  bool FadeOrRemove(int32_t index, float dt);
  void SetBounds(const Vector3& centre, const Vector3& half_extents);
  VornObject* RandomModel();

  VornObject* meshes_[kMaxModels] = {};
  int32_t mesh_count_ = 0;
  OrientedBox bounds_{};
  Vector3 bounds_centre_{0, 0, 0};
  Vector3 bounds_half_{0, 0, 0};
  bool near_ = false;
  int32_t count_ = 0;
  int32_t capacity_ = 10;
  float spawn_timer_ = 0.0f;
  float spawn_interval_ = 5.0f;
  float piece_size_ = 0.0f;
  float colour_[4] = {0, 0, 0, 0};
  Piece* pieces_ = nullptr;
  int32_t last_drawn_ = 0;
  uint32_t started_ = 0;
};

class CAmbientPaper final : public CAmbientDebris {
 public:
  CAmbientPaper() = default;
  // The common set-up, then Lay; false when the common set-up fails.
  bool Init(const EnvironmentEmitterRecord& record);
  // The paper's own set-up: the area, the bounds, a first gust step and
  // every sheet started (all exist from the start).
  void Lay(const EnvironmentEmitterRecord& record);
  bool Update(float dt) override;
  // The gust's timer, centre and wind, advanced by dt.
  void UpdateGust(float dt);
  // The gust's push on a sheet over dt.
  void ApplyGust(Piece& piece, float dt) const;
  // Walls, landing and the move over dt; true when the sheet landed.
  bool MovePiece(Piece& piece, float dt);
  void ResetPiece(Piece& piece);

  float GustTimer() const { return gust_timer_; }
  const Vector3& GustCentre() const { return gust_centre_; }
  const Vector3& GustWind() const { return wind_; }
  float GustRadius() const { return gust_radius_; }
  const Vector3& AreaMin() const { return area_min_; }
  const Vector3& AreaMax() const { return area_max_; }
  // Gusts begun since the effect was made.
  uint32_t Gusts() const { return gusts_; }

 protected:
  void StartPiece(Piece& piece) override { ResetPiece(piece); }

 private:
  Vector3 area_min_{0, 0, 0};
  Vector3 area_max_{0, 0, 0};
  float size_x_ = 0.0f;
  float size_z_ = 0.0f;
  float gust_timer_ = 0.0f;
  Vector3 wind_{0, 0, 0};
  Vector3 gust_centre_{0, 0, 0};
  float gust_radius_ = 0.0f;
  uint32_t gusts_ = 0;
};

class CAmbientLeaves final : public CAmbientDebris {
 public:
  CAmbientLeaves() = default;
  // The common set-up, then Lay; false when the common set-up fails.
  bool Init(const EnvironmentEmitterRecord& record);
  // The leaves' own set-up: the crown and the bounds (no leaf yet).
  void Lay(const EnvironmentEmitterRecord& record);
  bool Update(float dt) override;
  void SpawnLeaf(Piece& piece);

  const Vector3& CrownCentre() const { return crown_centre_; }
  float CrownRadius() const { return crown_radius_; }
  float CrownHeight() const { return crown_height_; }

 protected:
  void StartPiece(Piece& piece) override { SpawnLeaf(piece); }

 private:
  Vector3 crown_centre_{0, 0, 0};
  float crown_radius_ = 0.0f;
  float crown_height_ = 0.0f;
};
