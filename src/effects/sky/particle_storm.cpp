/*
 * Draws a full-screen storm whose noise volume scrolls with camera movement, heading and wind.
 * SetEnabled prepares the noise bytes and the renderer's parts; Update then animates density and
 * depth shift and leaves the frame time for Draw. Draw turns that time and the camera's change
 * since the last draw into scroll offsets, and DrawQuad sends them out as texture coordinates. The
 * noise outlives a renderer, while material and volume are matched to one by serial and remade
 * when it changes. ReadSetting and WriteSettings carry the settings from and to text with the same
 * keys.
 */
#include "effects/sky/particle_storm.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/text/format_text.h"
#include "core/time/game_random.h"
#include "effects/float_to_int.h"
#include "effects/sky/sky_programs.h"
#include "effects/sky/sky_values.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "platform/graphics/texture_layout.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/renderer_serial.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

constexpr float kStormTwoPi = 6.283185f;
constexpr float kStormHalfTurn = 3.14159265f;
// The animations' turn, as the storm has always used it.
constexpr float kAnimationTurn = 6.283192f;
constexpr float kMinimumPeriod = 0.0001f;
constexpr float kMinimumFrameTime = 0.0001f;
constexpr float kTravelScale = 1600.0f;
constexpr float kScrollWrap = 64.0f;
// One over 255, which takes a byte colour to the range 0 to 1.
constexpr float kByteScale = 0.003921569f;
constexpr int kBlurPasses = 4;
// Screen position (x, y, z, rhw), diffuse, coordinate sets of 2, 2 and 3.
constexpr uint32_t kStormFormat = 0x4311;
// The screen quad's pass-through program: position, gradient alpha, three
// coordinate sets.
constexpr uint32_t kStormInstructions = 6;
// One byte a texel (the device's luminance format).
constexpr uint32_t kLuminanceFormat = 0x00;

using namespace render_state;
constexpr StatePair kStormRender[] = {{kAlphaBlend, 0}, {kCullMode, 0}, {kDepthTest, 0}, {kDepthWrite, 0}, {0, 0}};
// Clamped addressing and point filtering for the screen's depth and colour;
// wrapped addressing on all three axes and linear filtering for the noise.
constexpr StatePair kScreenStage[] = {{13, 3}, {14, 3}, {17, 1}, {18, 1}, {0, 0}};
constexpr StatePair kNoiseStage[] = {{13, 1}, {14, 1}, {15, 1}, {17, 2}, {18, 2}, {0, 0}};

float Length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives NaN;
// clamping first prevents that.
float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Sum over the eight lattice corners with smooth weights; at whole-number
// points it is the lattice value itself.
float SampleLattice(const std::vector<float>& lattice, float x, float y, float z) {
  // Coordinates must not be negative: the base index is a plain cast to unsigned, which agrees
  // with floor only from 0 upward.
  const float p[3] = {x, y, z};
  uint32_t base[3];
  float s[3];
  for (int i = 0; i < 3; ++i) {
    const float f = p[i] - std::floor(p[i]);
    // Smooths the fraction so that the slope is 0 at lattice points: 0.25 becomes 0.15625, while
    // 0.5 stays 0.5.
    s[i] = f * f * (3.0f - 2.0f * f);
    base[i] = static_cast<uint32_t>(p[i]);
  }
  float sum = 0.0f;
  for (uint32_t corner = 0; corner < 8; ++corner) {
    float weight = 1.0f;
    uint32_t at[3];
    for (int i = 0; i < 3; ++i) {
      // Bit i of the corner number picks the lower or upper neighbour on axis i, so corner 5 is
      // upper in x and z and lower in y.
      const uint32_t n = (corner >> i) & 1u;
      // The upper neighbour of the last lattice point is the first one, which makes the noise
      // repeat without a seam.
      at[i] = (base[i] + n) % kStormNoiseEdge;
      weight *= n != 0 ? s[i] : 1.0f - s[i];
    }
    if (weight == 0.0f) continue;
    sum += lattice[at[0] + kStormNoiseEdge * at[1] + kStormNoiseEdge * kStormNoiseEdge * at[2]] * weight;
  }
  return sum;
}

void Append(std::string* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  *text += FormatTextV(format, args);
  va_end(args);
}

}  // namespace

// Fills the noise in four steps from one generator. The order of the draws is part of the result:
// the whole lattice comes first, then four numbers for each puff, so reordering them changes the
// noise for the same generator state.
void BuildStormNoise(CRandom& random, std::vector<uint8_t>* out, std::vector<uint8_t>* before_blur) {
  // 1. The lattice.
  std::vector<float> lattice(kStormNoiseBytes);
  // Gives one of 40 levels from 0 to 0.975 in steps of 0.025.
  for (float& value : lattice) value = static_cast<float>(random.NextU32() % 40u) * 0.025f;
  // 2. The puffs: radius, then the centre.
  struct Puff {
    float radius, x, y, z;
  };
  std::vector<Puff> puffs(kStormNoisePuffs);
  for (Puff& puff : puffs) {
    // A draw of 0.5 gives a radius of 0.3875 x 64 = 24.8 texels.
    puff.radius = (random.NextFloat() * 0.525f + 0.125f) * 64.0f;
    puff.x = random.NextFloat() * 64.0f;
    puff.y = random.NextFloat() * 64.0f;
    puff.z = random.NextFloat() * 64.0f;
  }
  // 3. The puffs' sums, at most 127 plus one puff's share (212).
  out->assign(kStormNoiseBytes, 0);
  uint8_t* bytes = out->data();
  for (uint32_t z = 0; z < kStormNoiseEdge; ++z)
    for (uint32_t y = 0; y < kStormNoiseEdge; ++y)
      for (uint32_t x = 0; x < kStormNoiseEdge; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
        const float n = SampleLattice(lattice, fx, fy, fz);
        uint32_t sum = 0;
        for (const Puff& puff : puffs) {
          const float dx = fx - puff.x, dy = fy - puff.y, dz = fz - puff.z;
          const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
          // Texels outside the puff are skipped, which also keeps a negative share out of the
          // conversion below.
          if (puff.radius < d) continue;
          // The share falls off linearly from the puff's centre: halfway out with a lattice value
          // of 0.5 it is 0.5 x 0.5 x 88 = 22. The largest is 0.975 x 88, cut to 85.
          sum += SaturatingTruncate<uint8_t>((puff.radius - d) / puff.radius * n * 88.0f);
          // Stopping here keeps the sum within a byte, since 127 + 85 is 212. It also makes the
          // order of the puffs matter, because later ones are not added once the sum is past 127.
          if (sum > 127) break;
        }
        bytes[x + kStormNoiseEdge * y + kStormNoiseEdge * kStormNoiseEdge * z] = static_cast<uint8_t>(sum);
      }
  if (before_blur != nullptr) *before_blur = *out;
  // 4. Four in-place blurs over x and y within each slice.
  constexpr uint32_t kEdge = kStormNoiseEdge;
  for (int pass = 0; pass < kBlurPasses; ++pass)
    for (uint32_t z = 0; z < kEdge; ++z) {
      uint8_t* slice = bytes + kEdge * kEdge * z;
      for (uint32_t y = 0; y < kEdge; ++y)
        for (uint32_t x = 0; x < kEdge; ++x) {
          // Adding the edge before taking 1 away keeps the unsigned index from going below 0;
          // column 0 then takes the last column as its left neighbour, so the blurred slice still
          // tiles.
          const uint32_t xl = (x + kEdge - 1) % kEdge, xr = (x + 1) % kEdge;
          const uint32_t yu = (y + kEdge - 1) % kEdge, yd = (y + 1) % kEdge;
          // The left and upper neighbours usually hold values already blurred in this pass, the
          // right and lower ones values from before it. The loop order therefore shapes the
          // result, and a separate output buffer would give different noise.
          const uint32_t total = slice[x + kEdge * y] + slice[xl + kEdge * y] + slice[xr + kEdge * y] +
                                 slice[x + kEdge * yu] + slice[x + kEdge * yd];
          slice[x + kEdge * y] = static_cast<uint8_t>(total / 5);
        }
    }
}

void AnimateStormValue(float* timer, float period, float lower, float upper, float dt, float* value) {
  *timer += dt;
  // The timer has already advanced at this point. A period that is too short, or NaN, leaves the
  // value as it was and avoids a division by about 0.
  if (!(period >= kMinimumPeriod)) return;
  // Subtracting the period instead of setting 0 keeps the phase: with a period of 20, a timer of
  // 20.02 goes on from 0.02.
  if (*timer > period) *timer -= period;
  *value = lower + (upper - lower) * 0.5f * std::sin(*timer / period * kAnimationTurn);
}

void StormGradientAlphas(float axis_y, uint8_t vertical_shift, uint8_t* top, uint8_t* bottom) {
  int32_t t, b;
  if (axis_y >= 0.0f) {
    t = 255;
    b = SaturatingTruncate<int32_t>(axis_y * 255.0f);
  } else {
    t = 255 - SaturatingTruncate<int32_t>(-axis_y * 255.0f);
    b = 0;
  }
  *top = static_cast<uint8_t>(std::clamp<int32_t>(std::max<int32_t>(t, vertical_shift), 0, 255));
  *bottom = static_cast<uint8_t>(std::clamp<int32_t>(std::max<int32_t>(b, vertical_shift), 0, 255));
}

// Gives the angle of the axis in the x-z plane, from 0 to a full turn. acos covers only half a
// turn, so a negative az mirrors it: ax 0 and az -1 give 6.283 - 1.571 = 4.712, in quadrant 3.
float StormHeading(float ax, float az, int32_t* quadrant) {
  const float g = std::acos(Clamp1(ax));
  if (az >= 0.0f && ax >= 0.0f) return *quadrant = 0, g;
  if (az >= 0.0f && ax < 0.0f) return *quadrant = 1, g;
  if (az < 0.0f && ax < 0.0f) return *quadrant = 2, kStormTwoPi - g;
  if (az < 0.0f && ax >= 0.0f) return *quadrant = 3, kStormTwoPi - g;
  *quadrant = 4;
  // Reached only when ax or az is NaN, as the four cases above cover all other values.
  return g;
}

// Gives the signed turn since the last heading, where c is the cosine between the two axes. Across
// the seam at a full turn plain subtraction is far too large: from 0.1 to 6.2 it yields 6.1, while
// a level axis really turned by -0.183, which is what acos of c gives.
float StormHeadingDelta(float heading, float last, float c) {
  const float delta = heading - last;
  if (!(std::fabs(delta) >= kStormHalfTurn)) return delta;
  if (heading > last) return -std::acos(Clamp1(c));
  if (heading < last) return std::acos(Clamp1(c));
  return 0.0f;
}

// Takes off one wrap length at most and only above 64: 65 becomes 1, while 64 itself and negative
// values come back unchanged.
float WrapStormScroll(float value) { return value > kScrollWrap ? value - kScrollWrap : value; }

// ---- The storm --------------------------------------------------------------------

CParticleStorm& CParticleStorm::Get() {
  static CParticleStorm storm;
  return storm;
}

CParticleStorm::CParticleStorm() {
  // Run for its side effect: it derives the wind direction from the velocity's initial values.
  SetVelocity(velocity[0], velocity[1], velocity[2]);
  shader_ = SkyProgramShader(shader_program::kStormVertexProgram, kStormInstructions, 0,
                             shader_program::kStormPixelProgram);
  // The result can be ignored, since enabling and drawing try again when the parts are not there.
  MakeRendererParts();
}

bool CParticleStorm::MakeRendererParts() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  const uint32_t serial = RendererSerial(renderer);
  // Both parts must exist and belong to the current renderer; otherwise whatever is held is
  // dropped and both are made anew.
  if (material_ != nullptr && volume_ != nullptr && parts_serial_ == serial) return true;
  ReleaseRendererParts();
  DeviceCustomMaterial* material =
      renderer->CreateCustomMaterial(kStormRender, kScreenStage, kScreenStage, kNoiseStage, kNoiseStage);
  if (material != nullptr) {
    for (int column = 0; column < 5; ++column) material->SetShaderAt(0, column, shader_);
    material_ = material;
  }
  // The volume lies over memory of the storm's own, kept for the run
  // (outside the engine heap and the render-target pool, which both start
  // again with each level); its noise is drawn at the first enable and
  // copied again into a volume made for a later renderer.
  platform::TextureDesc desc;
  desc.kind = platform::TextureKind::kVolume;
  desc.width = desc.height = desc.depth = kStormNoiseEdge;
  desc.format = kLuminanceFormat;
  if (volume_memory_.empty()) volume_memory_.assign(platform::TextureByteSize(desc), 0);
  volume_ = CRenderSurface::OverMemory(CrcString(0, "NoiseMap"), volume_memory_.data(),
                                       static_cast<uint32_t>(volume_memory_.size()), desc);
  if (volume_ != nullptr && noise.size() == kStormNoiseBytes) FillVolume();
  // Recorded even when one part could not be made, so that the next call releases the other half
  // before it tries again.
  parts_renderer_ = renderer;
  parts_serial_ = serial;
  // Remembered from the time of making, because ReleaseLevelParts decides by it whether the parts
  // go with the level.
  parts_resident_ = MaterialsResident();
  if (material_ == nullptr || volume_ == nullptr) {
    LOG_WARN(logcat::kRender, "the storm's material or noise volume could not be made");
    return false;
  }
  return true;
}

// A serial of 0 stands for no parts held, so calling this twice releases nothing twice.
void CParticleStorm::ReleaseRendererParts() {
  // Parts whose renderer is gone went with it and its device: they are only
  // forgotten.
  const bool alive = parts_serial_ != 0 && RendererSerial(parts_renderer_) == parts_serial_;
  if (alive) {
    if (material_ != nullptr) material_->Release();
    if (volume_ != nullptr) volume_->Release();
  }
  material_ = nullptr;
  volume_ = nullptr;
  parts_renderer_ = nullptr;
  parts_serial_ = 0;
  parts_resident_ = false;
}

void CParticleStorm::ReleaseLevelParts() {
  if (parts_serial_ != 0 && !parts_resident_) ReleaseRendererParts();
}

bool CParticleStorm::HasNoiseVolume() const {
  return volume_ != nullptr && parts_serial_ != 0 && parts_serial_ == RendererSerial(GetRenderer());
}

// Needs a volume and the full noise bytes, which the callers check or build first. The noise is
// packed tightly, but the locked volume has its own row and slice pitch, so rows are copied one at
// a time. If the lock fails, the volume keeps its old content.
void CParticleStorm::FillVolume() {
  if (uint8_t* bits = volume_->Lock(0)) {
    const uint32_t row = volume_->LockedPitch(), slice = volume_->LockedSlicePitch();
    for (uint32_t z = 0; z < kStormNoiseEdge; ++z)
      for (uint32_t y = 0; y < kStormNoiseEdge; ++y)
        std::memcpy(bits + z * slice + y * row, &noise[kStormNoiseEdge * (y + kStormNoiseEdge * z)], kStormNoiseEdge);
    volume_->Unlock(0);
  }
}

// Velocity has to be changed through here, or the unit wind direction that Draw uses goes stale.
// The default (0.45, -0.15, 0.09) has length 0.483 and direction (0.932, -0.311, 0.186). A zero
// velocity gets a zero direction instead of a division by 0.
void CParticleStorm::SetVelocity(float x, float y, float z) {
  velocity[0] = x;
  velocity[1] = y;
  velocity[2] = z;
  const float length = Length3(velocity);
  for (int i = 0; i < 3; ++i) wind_direction[i] = length > 0.0f ? velocity[i] / length : 0.0f;
}

void CParticleStorm::RestoreDefaults() {
  // Switching off first hands the renderer its kept depth-write and cull values back. The noise,
  // scroll offsets and animation timers are not reset here.
  SetEnabled(false);
  static constexpr float kVelocity[3] = {0.45f, -0.15f, 0.09f};
  static constexpr float kDepthScale[4] = {0.0f, 0.6f, 0.8f, 1.0f};
  static constexpr float kColour0[4] = {0.5382353f, 0.3235294f, 0.1117647f, 1.0f};
  static constexpr float kColour1[4] = {0.0f, 0.0f, 0.1960784f, 1.0f};
  SetVelocity(kVelocity[0], kVelocity[1], kVelocity[2]);
  std::copy(kDepthScale, kDepthScale + 4, depth_scale);
  depth_bounds[0] = 0.1f;
  depth_bounds[1] = 0.65f;
  depth_shift = 0.12f;
  depth_anim_period = 20.0f;
  density_bounds[0] = 0.2f;
  density_bounds[1] = 0.4f;
  density_scale = 0.25f;
  density_anim_period = 16.0f;
  std::copy(kColour0, kColour0 + 4, color0);
  std::copy(kColour1, kColour1 + 4, color1);
  vertical_shift = 48;
  anim_depth = 0;
  anim_density = 0;
}

bool CParticleStorm::Update(float dt) {
  TraceCall("CParticleStorm::Update");
  // Draw uses this time up and sets it to 0, so a second draw without an update between adds no
  // more wind or travel.
  frame_time = dt;
  if (anim_density == 0) current_density = density_scale;
  else AnimateStormValue(&density_timer, density_anim_period, density_bounds[0], density_bounds[1], dt, &current_density);
  if (anim_depth == 0) {
    current_depth_shift = depth_shift;
  } else {
    AnimateStormValue(&depth_timer, depth_anim_period, depth_bounds[0], depth_bounds[1], dt, &current_depth_shift);
    // The animated value replaces the setting itself: WriteSettings then writes the current shift,
    // and it stays in force when the animation is switched off. The density animation leaves
    // density_scale alone.
    depth_shift = current_depth_shift;
  }
  return true;
}

bool CParticleStorm::BuildOrFindNoise() {
  CRenderer* renderer = GetRenderer();
  // A "Noisemap" the level brings is used as it is.
  if (renderer != nullptr) {
    const uint32_t hash = CrcString(0, "Noisemap");
    if (CTexture* found = renderer->FindTexture(hash)) {
      // The hash is compared because the lookup may answer with a texture of another name. The
      // reference it gave is released in either case.
      const bool own = found->NameHash() == hash;
      found->Release();
      if (own) return true;
    }
  }
  // With a renderer the volume must exist to be filled; without one (the
  // data tool) the noise is only built.
  if (renderer != nullptr && !MakeRendererParts()) {
    LOG_WARN(logcat::kRender, "the storm has no noise volume: it stays off");
    return false;
  }
  // Built once a run: the generator's draws are not repeated.
  if (noise.size() != kStormNoiseBytes) {
    BuildStormNoise(CGameRandom::Get().Generator(CGameRandom::kParticles), &noise);
    ++noise_builds;
  }
  if (volume_ != nullptr) FillVolume();
  return true;
}

void CParticleStorm::SetEnabled(bool on) {
  CRenderer* renderer = GetRenderer();
  if (!on) {
    enabled = 0;
    // Put back only if they were taken, so switching off a storm that is already off leaves the
    // renderer's values alone.
    if (holds_defaults_ && renderer != nullptr) renderer->SetStoredDepthWriteAndCull(kept_depth_write_, kept_cull_);
    holds_defaults_ = false;
    return;
  }
  // A renderer made since the noise was drawn gets a volume of its own,
  // filled from the kept bytes.
  if (noise_ready != 0 && renderer != nullptr && !HasNoiseVolume() && !MakeRendererParts()) noise_ready = 0;
  if (noise_ready == 0) noise_ready = BuildOrFindNoise() ? 1 : 0;
  // Taken once per enabled spell. A second enable would otherwise keep the storm's own zeros as
  // the values to restore.
  if (renderer != nullptr && !holds_defaults_) {
    kept_depth_write_ = renderer->States().lastDepthWrite;
    kept_cull_ = renderer->States().lastCull;
    holds_defaults_ = true;
    renderer->SetStoredDepthWriteAndCull(0, 0);
  }
  // If the noise could not be prepared, the storm stays off although it was asked for.
  enabled = noise_ready;
}

void CParticleStorm::Draw(const VornCamera* camera) {
  TraceCall("CParticleStorm::Draw");
  if (enabled == 0 || camera == nullptr) return;
  const float* world = camera->world.m;
  const float p[3] = {world[12], world[13], world[14]};
  float a[3] = {world[0], world[1], world[2]};
  const float length = Length3(a);
  // An axis of length 0 is left at zero instead of being divided into NaNs, which would stay in
  // the scroll sums from then on.
  if (length > 0.0f)
    for (float& v : a) v /= length;
  // 3. Camera travel.
  if (frame_time >= kMinimumFrameTime)
    for (int i = 0; i < 3; ++i) travel[i] += (p[i] - last_camera[i]) / (frame_time * kTravelScale);
  // 4. Heading.
  const float c = Clamp1(last_axis[0] * a[0] + last_axis[1] * a[1] + last_axis[2] * a[2]);
  int32_t quadrant = 0;
  const float heading = StormHeading(a[0], a[2], &quadrant);
  heading_scroll += StormHeadingDelta(heading, last_heading, c);
  // One correction is enough, because a single step is never more than half a turn.
  if (heading_scroll > kStormTwoPi) heading_scroll -= kStormTwoPi;
  else if (heading_scroll < -kStormTwoPi) heading_scroll += kStormTwoPi;
  // 5. Wind.
  const float c2 = Clamp1(wind_direction[0] * a[0] + wind_direction[1] * a[1] + wind_direction[2] * a[2]);
  // The sine of the angle between wind and camera axis: 0 when the wind blows along the axis, 1
  // when it blows across it. It scales the sideways scroll only.
  float q = std::sin(std::acos(c2));
  // The sine of an acos is never negative, so the direction of the sideways scroll has to come
  // from the axis's z sign.
  if (a[2] < 0.0f) q = -q;
  wind_scroll[0] = WrapStormScroll(wind_scroll[0] + velocity[0] * q * frame_time);
  wind_scroll[1] = WrapStormScroll(wind_scroll[1] + velocity[1] * frame_time);
  wind_scroll[2] = WrapStormScroll(wind_scroll[2] + velocity[2] * frame_time);
  // 6.
  frame_time = 0.0f;
  // Kept for the next draw, whose travel and heading steps are differences from these values. They
  // must be stored after the steps above have used the old ones.
  std::copy(p, p + 3, last_camera);
  std::copy(a, a + 3, last_axis);
  last_heading = heading;
  heading_quadrant = quadrant;
  DrawQuad(a);
}

void CParticleStorm::DrawQuad(const float axis[3]) {
  uint8_t top, bottom;
  StormGradientAlphas(axis[1], vertical_shift, &top, &bottom);
  // The alphas, coordinates and draw count are recorded before the renderer is looked for, so they
  // are kept up to date even when nothing can be drawn.
  last_alphas[0] = top;
  last_alphas[1] = bottom;
  const float u = travel[0] - heading_scroll + wind_scroll[0];
  const float v = travel[1] + wind_scroll[1];
  const float t = travel[2] + wind_scroll[2];
  last_noise_coordinates[0] = u;
  last_noise_coordinates[1] = v;
  last_noise_coordinates[2] = t;
  ++draws;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || !MakeRendererParts()) return;
  const float sw = static_cast<float>(renderer->ScreenWidth()), sh = static_cast<float>(renderer->ScreenHeight());
  const float bw = static_cast<float>(renderer->BackBufferWidth());
  const float bh = static_cast<float>(renderer->BackBufferHeight());
  // The scene's depth and colour and the noise volume, bound afresh each
  // draw: texture sets made while a level runs go with it.
  CTexture* noise_texture = volume_;
  // Only a CConsoleRenderer is asked for its current target and depth; with another renderer the
  // texture set is looked up with nulls in their place.
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  CTexture* scene = console != nullptr ? console->CurrentTarget() : nullptr;
  CRenderSurface* depth = console != nullptr ? console->CurrentDepth() : nullptr;
  const TextureSet* set = renderer->FindTextureSet3(depth, scene, noise_texture, noise_texture);
  for (const TextureSet*& s : material_->textureSets) s = set;
  // Changed only around this draw. The reset to 0 below stands outside the lock's branch, so it
  // also happens when the lock fails.
  if (depth != nullptr) depth->targetViewIndex = 1;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kStormFormat;
  primitive->type = CRenderPrimitive::kTriangleFan;
  primitive->SetVertexCount(4);
  primitive->indexCount = 0;
  RenderItem item;
  // Without locked vertex memory the draw is skipped, but the primitive is still released at the
  // end.
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    // The corners run top left, top right, bottom right, bottom left, and the arrays below follow
    // the same order. As a fan, these four vertices make two triangles without indices.
    const float positions[4][4] = {{0, 0, 0.5f, 1}, {sw, 0, 0.5f, 1}, {sw, sh, 0.5f, 1}, {0, sh, 0.5f, 1}};
    // Only the alpha byte is set: a bottom alpha of 48 becomes 0x30000000. The device blends the
    // two alphas between the top and bottom edges.
    const uint32_t colours[4] = {uint32_t{top} << 24, uint32_t{top} << 24, uint32_t{bottom} << 24,
                                 uint32_t{bottom} << 24};
    // These coordinates count back-buffer pixels instead of running from 0 to 1, and use the back
    // buffer's size where the positions use the screen's.
    const float screen[4][2] = {{0, 0}, {bw, 0}, {bw, bh}, {0, bh}};
    // The screen spans one unit of the noise in u and v, both falling towards the right and the
    // bottom, within a single t slice.
    const float volume[4][3] = {{u, v, t}, {u - 1, v, t}, {u - 1, v - 1, t}, {u, v - 1, t}};
    auto put = [&item](int cursor, uint32_t i, const void* data, uint32_t bytes) {
      const VertexCursor& c = item.cursors[cursor];
      // A component without an address is skipped, and a copy is cut to the component's size when
      // one is given, so it does not run into the next component.
      if (c.address != nullptr) std::memcpy(c.address + i * c.stride, data, std::min(bytes, c.size ? c.size : bytes));
    };
    for (uint32_t i = 0; i < 4; ++i) {
      put(RenderItem::kPosition, i, positions[i], 16);
      put(RenderItem::kDiffuse, i, &colours[i], 4);
      put(RenderItem::kTexture0, i, screen[i], 8);
      put(RenderItem::kTexture0 + 1, i, screen[i], 8);
      put(RenderItem::kTexture0 + 2, i, volume[i], 12);
    }
    primitive->Unlock();
    platform::IGraphicsDevice& device = platform::GraphicsDevice();
    const float shift_density[4] = {0.0f, 0.0f, current_depth_shift, current_density};
    device.SetPixelConstant(0, depth_scale);
    device.SetPixelConstant(1, shift_density);
    device.SetPixelConstant(2, color0);
    device.SetPixelConstant(3, color1);
    renderer->DrawPrimitive(*primitive, material_);
  }
  if (depth != nullptr) depth->targetViewIndex = 0;
  primitive->Release();
}

void CParticleStorm::ReadSetting(CPTree&, CPTreeScope* entry) {
  // Counts unknown keys too, which the switch below passes over in silence.
  ++keys_read;
  SkyValues v(entry);
  float f[4];
  int32_t n[4];
  // Stops at the first value that cannot be read. Callers then change nothing, so a short entry
  // keeps the old setting whole.
  auto integers = [&v, &n](int count) {
    for (int i = 0; i < count; ++i)
      if (!v.Integer(&n[i])) return false;
    return true;
  };
  auto colour = [&](float out[4]) {
    if (!integers(4)) return;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(n[i]) * kByteScale;
  };
  // Equal bounds are accepted. Reversed ones, or a NaN, leave the old pair in place and are
  // logged.
  auto bounds = [&](float out[2]) {
    if (!v.Numbers(f, 2)) return;
    if (f[1] >= f[0]) {
      std::copy(f, f + 2, out);
      return;
    }
    LOG_WARN(logcat::kRender,
             "level.sky: line %u: ParticleStormInfo %s(%g, %g): an upper bound below the lower is refused",
             entry->Line(), entry->NameHash() == CrcStringConst("depthBounds") ? "depthBounds" : "densityBounds",
             static_cast<double>(f[0]), static_cast<double>(f[1]));
  };
  switch (entry->NameHash()) {
    case CrcStringConst("enable"):
      // Acts at once, while later entries still count, since Update and Draw read the settings
      // afresh each time.
      if (integers(1)) SetEnabled(n[0] != 0);
      break;
    case CrcStringConst("depthScale"):
      if (v.Numbers(f, 4)) std::copy(f, f + 4, depth_scale);
      break;
    case CrcStringConst("depthShift"): v.Number(&depth_shift); break;
    case CrcStringConst("densityScale"): v.Number(&density_scale); break;
    case CrcStringConst("verticalShift"):
      // Only the low byte is kept, so 300 becomes 44 and -1 becomes 255.
      if (integers(1)) vertical_shift = static_cast<uint8_t>(static_cast<uint32_t>(n[0]) & 0xFFu);
      break;
    case CrcStringConst("color0"): colour(color0); break;
    case CrcStringConst("color1"): colour(color1); break;
    case CrcStringConst("velocity"):
      if (v.Numbers(f, 3)) SetVelocity(f[0], f[1], f[2]);
      break;
    case CrcStringConst("depthBounds"): bounds(depth_bounds); break;
    case CrcStringConst("densityBounds"): bounds(density_bounds); break;
    case CrcStringConst("densityAnimPeriod"): v.Number(&density_anim_period); break;
    case CrcStringConst("depthAnimPeriod"): v.Number(&depth_anim_period); break;
    case CrcStringConst("animDepth"):
      if (integers(1)) anim_depth = n[0] != 0 ? 1 : 0;
      break;
    case CrcStringConst("animDensity"):
      if (integers(1)) anim_density = n[0] != 0 ? 1 : 0;
      break;
    default: break;
  }
}

// Writes the block with the keys that ReadSetting knows, so a key renamed in one place must be
// renamed in the other.
std::string CParticleStorm::WriteSettings() const {
  auto d = [](float x) { return static_cast<double>(x); };
  // Colours go back to whole bytes with the fraction cut off: the default 0.5382353 is written as
  // 137 and reads back as about 0.53725.
  auto c = [](float x) { return static_cast<int>(SaturatingTruncate<int32_t>(x * 255.0f)); };
  std::string text = "ParticleStormInfo()\n{\n";
  Append(&text, "\tenable(%d);\n", enabled != 0 ? 1 : 0);
  Append(&text, "\tdepthScale(%f, %f, %f, %f);\n", d(depth_scale[0]), d(depth_scale[1]), d(depth_scale[2]),
                     d(depth_scale[3]));
  Append(&text, "\tdepthShift(%f);\n", d(depth_shift));
  Append(&text, "\tdensityScale(%f);\n", d(density_scale));
  Append(&text, "\tverticalShift(%d);\n", static_cast<int>(vertical_shift));
  Append(&text, "\tcolor0(%d, %d, %d, %d);\n", c(color0[0]), c(color0[1]), c(color0[2]), c(color0[3]));
  Append(&text, "\tcolor1(%d, %d, %d, %d);\n", c(color1[0]), c(color1[1]), c(color1[2]), c(color1[3]));
  Append(&text, "\tvelocity(%f, %f, %f);\n", d(velocity[0]), d(velocity[1]), d(velocity[2]));
  Append(&text, "\tdepthBounds(%f, %f);\n", d(depth_bounds[0]), d(depth_bounds[1]));
  Append(&text, "\tdensityBounds(%f, %f);\n", d(density_bounds[0]), d(density_bounds[1]));
  Append(&text, "\tdensityAnimPeriod(%f);\n", d(density_anim_period));
  Append(&text, "\tdepthAnimPeriod(%f);\n", d(depth_anim_period));
  Append(&text, "\tanimDepth(%d);\n", anim_depth != 0 ? 1 : 0);
  Append(&text, "\tanimDensity(%d);\n", anim_density != 0 ? 1 : 0);
  text += "}\n\n";
  return text;
}
