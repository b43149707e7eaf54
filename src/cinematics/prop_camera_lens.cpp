// The prop camera's water drops: the program-wide drop table, its step
// (spawning under open sky, running with the view's motion, merging) and its
// drawing as small lenses over the screen copy.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "cinematics/camera_geometry.h"
#include "cinematics/prop_camera.h"
#include "core/debug/log.h"
#include "core/math/fractal_noise.h"
#include "core/time/game_random.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

uint32_t g_LensCrackColours[3] = {0x88404040u, 0x88606060u, 0x88808080u};

namespace {

// Drops live in this fixed 640 x 480 space whatever the real resolution; only BuildLensRing scales
// their positions to the actual screen.
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
// Multiplied by (1 - forward.y): a level view waits 7.2 seconds, one looking straight up waits
// none. Looking down past about forward.y = -0.11 puts the threshold above 8 seconds, where the
// timer wraps, so spawning all but stops.
constexpr float kSpawnPeriod = 7.2f;
constexpr float kCheckPeriod = 8.0f;
constexpr float kRoofHeight = 40.0f;
constexpr float kSpeedCap = 50.0f;
// This is 1/247, so a noise byte of 247 scales to 1.0; BuildLensRing divides by the same 247.
constexpr float kNoiseScale = 0.004048583f;
constexpr float kLensTwoPi = 6.2831855f;
// Screen position (x, y, z, rhw), diffuse, one coordinate set of 2.
constexpr uint32_t kLensFormat = 0x0111;
// The screen copy's copy programs.
constexpr int32_t kLensVertexSlot = 0x20;
constexpr int32_t kLensPixelSlot = 0x0F;

using namespace render_state;
// Blending is off, so a drop replaces the pixels beneath it with its bent piece of the screen
// copy.
constexpr StatePair kLensRender[] = {{kAlphaBlend, 0}, {kCullMode, 0}, {kDepthTest, 0}, {kDepthWrite, 0}, {0, 0}};
// Clamped addressing and linear filtering of the screen copy.
constexpr StatePair kLensStage[] = {{13, 3}, {14, 3}, {17, 2}, {18, 2}, {0, 0}};

CRandom& LensDraws() { return CGameRandom::Get().Generator(CGameRandom::kCamera); }

uint8_t g_noise[kLensNoiseRows * kLensNoiseColumns];
bool g_noise_filled = false;
CMaterial* g_material = nullptr;

void FillNoise() {
  if (g_noise_filled) return;
  for (int32_t row = 0; row < kLensNoiseRows; ++row)
    for (int32_t column = 0; column < kLensNoiseColumns; ++column)
      g_noise[row * kLensNoiseColumns + column] = FractalNoise2D6(column * 8, row * 8);
  g_noise_filled = true;
}

// The C++ remainder takes the sign of the dividend, so -1 % 60 is -1 and has to be lifted to 59.
// The modulus must be positive.
int32_t FloorMod(int32_t value, int32_t modulus) {
  const int32_t r = value % modulus;
  return r < 0 ? r + modulus : r;
}

float Length2(float x, float y) { return std::sqrt(x * x + y * y); }

// The last drop moves into the gap, so order is not kept. Index i then holds a drop the caller has
// not looked at yet, and a loop must visit i again instead of stepping on.
void RemoveDrop(LensDropTable& table, int32_t i) {
  table.drops[i] = table.drops[table.count - 1];
  --table.count;
}

// The margin is 32 pixels on every side (672 = 640 + 32, 512 = 480 + 32), so a drop slides out of
// sight before it is removed. A radius below 2 ends a drop too.
bool OffScreen(const LensDrop& d) {
  return d.x < -32.0f || d.y < -32.0f || d.x > 672.0f || d.y > 512.0f || d.radius < 2.0f;
}

// Adds one drop unless a roof is found within kRoofHeight above the eye; then it only marks the
// table as under cover, which stops spawning until a later sky check clears it. The caller must
// have made sure the table has a free entry, as none is checked here.
void SpawnDrop(LensDropTable& table, const LensView& view) {
  const Vector4 from{view.eye.x, view.eye.y, view.eye.z, 0.0f};
  const Vector4 to{view.eye.x, view.eye.y + kRoofHeight, view.eye.z, 0.0f};
  if (CPhysicsManager::Get().GetWorld() != nullptr &&
      CPhysicsManager::Get().IsLineBlocked(&from, &to, collision_layer::kGroundProbe, 0)) {
    table.under_cover = true;
    return;
  }
  // Runs from 0 looking straight down to 1 looking straight up. A level view gives 0.5, so drops
  // start in the upper part of the screen (y from 20 toward 240) and r0 is 6.
  const float k = (view.forward.y + 1.0f) * 0.5f;
  LensDrop d;
  // The draws are taken in the order y, x and then, in one case only, radius. Reordering them
  // changes which drops a given generator state produces.
  d.y = 20.0f + 440.0f * k * LensDraws().NextFloat();
  d.x = 20.0f + 600.0f * LensDraws().NextFloat();
  d.strength = 1.0f;
  const float r0 = 8.0f * k + 2.0f;
  bool larger = false;
  for (int32_t i = 0; i < table.count; ++i) larger = larger || table.drops[i].radius > r0;
  // With no drop above r0 the new one gets the full radius of 10; while such a drop exists,
  // newcomers stay between 2 and r0. In a level view the first drop is 10 and a draw of 0.5 then
  // gives 2 + 4 x 0.5 = 4.
  d.radius = larger ? 2.0f + (r0 - 2.0f) * LensDraws().NextFloat() : 10.0f;
  table.drops[table.count++] = d;
}

bool SkyIsClear(const LensView& view) {
  // Without a physics world nothing can block the ray, so the sky counts as open.
  if (CPhysicsManager::Get().GetWorld() == nullptr) return true;
  const Vector4 from{view.eye.x, view.eye.y, view.eye.z, 0.0f};
  const Vector4 to{view.eye.x, view.eye.y + kRoofHeight, view.eye.z, 0.0f};
  return !CPhysicsManager::Get().IsLineBlocked(&from, &to, collision_layer::kGroundProbe, 0);
}

}  // namespace

// The two sizes stand or fall together: if either is 0, both fall back, so a real width is never
// paired with the default height.
void LensScreenSize(float* width, float* height) {
  CRenderer* renderer = GetRenderer();
  const uint32_t w = renderer != nullptr ? renderer->ScreenWidth() : 0;
  const uint32_t h = renderer != nullptr ? renderer->ScreenHeight() : 0;
  *width = w != 0 && h != 0 ? static_cast<float>(w) : kScreenWidth;
  *height = w != 0 && h != 0 ? static_cast<float>(h) : kScreenHeight;
}

LensDropTable& LensDrops() {
  static LensDropTable table;
  return table;
}

const uint8_t* LensNoiseTable() {
  FillNoise();
  return g_noise;
}

uint8_t LensNoiseAt(int32_t row, int32_t column) {
  FillNoise();
  return g_noise[FloorMod(row, kLensNoiseRows) * kLensNoiseColumns + FloorMod(column, kLensNoiseColumns)];
}

int32_t LensWholePart(float value) {
  if (!std::isfinite(value)) return 0;
  // Converting a float outside the integer range is undefined in C++. Floats this large are 128
  // apart, hence 2^31 - 128.
  constexpr float kTop = 2147483520.0f;  // the largest float below 2^31
  return static_cast<int32_t>(std::clamp(value, -kTop, kTop));
}

LensView CurrentLensView() {
  LensView view;
  CRenderer* renderer = GetRenderer();
  const VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (node == nullptr) return view;
  view.forward = MatrixRow(node->world, 0);
  view.up = MatrixRow(node->world, 1);
  view.side = MatrixRow(node->world, 2);
  view.eye = MatrixRow(node->world, 3);
  return view;
}

// Only drops after i are tested, and a pair already passed is not tested again when drop i grows
// later in the same call.
void MergeLensDrops(LensDropTable& table, int32_t i) {
  LensDrop& a = table.drops[i];
  for (int32_t j = i + 1; j < table.count;) {
    const LensDrop& b = table.drops[j];
    // Past this test the radii sum to more than a distance that cannot be negative, so the larger
    // one is above zero and can be divided by.
    if (Length2(b.x - a.x, b.y - a.y) >= a.radius + b.radius) {
      ++j;
      continue;
    }
    const bool a_smaller = a.radius < b.radius;
    const float larger = a_smaller ? b.radius : a.radius;
    // The smaller drop weighs in by the ratio of the radii and the larger takes the rest: radii 10
    // and 2 give weights 0.8 and 0.2.
    const float smaller_weight = (a_smaller ? a.radius : b.radius) / larger;
    const float wa = a_smaller ? smaller_weight : 1.0f - smaller_weight;
    const float wb = 1.0f - wa;
    a.x = a.x * wa + b.x * wb;
    a.y = a.y * wa + b.y * wb;
    a.vx = a.vx * wa + b.vx * wb;
    a.vy = a.vy * wa + b.vy * wb;
    a.strength = a.strength * wa + b.strength * wb;
    // The areas add up, not the radii: 6 and 8 merge into 10. The position, velocity and strength
    // above must be blended first, and b is a reference into the table that RemoveDrop overwrites.
    a.radius = std::sqrt(a.radius * a.radius + b.radius * b.radius);
    RemoveDrop(table, j);
  }
}

void StepLensDrops(LensDropTable& table, const LensView& view, float dt) {
  // 1. The view's speed.
  const Vector3 moved = view.eye - table.previous_eye;
  // The cap keeps a camera cut, or the first step after a reset when the previous eye is the
  // origin, from flinging the drops.
  const float speed = std::min(Length3(moved) / dt, kSpeedCap);
  table.previous_eye = view.eye;
  // 2. Spawning: past the threshold one drop a frame, under open sky.
  table.spawn_timer += dt;
  if (table.spawn_timer > (1.0f - view.forward.y) * kSpawnPeriod && table.count < LensDropTable::kMaxDrops &&
      !table.under_cover)
    SpawnDrop(table, view);
  // 3. The open-sky check.
  if (table.spawn_timer > kCheckPeriod) {
    if (table.under_cover && SkyIsClear(view)) table.under_cover = false;
    // The remainder is kept, so 8.1 seconds carries on from 0.1 and a very long step still leaves
    // the timer below 8.
    table.spawn_timer = std::fmod(table.spawn_timer, kCheckPeriod);
  }
  // 4. The drift of the view's motion and the fall.
  const Vector3 d = Unit3(moved);
  const float c = Dot3(d, view.forward);
  // Moving backwards fades the effect. The factor (c + 1) x 1.6667 is 1 at c = -0.4, so there is
  // no jump at the switch, and 0 when moving straight back.
  const Vector3 m = c <= -0.4f ? d * (speed * 2.0f * (c + 1.0f) * 1.6666666f) : d * (speed * 2.0f);
  // Drops are pushed against the view's motion, with a constant 2 downward in world space as their
  // weight.
  const Vector3 g = Vector3{-m.x, -m.y - 2.0f, -m.z};
  // Screen y grows downward, hence the minus. At rest with a level view, g is (0, -2, 0) and the
  // vertical drift is +2, so drops run down the screen.
  const float drift[2] = {Dot3(view.side, g), -Dot3(view.up, g)};
  const float gf = Dot3(g, view.forward);
  // 5. Each drop.
  for (int32_t i = 0; i < table.count;) {
    LensDrop& drop = table.drops[i];
    drop.x += drop.vx * dt;
    drop.y += drop.vy * dt;
    // Shrinks drops only when the view looks down and also moves forward fast enough; forward.y is
    // negative here, so -0.5 takes half a pixel a second.
    if (gf < -0.3f && view.forward.y < -0.3f) drop.radius += dt * view.forward.y;
    if (OffScreen(drop)) {
      RemoveDrop(table, i);
      continue;
    }
    MergeLensDrops(table, i);
    // Mobility grows with area: 1 at radius 10, 0.25 at radius 5.
    const float w = (drop.radius / 10.0f) * (drop.radius / 10.0f);
    const uint8_t noise = LensNoiseAt(LensWholePart(drop.x / 4.0f), LensWholePart(drop.y / 4.0f));
    const float n = static_cast<float>(noise) * kNoiseScale * 0.95f + 0.05f;
    float out[2] = {drop.x - 320.0f, drop.y - 240.0f};
    Vec2Normalize(out);
    // Forward motion makes gf negative and drives drops away from the screen centre. At 10 units a
    // second straight ahead in a level view, gf is -20 and a 1/60 second step adds 100 pixels a
    // second.
    const float push = 300.0f * dt * -gf;
    drop.vx += out[0] * push;
    drop.vy += out[1] * push;
    drop.vx += drift[0] * 300.0f * dt;
    drop.vy += drift[1] * 300.0f * dt;
    // This factor applies once a step and is not scaled by dt. At radius 10 over a byte of 247
    // half the speed survives; lower bytes hold the drop back more.
    drop.vx *= n * w * 0.5f;
    drop.vy *= n * w * 0.5f;
    const float cap = 800.0f * w;
    const float v = Length2(drop.vx, drop.vy);
    if (v > cap && v > 0.0f) {
      drop.vx = drop.vx / v * cap;
      drop.vy = drop.vy / v * cap;
    }
    const float held = cap > 0.0f ? std::min(v, cap) / cap : 0.0f;
    // A resting drop gains 0.5 a step, one at a quarter of its cap stays as it is, and one at the
    // cap loses 1.5 and so drops to 0 at once.
    drop.strength = std::clamp(drop.strength + (0.5f - held * 2.0f), 0.0f, 1.0f);
    ++i;
  }
}

// A failed attempt leaves g_material null, so the next call tries again.
CMaterial* LensMaterial() {
  if (g_material != nullptr) return g_material;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  FillNoise();
  DeviceCustomMaterial* custom = renderer->CreateCustomMaterial(kLensRender, kLensStage, kLensStage, kLensStage,
                                                                kLensStage);
  if (custom == nullptr) return nullptr;
  custom->SetName("LensMaterial");
  custom->SetTableShader(kLensVertexSlot, kLensPixelSlot);
  custom->colour = 0xFFFFFFFFu;
  g_material = custom;
  LOG_DEBUG("cinematics", "prop camera: lens material made");
  return g_material;
}

void ReleaseLensMaterial() {
  if (g_material != nullptr) g_material->Release();
  // Nulling the pointer makes a second release do nothing and lets LensMaterial build a new one
  // later.
  g_material = nullptr;
}

bool LensMaterialHeld() { return g_material != nullptr; }

// Radius 2 gives 5 steps, radius 5 gives 8 and radius 10 reaches the limit of 16.
int32_t LensRingSteps(float radius) { return std::clamp(LensWholePart(radius * 1.6f), 5, 16); }

// Appends to `out` without clearing it. Each ring's outer edge uses the same fraction as the next
// ring's inner edge, so rings 0 to 2 join without a gap, and ring 0 starts at the drop's centre.
void BuildLensRing(const LensDrop& drop, int32_t ring, float width, float height, std::vector<LensRingVertex>* out) {
  const float sx = width / kScreenWidth, sy = height / kScreenHeight;
  const int32_t n = LensRingSteps(drop.radius);
  const float speed = Length2(drop.vx, drop.vy);
  const float ux = speed > 0.0f ? drop.vx / speed : 0.0f;
  const float uy = speed > 0.0f ? drop.vy / speed : 0.0f;
  // Reaches its limit of 1.5 at 400 pixels a second. Only points behind the motion move, so the
  // rearmost point of a drop of radius 10 then trails at 15.
  const float stretch = std::min(1.0f + speed * 0.00125f, 1.5f);
  const float t0 = static_cast<float>(ring) / 3.0f, t1 = static_cast<float>(ring + 1) / 3.0f;
  // Crowds the rings toward the rim: 1/3, 2/3 and 1 become about 0.56, 0.89 and 1.
  const float a = 1.0f - (1.0f - t0) * (1.0f - t0);
  const float b = 1.0f - (1.0f - t1) * (1.0f - t1);
  // Step n repeats the first angle to close the ring.
  for (int32_t i = 0; i <= n; ++i) {
    const float angle = static_cast<float>(i) * kLensTwoPi / static_cast<float>(n);
    float px = drop.radius * std::cos(angle), py = drop.radius * std::sin(angle);
    const float away = -(px * ux + py * uy);
    if (away > 0.0f) {
      px -= ux * away * (stretch - 1.0f);
      py -= uy * away * (stretch - 1.0f);
    }
    const uint8_t noise = LensNoiseAt(LensWholePart(drop.x + px), LensWholePart(drop.y + py));
    // At strength 1 the noise scales a point from 0.5 (byte 0) to 1.5 (byte 247); at strength 0
    // the outline is smooth, so fast drops lose their ragged edge.
    const float m = (static_cast<float>(noise) / 247.0f - 0.5f) * drop.strength + 1.0f;
    const float qx = px * m, qy = py * m;
    // The texture point lies on the opposite side of the centre, up to 8 times as far out, so the
    // drop shows a shrunken, inverted picture of its surroundings. It is divided by the 640 x 480
    // space, which gives 0 to 1 at any real resolution; clamped addressing covers points beyond
    // that.
    out->push_back({(drop.x + qx * a) * sx, (drop.y + qy * a) * sy, (drop.x - 8.0f * t0 * qx) / kScreenWidth,
                    (drop.y - 8.0f * t0 * qy) / kScreenHeight});
    out->push_back({(drop.x + qx * b) * sx, (drop.y + qy * b) * sy, (drop.x - 8.0f * t1 * qx) / kScreenWidth,
                    (drop.y - 8.0f * t1 * qy) / kScreenHeight});
  }
}

void DrawLensDrops(const LensDropTable& table) {
  CRenderer* renderer = GetRenderer();
  CMaterial* material = LensMaterial();
  if (renderer == nullptr || material == nullptr || table.count <= 0) return;
  // The screen copy, bound afresh each frame: texture sets made while a
  // level runs go with it.
  CRenderSurface* screen = renderer->GetBlurTexture();
  const TextureSet* set = renderer->FindTextureSet3(screen, screen, screen, screen);
  for (const TextureSet*& s : material->textureSets) s = set;
  float width = 0.0f, height = 0.0f;
  LensScreenSize(&width, &height);
  std::vector<LensRingVertex> ring;
  const uint32_t white = 0xFFFFFFFFu;
  for (int32_t d = 0; d < table.count; ++d) {
    for (int32_t j = 0; j < 3; ++j) {
      ring.clear();
      BuildLensRing(table.drops[d], j, width, height, &ring);
      auto* primitive = new CRenderPrimitive;
      primitive->formatWord = kLensFormat;
      primitive->type = CRenderPrimitive::kTriangleStrip;
      primitive->SetVertexCount(static_cast<uint32_t>(ring.size()));
      primitive->indexCount = 0;
      RenderItem item;
      if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
        for (uint32_t v = 0; v < ring.size(); ++v) {
          // The vertices are already in screen space, so rhw is 1; with the depth test off, 0.5
          // hides nothing.
          const float position[4] = {ring[v].x, ring[v].y, 0.5f, 1.0f};
          const float uv[2] = {ring[v].u, ring[v].v};
          item.Put(RenderItem::kPosition, v, position, sizeof(position));
          item.Put(RenderItem::kDiffuse, v, &white, sizeof(white));
          item.Put(RenderItem::kTexture0, v, uv, sizeof(uv));
        }
        primitive->Unlock();
        renderer->DrawPrimitive(*primitive, material);
      }
      // Gives up this function's reference on both paths, also when the lock failed and nothing
      // was drawn.
      primitive->Release();
    }
  }
}
