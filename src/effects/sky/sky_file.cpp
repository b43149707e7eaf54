// The sky file reader: a table of blocks (name hash -> entry reader) and,
// per block, a table of entries (name hash -> bounded setter). Each entry's
// values are taken in order; an entry whose values are missing or of the
// wrong kind changes nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/data_tree.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_flat.h"
#include "effects/sky/sky_planet.h"
#include "effects/sky/sky_values.h"
#include "effects/sky/particle_storm.h"
#include "effects/sky/screen_bloom.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/water_effect.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Clamps before narrowing, so 300 is stored as 255 and -5 as 0 instead of wrapping around in the
// byte.
uint8_t Channel(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Three integer channels R, G, B into a colour; alpha 255 unless `keep_alpha`.
bool ReadColour(SkyValues& v, SkyColour* colour, bool keep_alpha = false) {
  // All three integers are read into locals before the colour is touched, so an entry with only
  // two channels leaves the old colour whole.
  int32_t c[3];
  if (!v.Integer(&c[0]) || !v.Integer(&c[1]) || !v.Integer(&c[2])) return false;
  colour->r = Channel(c[0]);
  colour->g = Channel(c[1]);
  colour->b = Channel(c[2]);
  // SunAmbient passes keep_alpha, so its alpha stays whatever it was before the entry; the other
  // callers get an opaque colour.
  if (!keep_alpha) colour->a = 255;
  return true;
}

// Stores exactly 0 or 1 for whatever integer was given, so -3 becomes 1. A missing or non-integer
// value leaves the flag as it was.
bool ReadFlag(SkyValues& v, uint8_t* flag) {
  int32_t i;
  if (!v.Integer(&i)) return false;
  *flag = i != 0 ? 1 : 0;
  return true;
}

// Copies at most `bytes - 1` characters and a terminator.
void CopyName(char* out, size_t bytes, const char* in) {
  // A name that is too long is shortened here, whereas StoreCutName refuses it. `bytes` must be at
  // least 1, since `bytes - 1` would wrap around at 0.
  const size_t n = std::min(std::strlen(in), bytes - 1);
  std::memcpy(out, in, n);
  out[n] = '\0';
}

// The name cut at its first "."; false (nothing stored) when the cut name
// does not fit with its terminator.
bool StoreCutName(char* out, size_t bytes, const char* in) {
  // The cut is at the first dot and not the last: "sky.v2.dds" is stored as "sky". A name without
  // a dot is taken whole, and one that starts with a dot is stored as an empty name.
  const char* dot = std::strchr(in, '.');
  const size_t n = dot != nullptr ? static_cast<size_t>(dot - in) : std::strlen(in);
  if (n >= bytes) return false;
  std::memcpy(out, in, n);
  out[n] = '\0';
  return true;
}

// There is no clamp here: 255 gives 1.0 and 510 gives 2.0. The dome lights can therefore be
// brighter than 1; DomeVertexColour clamps the sum when it bakes the vertices.
void Colour255(const float in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = in[i] / 255.0f;
}

// One row of a block's table. `read` is a plain function pointer, so its lambdas cannot capture
// anything and reach the settings only through `target`. `tree` and `entry` are passed along for
// readers that walk nested entries (Light, WaterBody) or report a line number (TileSize,
// DomeSize).
template <class Target>
struct EntryRow {
  uint32_t hash;
  void (*read)(Target& target, SkyValues& v, CPTree& tree, CPTreeScope* entry);
};

// Walks the block's entries through a table.
template <class Target, size_t N>
void ReadEntries(CPTree& tree, CPTreeScope* block, Target& target, const EntryRow<Target> (&rows)[N]) {
  // NextScope moves on by one entry at each call with the same block and returns null at the end.
  // Entries are applied in file order, so when a plain value is given twice the later one stays.
  for (CPTreeScope* entry = tree.NextScope(block); entry != nullptr; entry = tree.NextScope(block)) {
    for (const EntryRow<Target>& row : rows) {
      // The rows are searched in order and the first match ends the search. An entry whose hash is
      // in no row is passed over without a message.
      if (row.hash != entry->NameHash()) continue;
      // Each entry gets its own SkyValues, so its reader starts at the first value whatever the
      // entry before it consumed.
      SkyValues v(entry);
      row.read(target, v, tree, entry);
      break;
    }
  }
}

using Sky = CSky;

std::string FormatLine(const char* name, uint32_t line, const char* message) {
  return std::string(name) + ": line " + std::to_string(line) + ": " + message;
}

// ---- SkyInfo -----------------------------------------------------------------

template <int I>
void WindValue(Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
  // The slot is a template argument because a table row can hold only a plain function pointer.
  // The rows of kSkyInfo bind slots 0 to 5, so their order there must match what the users of
  // `wind` expect at each index.
  v.Number(&s.settings.wind[I]);
}

const EntryRow<Sky> kSkyInfo[] = {
    {CrcStringConst("FogColor"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadColour(v, &s.settings.fog_colour); }},
    {CrcStringConst("FogRange"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // The pair goes through a local array so that an entry with a single number changes neither
       // end of the range.
       float r[2];
       if (v.Numbers(r, 2)) {
         s.settings.fog_start = r[0];
         s.settings.fog_end = r[1];
       }
     }},
    {CrcStringConst("FogDensity"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.fog_density); }},
    {CrcStringConst("FogType"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Integer(&s.settings.fog_type); }},
    {CrcStringConst("VisibilityRange"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.visibility_range); }},
    {CrcStringConst("AmbientColor"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadColour(v, &s.settings.ambient_colour); }},
    {CrcStringConst("Antialias"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &s.settings.antialias); }},
    {CrcStringConst("AntialiasFactor"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.antialias_factor); }},
    {CrcStringConst("HeatShimmer"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &s.settings.heat_shimmer); }},
    {CrcStringConst("HeatDistort"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.heat_distort); }},
    {CrcStringConst("HeatSpeed"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.heat_speed); }},
    {CrcStringConst("HeatUVScale"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       if (v.Numbers(r, 2)) std::copy(r, r + 2, s.settings.heat_uv_scale);
     }},
    {CrcStringConst("HeatDist"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.settings.heat_distance); }},
    {CrcStringConst("HeatHeights"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[4];
       if (v.Numbers(r, 4)) std::copy(r, r + 4, s.settings.heat_heights);
     }},
    {CrcStringConst("Enable"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // This replaces the whole flag word, the planet bit included. PlanetInfo's Enable changes
       // just that one bit, so it has an effect only when its block comes after this entry in the
       // file; an Enable here that comes later overwrites it.
       int32_t i;
       if (v.Integer(&i)) s.settings.flags = static_cast<uint32_t>(i);
     }},
    {CrcStringConst("WindDirection"), WindValue<0>},
    {CrcStringConst("WindDirectionChangeSpeed"), WindValue<1>},
    {CrcStringConst("WindMinSpeed"), WindValue<2>},
    {CrcStringConst("WindMaxSpeed"), WindValue<3>},
    {CrcStringConst("WindMaxAcceleration"), WindValue<4>},
    {CrcStringConst("WindGustFrequency"), WindValue<5>},
};

// ---- SunInfo -------------------------------------------------------------------

const EntryRow<Sky> kSunInfo[] = {
    {CrcStringConst("Angle"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float a;
       // The file gives degrees and the settings keep radians: 90 is stored as about 1.5708.
       if (v.Number(&a)) s.settings.sun_angle = a * kDegrees;
     }},
    {CrcStringConst("Color"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadColour(v, &s.settings.sun_colour); }},
    {CrcStringConst("Texture"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       const char* name;
       // The sun's texture name keeps its extension and is shortened if too long, unlike the
       // planet, flat and dome names, which are cut at the dot.
       if (v.String(&name)) CopyName(s.settings.sun_texture, sizeof s.settings.sun_texture, name);
     }},
    {CrcStringConst("SunAmbient"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadColour(v, &s.settings.sun_ambient, true); }},
    {CrcStringConst("SunPosition"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       if (v.Numbers(r, 2)) std::copy(r, r + 2, s.settings.sun_position);
     }},
    {CrcStringConst("SunShadowScale"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float f;
       if (!v.Number(&f)) return;
       // Out-of-range scales are pulled in and not refused: 1.5 is stored as 1, and the renderer
       // is given that clamped value.
       s.settings.sun_shadow_scale = std::clamp(f, 0.0f, 1.0f);
       // Set at once as the renderer's shadow scale (the level's shadowed entries).
       if (CRenderer* renderer = GetRenderer()) renderer->SetShadowScale(s.settings.sun_shadow_scale);
     }},
};

// ---- PlanetInfo ------------------------------------------------------------------

const EntryRow<Sky> kPlanetInfo[] = {
    {CrcStringConst("Texture"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // Names fill the slots in order. The first missing name ends the entry and leaves the
       // remaining slots as they were, while a name that is too long skips only its own slot and
       // the next name still goes to the next slot.
       for (auto& texture : s.planet.textures) {
         const char* name;
         if (!v.String(&name)) return;
         StoreCutName(texture, sizeof texture, name);
       }
     }},
    {CrcStringConst("Position"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       if (!v.Numbers(r, 2)) return;
       s.planet.azimuth = r[0] * kDegrees;
       s.planet.elevation = r[1] * kDegrees;
     }},
    {CrcStringConst("Rotation"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[3];
       if (!v.Numbers(r, 3)) return;
       for (int i = 0; i < 3; ++i) s.planet.rotation[i] = r[i] * kDegrees;
     }},
    {CrcStringConst("Size"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float f;
       // The size is an angle too, given in degrees and kept in radians.
       if (v.Number(&f)) s.planet.size = f * kDegrees;
     }},
    {CrcStringConst("Enable"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       int32_t i;
       if (!v.Integer(&i)) return;
       // Only the planet's bit is changed, so the dome and flat layer bits set by SkyInfo survive.
       // CSky::Render tests this bit before it draws the planet.
       if (i != 0) s.settings.flags |= CSky::kPlanetFlag;
       else s.settings.flags &= ~CSky::kPlanetFlag;
     }},
};

// ---- FlatInfo ---------------------------------------------------------------------

const EntryRow<Sky> kFlatInfo[] = {
    {CrcStringConst("Height"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float h[2];
       if (!v.Number(&h[0])) return;
       // The second height is optional: Height(200) sets both to 200, while Height(200, 300) sets
       // them apart.
       if (!v.Number(&h[1])) h[1] = h[0];
       s.flat.heights[0] = h[0];
       s.flat.heights[1] = h[1];
     }},
    {CrcStringConst("Texture"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // Two layers only: a third name is ignored, as is a name too long
       // for its layer.
       const char* name;
       // The name is tested before the counter, and nothing is changed on either exit, so
       // `last_layer` still points at the last layer that was accepted.
       if (!v.String(&name) || s.flat.layer_counter >= 2) return;
       SkyFlatSettings::Layer& layer = s.flat.layers[s.flat.layer_counter];
       if (!StoreCutName(layer.texture, sizeof layer.texture, name)) return;
       // `last_layer` takes the index just filled and the counter moves past it: after the first
       // name they are 0 and 1, after the second 1 and 2. TextureSpeed depends on `last_layer`, so
       // the two must be updated together.
       s.flat.last_layer = s.flat.layer_counter++;
     }},
    {CrcStringConst("TextureSpeed"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       // A speed belongs to the Texture entry before it. Until a file's first accepted texture
       // `last_layer` is -1, and the check keeps that from being used as an index.
       if (s.flat.last_layer < 0 || !v.Numbers(r, 2)) return;
       std::copy(r, r + 2, s.flat.layers[s.flat.last_layer].speed);
     }},
    {CrcStringConst("Color"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       int32_t c[4];
       for (int32_t& x : c)
         if (!v.Integer(&x)) return;
       // The braces fill SkyColour in the order its members are declared, so the file's third
       // value goes into the first member and its first value into the third. Reordering the
       // members of SkyColour would swap channels here without a compile error.
       s.settings.flat_colour = {Channel(c[2]), Channel(c[1]), Channel(c[0]), Channel(c[3])};
     }},
    {CrcStringConst("Modulate"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Integer(&s.flat.modulate); }},
    {CrcStringConst("TileSize"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope* entry) {
       // The value is stored even when the warning is given. The test is written as "not above 0"
       // so that it also catches a NaN, which a plain `<= 0` would let through.
       if (v.Number(&s.flat.tile_size) && !(s.flat.tile_size > 0.0f))
         LOG_WARN(logcat::kRender, "level.sky: line %u: FlatInfo TileSize(%g): not above 0, the cloud layer is not drawn",
                  entry->Line(), static_cast<double>(s.flat.tile_size));
     }},
    {CrcStringConst("FadeEnable"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &s.flat.fade_enable); }},
    {CrcStringConst("FadeRange"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       if (v.Numbers(r, 2)) std::copy(r, r + 2, s.flat.fade_range);
     }},
};

// ---- DomeInfo ----------------------------------------------------------------------

const EntryRow<SkyLight> kLightEntries[] = {
    {CrcStringConst("Position"),
     [](SkyLight& l, SkyValues& v, CPTree&, CPTreeScope*) {
       float r[2];
       if (!v.Numbers(r, 2)) return;
       l.azimuth = r[0] * kDegrees;
       l.elevation = r[1] * kDegrees;
       // Turns the two angles into a unit vector with y up: azimuth 0 and elevation 0 give (1, 0,
       // 0), azimuth 90 gives (0, 0, 1), and elevation 90 gives (0, 1, 0). DomeVertexColour
       // measures its chord distance from this vector, so it must be refreshed whenever the angles
       // change.
       l.direction[0] = std::cos(l.elevation) * std::cos(l.azimuth);
       l.direction[1] = std::sin(l.elevation);
       l.direction[2] = std::cos(l.elevation) * std::sin(l.azimuth);
     }},
    {CrcStringConst("Color"),
     [](SkyLight& l, SkyValues& v, CPTree&, CPTreeScope*) {
       float c[3];
       if (v.Numbers(c, 3)) Colour255(c, l.colour);
     }},
    {CrcStringConst("Range"), [](SkyLight& l, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&l.range); }},
    {CrcStringConst("Attenuation"), [](SkyLight& l, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&l.attenuation); }},
    {CrcStringConst("SunRelative"), [](SkyLight& l, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &l.sun_relative); }},
};

// A strike's optional thunder: a cue name, then its delay.
void ReadThunder(SkyValues& v, SkyStrike* strike) {
  const char* name;
  if (!v.String(&name)) return;
  // An empty name is stored as hash 0 and not as the hash of an empty string. The delay after it
  // is optional, and without it the strike keeps its default delay.
  strike->thunder = name[0] != '\0' ? CrcString(0, name) : 0;
  CopyName(strike->thunder_name, sizeof strike->thunder_name, name);
  v.Number(&strike->thunder_delay);
}

const EntryRow<Sky> kDomeInfo[] = {
    {CrcStringConst("Texture"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       const char* name;
       // The full name must fit, extension included, before it is cut. A longer one leaves the
       // previous texture name in place.
       if (v.String(&name) && std::strlen(name) < sizeof s.dome.texture)
         StoreCutName(s.dome.texture, sizeof s.dome.texture, name);
     }},
    {CrcStringConst("Angle"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float a;
       // The dome's angle is kept as a fraction of a full turn and not in radians: 90 degrees
       // becomes 0.25, which BuildDomeGeometry multiplies by two pi.
       if (v.Number(&a)) s.dome.angle = a * (1.0f / 360.0f);
     }},
    {CrcStringConst("Ambient"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float c[3];
       if (v.Numbers(c, 3)) Colour255(c, s.dome.ambient);
     }},
    {CrcStringConst("DomeSize"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope* entry) {
       // The dome's vertices of 12 patches must stay within 16-bit indices.
       int32_t n;
       if (!v.Integer(&n)) return;
       // The dome has 12 * (n + 1)^2 vertices. At 72 that is 12 * 5329 = 63948, which 16-bit
       // indices can reach; at 73 it would be 12 * 5476 = 65712, which they cannot. The lower
       // bound of 1 is the smallest size BuildDomeGeometry accepts.
       s.dome.size = std::clamp(n, 1, 72);
       if (s.dome.size != n)
         LOG_WARN(logcat::kRender, "level.sky: line %u: DomeInfo DomeSize(%d): clamped to %d", entry->Line(), n,
                  s.dome.size);
     }},
    {CrcStringConst("IntensityScale"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.dome.intensity_scale); }},
    {CrcStringConst("Light"),
     [](Sky& s, SkyValues& v, CPTree& tree, CPTreeScope* entry) {
       int32_t i;
       // The index chooses a slot of the fixed `lights` array, so anything outside 0 to kLights -
       // 1 drops the entry together with its nested ones.
       if (!v.Integer(&i) || i < 0 || i >= CSky::kLights) return;
       // The light's own entries are nested in this one and go through their own table. Those that
       // are not given leave the light's fields at their earlier values.
       ReadEntries(tree, entry, s.lights[i], kLightEntries);
     }},
    {CrcStringConst("BloomLights"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &s.bloom_lights); }},
    {CrcStringConst("DynLightEnable"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { ReadFlag(v, &s.lightning_enabled); }},
    {CrcStringConst("DynLightDelay"), [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&s.strike_interval); }},
    {CrcStringConst("RealtimeLight"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // The eight numbers are the colour in 0..255 (0 to 2), the position (3 to 5), the range (6)
       // and the duration (7). The thunder follows them and may be left out; the strike is added
       // either way.
       float f[8];
       if (!v.Numbers(f, 8)) return;
       SkyStrike strike;
       Colour255(f, strike.colour);
       std::copy(f + 3, f + 6, strike.position);
       strike.range = f[6];
       strike.duration = f[7];
       ReadThunder(v, &strike);
       s.AddRealtimeLight(strike);
     }},
    {CrcStringConst("DynLight"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       // The seven numbers are the colour in 0..255 (0 to 2), the range (3), two angles in degrees
       // (4 and 5) and the duration (6). A direction takes the place of RealtimeLight's position,
       // and the angles are also kept as given in `direction_degrees`.
       float f[7];
       if (!v.Numbers(f, 7)) return;
       SkyStrike strike;
       Colour255(f, strike.colour);
       strike.range = f[3];
       strike.direction_degrees[0] = f[4];
       strike.direction_degrees[1] = f[5];
       const float a = f[4] * kDegrees, e = f[5] * kDegrees;
       // Here the first angle is measured from the z axis, whereas a dome light's azimuth starts
       // at the x axis, so the two entries do not share one convention. Angles 0 and 0 give (0, 0,
       // 1).
       const float d[3] = {std::sin(a), std::sin(e), std::cos(a)};
       const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
       // The direction is normalised and pushed out to 1500 units. Angles of 90 and 90 give (1, 1,
       // 0), whose length is about 1.414, so the position is about (1060.7, 1060.7, 0).
       for (int i = 0; i < 3; ++i) strike.position[i] = length > 0.0f ? d[i] / length * 1500.0f : 0.0f;
       strike.duration = f[6];
       ReadThunder(v, &strike);
       s.AddDynLight(strike);
     }},
};

// ---- ScatterInfo -------------------------------------------------------------------

template <float ScatterSettings::*Field>
void ScatterValue(Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
  // The field is a pointer-to-member template argument, which lets one function serve the six
  // single-number entries of the table below.
  v.Number(&(s.scatter.*Field));
}

const EntryRow<Sky> kScatterInfo[] = {
    {CrcStringConst("Rayleigh"), ScatterValue<&ScatterSettings::rayleigh>},
    {CrcStringConst("Mie"), ScatterValue<&ScatterSettings::mie>},
    {CrcStringConst("HG"), ScatterValue<&ScatterSettings::hg>},
    {CrcStringConst("Extinction"), ScatterValue<&ScatterSettings::extinction>},
    {CrcStringConst("InScattering"), ScatterValue<&ScatterSettings::in_scattering>},
    {CrcStringConst("SunIntensity"), ScatterValue<&ScatterSettings::sun_intensity>},
    {CrcStringConst("SunColor"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float c[3];
       // These three numbers are stored as given, without the division by 255 that the dome and
       // water colours get.
       if (v.Numbers(c, 3)) std::copy(c, c + 3, s.scatter.sun_colour);
     }},
};

// ---- WaterInfo ---------------------------------------------------------------------
//
// The renderer's water (`CWater`) and its bodies. Five entries are known by
// their name hashes alone; each also answers to a readable name of ours.

constexpr uint32_t kTransparencyHash = 0xba96d9c2u;
constexpr uint32_t kWaterBodyHash = 0xe12a302bu;
constexpr uint32_t kBaseTextureHash = 0xabf93f49u;
constexpr uint32_t kWaveVectorAHash = 0x5f38c860u;
constexpr uint32_t kWaveVectorBHash = 0xa4dbe374u;

// Three channels 0..255 over 255, with the field's own alpha.
void WaterColour(SkyValues& v, float (&out)[4], float alpha) {
  float c[3];
  if (!v.Numbers(c, 3)) return;
  // Unlike Colour255 this clamps first, so 300 gives 1.0 and the result stays within 0 to 1. The
  // alpha comes from the caller because the entry holds only three channels.
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(c[i], 0.0f, 255.0f) / 255.0f;
  out[3] = alpha;
}

template <uint32_t Bit>
void WaterFlag(WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) {
  int32_t on;
  if (!v.Integer(&on)) return;
  // Sets or clears just this entry's bit and keeps the others: with mode 0x3, a Reflect of 0
  // clears 0x2 and leaves 0x1.
  w.mode = on != 0 ? (w.mode | Bit) : (w.mode & ~Bit);
}

template <float (WaterEntry::*Field)[4]>
void WaterVector(WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) {
  float f[4];
  if (v.Numbers(f, 4)) std::copy(f, f + 4, w.*Field);
}

template <int First>
void WaterScroll(WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) {
  float f[2];
  // `First` is the pair's offset in `scroll`: UVScroll0 fills elements 0 and 1, UVScroll1 fills 2
  // and 3.
  if (v.Numbers(f, 2)) std::copy(f, f + 2, w.scroll + First);
}

// Several rows lead to the same field under two names, such as WaterColorNear and WaterColor0. If
// a body gives both, the one later in the file stays. Both rows of a pair have to be changed
// together.
const EntryRow<WaterEntry> kWaterBodyEntries[] = {
    {CrcStringConst("UVScroll0"), WaterScroll<0>},
    {CrcStringConst("UVScroll1"), WaterScroll<2>},
    {CrcStringConst("SpecularColor"),
     [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { WaterColour(v, w.colourA, 0.5f); }},
    {CrcStringConst("WaterColorNear"),
     [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { WaterColour(v, w.colourB, 0.75f); }},
    {CrcStringConst("WaterColor0"),
     [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { WaterColour(v, w.colourB, 0.75f); }},
    {CrcStringConst("WaterColorFar"),
     [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { WaterColour(v, w.colourC, 0.25f); }},
    {CrcStringConst("WaterColor1"),
     [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { WaterColour(v, w.colourC, 0.25f); }},
    {CrcStringConst("WaveSpeed"), WaterVector<&WaterEntry::waveC>},
    {CrcStringConst("WaveHeight"), WaterVector<&WaterEntry::waveD>},
    {CrcStringConst("DistortionAmount"), [](WaterEntry& w, SkyValues& v, CPTree&, CPTreeScope*) { v.Number(&w.scale); }},
    {CrcStringConst("Bloom"), WaterFlag<0x1u>},
    {CrcStringConst("Reflect"), WaterFlag<0x2u>},
    {CrcStringConst("AlphaBlend"), WaterFlag<0x4u>},
    {kBaseTextureHash, WaterFlag<0x8u>},
    {CrcStringConst("BaseTexture"), WaterFlag<0x8u>},
    {CrcStringConst("Refract"), WaterFlag<0x10u>},
    {kWaveVectorAHash, WaterVector<&WaterEntry::waveA>},
    {CrcStringConst("WaveVectorA"), WaterVector<&WaterEntry::waveA>},
    {kWaveVectorBHash, WaterVector<&WaterEntry::waveB>},
    {CrcStringConst("WaveVectorB"), WaterVector<&WaterEntry::waveB>},
};

void ReadTransparency(Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
  float f;
  if (!v.Number(&f)) return;
  s.water.transparency = std::clamp(f, 0.0f, 1.0f);
  // This only sets the value on the renderer's side. ReadWaterSetting passes it on with
  // SetReflectionLevel once the whole block has been read.
  CWater::Get().reflectionLevel = s.water.transparency;
}

// A body named by its CrcString: ignored when the renderer's water has no
// body of that name; else named, filled and marked configured.
void ReadWaterBody(Sky& s, SkyValues& v, CPTree& tree, CPTreeScope* entry) {
  const char* name;
  if (!v.String(&name)) return;
  // Counted before the lookup, so the gap between `bodies_named` and `bodies_configured` is the
  // number of names for which the renderer had no body.
  ++s.water.bodies_named;
  WaterEntry* body = CWater::Get().FindByMaterialName(CrcString(0, name));
  if (body == nullptr) return;
  CopyEntryName(body->name, name);
  ReadEntries(tree, entry, *body, kWaterBodyEntries);
  // Marked only after the nested entries have been applied. ReadWaterSetting clears the configured
  // marks before the block, so this mark means the body was named by the block being read.
  body->configured = 1;
  body->upload = 1;
  ++s.water.bodies_configured;
}

const EntryRow<Sky> kWaterInfo[] = {
    {CrcStringConst("Reflection"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       int32_t on;
       if (!v.Integer(&on)) return;
       s.water.reflection = on != 0 ? 1 : 0;
       // The sky's copy and the renderer's switch are set together. CreateTargets runs after the
       // block, so it sees the final value whatever the order of the entries.
       CWater::Get().enabled = s.water.reflection;
     }},
    {CrcStringConst("ReflectionHeight"),
     [](Sky& s, SkyValues& v, CPTree&, CPTreeScope*) {
       float h;
       if (!v.Number(&h)) return;
       s.water.reflection_height = h;
       CWater::Get().waterHeight = h;
       // Also the physics layer's water level, at once.
       SetPhysicsWaterLevel(h);
     }},
    {kTransparencyHash, ReadTransparency},
    {CrcStringConst("Transparency"), ReadTransparency},
    {kWaterBodyHash, ReadWaterBody},
    {CrcStringConst("WaterBody"), ReadWaterBody},
};

}  // namespace


namespace {

// Collects the parse errors of one read. It lives on ReadSkyText's stack and is handed to the tree
// as an untyped context, so ReportReadError must cast it back to exactly this type.
struct ReadReport {
  const char* name;
  uint32_t errors = 0;
  std::string first;
};

void ReportReadError(void* context, const char*, uint32_t, uint32_t line, const char* message) {
  auto* report = static_cast<ReadReport*>(context);
  // Only the first message is kept, and at most eight are logged, but the count goes on: a file
  // with 12 errors logs 8 lines and reports 12.
  if (report->errors++ == 0) report->first = FormatLine(report->name, line, message);
  if (report->errors <= 8) LOG_WARN(logcat::kRender, "%s", FormatLine(report->name, line, message).c_str());
}

}  // namespace

// Parses the text into a tree, then applies its blocks one by one in file order to this object and
// to the bloom, storm, water and voxel objects. Nothing is reset first, so settings that the text
// does not give keep their values. It returns false, with no block applied, when the tree cannot
// be loaded; building the planet, flat layer and dome is left to the caller.
bool CSky::ReadSkyText(const char* name, const uint8_t* data, uint32_t size) {
  CPTree tree;
  ReadReport report{name, 0, {}};
  tree.SetErrorHandler(&ReportReadError, &report);
  const bool loaded = tree.LoadFromMemory(name, data, size);
  // Copied out before the result is checked, so that the error count and first message are also
  // there after a failed load.
  read_errors = report.errors;
  first_read_error = report.first;
  if (!loaded) {
    LOG_WARN(logcat::kRender, "%s: not read: %s", name, tree.LastError());
    return false;
  }
  blocks_read = 0;
  // The walk below relies on the root's cursor, so it is put back to the start first.
  tree.Root()->ResetCursors();
  for (CPTreeScope* block = tree.NextScope(tree.Root()); block != nullptr; block = tree.NextScope(tree.Root())) {
    ++blocks_read;
    // The hashes are compile-time case labels, so two block names with the same hash would not
    // compile.
    switch (block->NameHash()) {
      case CrcStringConst("SkyInfo"): ReadEntries(tree, block, *this, kSkyInfo); break;
      case CrcStringConst("SunInfo"): ReadEntries(tree, block, *this, kSunInfo); break;
      case CrcStringConst("PlanetInfo"): ReadEntries(tree, block, *this, kPlanetInfo); break;
      case CrcStringConst("FlatInfo"): ReadEntries(tree, block, *this, kFlatInfo); break;
      case CrcStringConst("DomeInfo"): ReadEntries(tree, block, *this, kDomeInfo); break;
      case CrcStringConst("ScatterInfo"):
        ReadEntries(tree, block, *this, kScatterInfo);
        // The derived constants are computed once, after all of the block's entries, since they
        // depend on the finished set of values.
        UpdateScatterConstants();
        break;
      case CrcStringConst("EnvTexture"): {
        // EnvTexture has no entries of its own: its name is a value of the block itself, so the
        // values are read from `block` directly.
        SkyValues v(block);
        const char* texture;
        if (v.String(&texture)) CopyName(settings.env_texture, sizeof settings.env_texture, texture);
        break;
      }
      case CrcStringConst("BloomInfo"):
        for (CPTreeScope* entry = tree.NextScope(block); entry != nullptr; entry = tree.NextScope(block)) {
          // This block's entries are interpreted by the bloom object and not by a table here. The
          // counter covers the entries passed to the bloom, storm and voxel objects, whether or
          // not they were recognised.
          CScreenBloom::Get().ReadSetting(tree, entry);
          ++other_block_entries;
        }
        break;
      case CrcStringConst("ParticleStormInfo"):
        for (CPTreeScope* entry = tree.NextScope(block); entry != nullptr; entry = tree.NextScope(block)) {
          CParticleStorm::Get().ReadSetting(tree, entry);
          ++other_block_entries;
        }
        break;
      case CrcStringConst("WaterInfo"): ReadWaterSetting(tree, block); break;
      case CrcStringConst("VoxelInfo"): {
        CVoxelEffect& voxels = CVoxelEffect::Get();
        // The configured marks are cleared before the entries and the targets are created after
        // them, so the targets are made from this block's settings.
        voxels.ClearConfigured();
        for (CPTreeScope* entry = tree.NextScope(block); entry != nullptr; entry = tree.NextScope(block)) {
          voxels.ReadSetting(tree, entry);
          ++other_block_entries;
        }
        voxels.CreateTargets();
        break;
      }
      // Takes back the increment made before the switch, so `blocks_read` counts only blocks with
      // a known name.
      default: --blocks_read; break;
    }
  }
  // The flat layer's build starts the next file at its first layer.
  flat.layer_counter = 0;
  // With -1, a TextureSpeed that comes before the first texture of the next file is ignored
  // instead of changing a layer left over from this one.
  flat.last_layer = -1;
  return true;
}

void CSky::ReadWaterSetting(CPTree& tree, CPTreeScope* block) {
  CWater& renderer_water = CWater::Get();
  // Records that the file had a water block, even if the block turns out to be empty.
  water.given = 1;
  renderer_water.ClearConfigured();
  ReadEntries(tree, block, *this, kWaterInfo);
  // The two water programs take the transparency; the bodies' constants
  // go up at their next draw; the reflection targets follow the flags.
  renderer_water.SetReflectionLevel();
  renderer_water.CreateTargets();
}

// Reads the level's sky file and then rebuilds the geometry that depends on it. If the file cannot
// be opened, comes up short or does not parse, it returns early: the settings stay as they were
// and nothing is rebuilt.
void CSky::LoadSkyFile(const char* file_name) {
  TraceCall("CSky::LoadSkyFile");
  // A level whose sky gives the storm no key does not inherit the storm of
  // the level before: it stops, and the renderer gets its stored depth-write
  // and cull back.
  CParticleStorm& storm = CParticleStorm::Get();
  // The check sits in a destructor so that it runs on every way out of the function, the early
  // returns included. A missing file therefore stops a running storm as well.
  struct StormCheck {
    CParticleStorm& storm;
    const char* file_name;
    uint32_t keys_before;
    ~StormCheck() {
      // The number of storm keys read is compared with the number taken before the load. If it has
      // changed, the file gave the storm at least one key and the storm is left as that file set
      // it.
      if (storm.keys_read != keys_before || !storm.Enabled()) return;
      storm.SetEnabled(false);
      LOG_INFO(logcat::kRender, "%s: no ParticleStormInfo block: the storm stops", file_name);
    }
  } storm_check{storm, file_name, storm.keys_read};
  RefreshScatterObjects();
  const PackageEntry* entry = FindMountedEntry(CrcString(0, file_name));
  sky_bytes = entry != nullptr ? entry->size : 0;
  // Cleared before the file is opened, so that a failed load does not show the block count of the
  // level before.
  blocks_read = 0;
  CFileStream stream(file_name, "rb");
  if (!stream.IsOpen()) return;
  const uint32_t size = stream.GetSize();
  std::vector<uint8_t> bytes(size);
  // An empty file skips the read, since there is nothing to fetch, and still goes through
  // ReadSkyText.
  if (size != 0 && stream.Read(bytes.data(), 1, size) != size) {
    LOG_WARN(logcat::kRender, "%s: short read", file_name);
    return;
  }
  if (!ReadSkyText(file_name, bytes.data(), size)) return;
  // The three builds use the settings just read, so they must come after ReadSkyText. BuildDome
  // bakes the dome lights into the vertex colours, which means a later change to a light shows
  // only after another build.
  CPlanet::Get().Build();
  CSkyFlat::Get().Build();
  BuildDome();
  LOG_INFO(logcat::kRender, "%s: %u blocks, fog %d (%.1f to %.1f, colour %08X), visibility %.1f, %u strikes",
           file_name, blocks_read, settings.fog_type, static_cast<double>(settings.fog_start),
           static_cast<double>(settings.fog_end), settings.fog_colour.Packed(),
           static_cast<double>(settings.visibility_range),
           static_cast<unsigned>(ground_strikes.size() + sky_flashes.size()));
}
