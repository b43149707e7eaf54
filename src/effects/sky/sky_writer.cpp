// The canonical text of the sky file, one block per writer: what the data
// tool writes and the "Sky.Show" command prints. Floats are printed as their
// float32 values widened to double ("%f", six decimals); angles and sizes in
// degrees, dome and light colours on a 0..255 scale.
#include <cstdarg>

#include "core/text/format_text.h"
#include "effects/sky/sky.h"

namespace {

constexpr float kToDegrees = 180.0f / 3.14159265358979f;

// Collects one block's text piece by piece. Take moves the string out, so it is called once, as
// the last step of a writer.
class Text {
 public:
  // The format is argument 2 in the attribute because the hidden `this` counts as argument 1. The
  // attribute lets the compiler check each call's values against its format.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    text_ += FormatTextV(format, args);
    va_end(args);
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

double D(float f) { return static_cast<double>(f); }
// The product is formed in float and widened afterwards. Multiplying in double instead could
// change the last printed decimals.
double Deg(float radians) { return static_cast<double>(radians * kToDegrees); }
// Neither rounds nor clamps: 0.5 prints as 127.500000, and a colour above 1 prints above 255.
double C255(float c) { return static_cast<double>(c * 255.0f); }

}  // namespace

std::string CSky::WritePlanetInfo() const {
  Text t;
  t.Printf("PlanetInfo()\n{\n");
  t.Printf("\tTexture(\"%s\", \"%s\", \"%s\");\n", planet.textures[0], planet.textures[1], planet.textures[2]);
  t.Printf("\tPosition(%f, %f);\n", Deg(planet.azimuth), Deg(planet.elevation));
  t.Printf("\tRotation(%f, %f, %f);\n", Deg(planet.rotation[0]), Deg(planet.rotation[1]), Deg(planet.rotation[2]));
  t.Printf("\tSize(%f);\n", Deg(planet.size));
  // The switch is a bit of the sky's flags, not a member of the planet's settings. SkyInfo's
  // Enable prints the whole flags word, so the same bit appears in both blocks.
  t.Printf("\tEnable(%d);\n", (settings.flags & kPlanetFlag) != 0 ? 1 : 0);
  t.Printf("}\n\n");
  return t.Take();
}

std::string CSky::WriteSunInfo() const {
  const SkySettings& s = settings;
  Text t;
  t.Printf("SunInfo()\n{\n");
  t.Printf("\tAngle(%f);\n", Deg(s.sun_angle));
  t.Printf("\tColor(%d, %d, %d);\n", s.sun_colour.r, s.sun_colour.g, s.sun_colour.b);
  t.Printf("\tTexture(\"%s\");\n", s.sun_texture);
  t.Printf("\tSunAmbient(%d, %d, %d);\n", s.sun_ambient.r, s.sun_ambient.g, s.sun_ambient.b);
  // The casts drop the fraction toward zero, so 12.9 is written as 12.
  t.Printf("\tSunPosition(%d, %d);\n", static_cast<int>(s.sun_position[0]), static_cast<int>(s.sun_position[1]));
  t.Printf("}\n\n");
  return t.Take();
}

std::string CSky::WriteSkyInfo() const {
  const SkySettings& s = settings;
  Text t;
  t.Printf("SkyInfo()\n{\n");
  t.Printf("\tFogColor(%d, %d, %d);\n", s.fog_colour.r, s.fog_colour.g, s.fog_colour.b);
  t.Printf("\tFogRange(%f, %f);\n", D(s.fog_start), D(s.fog_end));
  t.Printf("\tFogDensity(%f);\n", D(s.fog_density));
  t.Printf("\tFogType(%d);\n", s.fog_type);
  t.Printf("\tVisibilityRange(%f);\n", D(s.visibility_range));
  t.Printf("\tAmbientColor(%d, %d, %d);\n", s.ambient_colour.r, s.ambient_colour.g, s.ambient_colour.b);
  // Switches are written as 0 or 1 whatever nonzero value they hold, so equal settings give equal
  // text.
  t.Printf("\tAntialias(%d);\n", s.antialias != 0 ? 1 : 0);
  t.Printf("\tAntialiasFactor(%f);\n", D(s.antialias_factor));
  t.Printf("\tHeatShimmer(%d);\n", s.heat_shimmer != 0 ? 1 : 0);
  t.Printf("\tHeatDistort(%f);\n", D(s.heat_distort));
  t.Printf("\tHeatSpeed(%f);\n", D(s.heat_speed));
  // This list and HeatHeights have no space after their commas, unlike the other entries. Adding
  // one would change the canonical text.
  t.Printf("\tHeatUVScale(%f,%f);\n", D(s.heat_uv_scale[0]), D(s.heat_uv_scale[1]));
  t.Printf("\tHeatDist(%f);\n", D(s.heat_distance));
  t.Printf("\tHeatHeights(%f,%f,%f,%f);\n", D(s.heat_heights[0]), D(s.heat_heights[1]), D(s.heat_heights[2]),
           D(s.heat_heights[3]));
  t.Printf("\tEnable(%d);\n", static_cast<int>(s.flags));
  t.Printf("}\n\n");
  return t.Take();
}

std::string CSky::WriteFlatInfo() const {
  Text t;
  t.Printf("FlatInfo()\n{\n");
  t.Printf("\tHeight(%f, %f);\n", D(flat.heights[0]), D(flat.heights[1]));
  // Layers carry no number in the text, only their order. One without a texture is still written,
  // with an empty name, so that the later ones keep their place.
  for (const SkyFlatSettings::Layer& layer : flat.layers) {
    t.Printf("\tTexture(\"%s\");\n", layer.texture);
    t.Printf("\tTextureSpeed(%f, %f);\n", D(layer.speed[0]), D(layer.speed[1]));
  }
  // The layer's colour lives in the level's settings, where ResetLevelFields restores it, and not
  // in `flat` with the rest of this block.
  const SkyColour& c = settings.flat_colour;
  t.Printf("\tColor(%d, %d, %d, %d);\n", c.r, c.g, c.b, c.a);
  t.Printf("\tModulate(%d);\n", flat.modulate);
  t.Printf("\tTileSize(%f);\n", D(flat.tile_size));
  t.Printf("\tFadeEnable(%d);\n", flat.fade_enable != 0 ? 1 : 0);
  t.Printf("\tFadeRange(%f, %f);\n", D(flat.fade_range[0]), D(flat.fade_range[1]));
  t.Printf("}\n\n");
  return t.Take();
}

std::string CSky::WriteDomeInfo() const {
  Text t;
  t.Printf("DomeInfo()\n{\n");
  t.Printf("\tTexture(\"%s\");\n", dome.texture);
  // The angle is held as a fraction of a full turn, not in radians, so Deg does not fit here: 0.25
  // is written as 90.000000.
  t.Printf("\tAngle(%f);\n", D(dome.angle * 360.0f));
  t.Printf("\tAmbient(%f, %f, %f);\n", C255(dome.ambient[0]), C255(dome.ambient[1]), C255(dome.ambient[2]));
  t.Printf("\tDomeSize(%d);\n", dome.size);
  t.Printf("\tIntensityScale(%f);\n\n", D(dome.intensity_scale));
  for (int i = 0; i < kLights; ++i) {
    const SkyLight& l = lights[i];
    // Only lights with a positive range are written; the negated test also drops a range that is
    // not a number. The index is printed, so gaps survive: with lights 0 and 2 in use, the text
    // has Light(0) and Light(2).
    if (!(l.range > 0.0f)) continue;
    t.Printf("\tLight(%d)\n\t{\n", i);
    t.Printf("\t\tPosition(%f, %f);\n", Deg(l.azimuth), Deg(l.elevation));
    t.Printf("\t\tColor(%f, %f, %f);\n", C255(l.colour[0]), C255(l.colour[1]), C255(l.colour[2]));
    t.Printf("\t\tRange(%f);\n", D(l.range));
    t.Printf("\t\tAttenuation(%f);\n", D(l.attenuation));
    t.Printf("\t\tSunRelative(%d);\n", l.sun_relative != 0 ? 1 : 0);
    t.Printf("\t}\n");
  }
  t.Printf("}\n\n");
  return t.Take();
}

std::string CSky::WriteScatterInfo() const {
  Text t;
  t.Printf("ScatterInfo()\n{\n");
  t.Printf("\tRayleigh(%f);\n", D(scatter.rayleigh));
  t.Printf("\tMie(%f);\n", D(scatter.mie));
  t.Printf("\tHG(%f);\n", D(scatter.hg));
  t.Printf("\tExtinction(%f);\n", D(scatter.extinction));
  t.Printf("\tInScattering(%f);\n", D(scatter.in_scattering));
  t.Printf("\tSunIntensity(%f);\n", D(scatter.sun_intensity));
  // Written as stored, without the scaling to 255 that the dome's ambient and light colours get.
  t.Printf("\tSunColor(%f, %f, %f);\n", D(scatter.sun_colour[0]), D(scatter.sun_colour[1]),
           D(scatter.sun_colour[2]));
  t.Printf("}\n\n");
  return t.Take();
}

// The six basic blocks alone. WriteSkyFile builds on the same writers and adds the shadow scale,
// wind and storm entries and the water block.
std::string CSky::WriteAll() const {
  return WritePlanetInfo() + WriteSunInfo() + WriteSkyInfo() + WriteFlatInfo() + WriteDomeInfo() +
         WriteScatterInfo();
}

namespace {

// The block text with `entries` put in before its closing "}\n\n".
std::string WithEntries(std::string block, const std::string& entries) {
  // The search runs from the end and needs the blank line after the brace. A Light block's own
  // brace is followed by a single line break, so it does not match and the entries land after the
  // lights, inside the outer block.
  const size_t close = block.rfind("}\n\n");
  if (close == std::string::npos || entries.empty()) return block;
  block.insert(close, entries);
  return block;
}

// A thunder cue's name and delay after a strike's numbers, when it has one.
void PrintThunder(Text& t, const SkyStrike& s) {
  // The caller leaves its line open after the last number, with no closing bracket. Both branches
  // must therefore close it, or the next entry would run on in the same line.
  if (s.thunder_name[0] != '\0')
    t.Printf(", \"%s\", %f);\n", s.thunder_name, D(s.thunder_delay));
  else
    t.Printf(");\n");
}

}  // namespace

// Extra entries are gathered in three texts, for the sun, sky and dome blocks, and each is slipped
// into its finished block before the closing brace. The texts are complete before any block is
// joined.
std::string CSky::WriteSkyFile() const {
  const SkySettings& s = settings;
  Text sun;
  sun.Printf("\tSunShadowScale(%f);\n", D(s.sun_shadow_scale));
  Text sky;
  // The names pair with s.wind by index, so their order must follow the array's: WindGustFrequency
  // goes with wind[5].
  static const char* const kWind[6] = {"WindDirection",    "WindDirectionChangeSpeed", "WindMinSpeed",
                                       "WindMaxSpeed",     "WindMaxAcceleration",      "WindGustFrequency"};
  for (int i = 0; i < 6; ++i) sky.Printf("\t%s(%f);\n", kWind[i], D(s.wind[i]));
  Text storm;
  storm.Printf("\tBloomLights(%d);\n", bloom_lights != 0 ? 1 : 0);
  storm.Printf("\tDynLightEnable(%d);\n", lightning_enabled != 0 ? 1 : 0);
  storm.Printf("\tDynLightDelay(%f);\n", D(strike_interval));
  // Eight numbers: colour, position, range and duration, then the optional thunder cue.
  for (const SkyStrike& g : ground_strikes) {
    storm.Printf("\tRealtimeLight(%f, %f, %f, %f, %f, %f, %f, %f", C255(g.colour[0]), C255(g.colour[1]),
                 C255(g.colour[2]), D(g.position[0]), D(g.position[1]), D(g.position[2]), D(g.range),
                 D(g.duration));
    PrintThunder(storm, g);
  }
  // Seven numbers, with the range ahead of the two direction angles. Those are already in degrees,
  // so they go through D; Deg would convert them a second time.
  for (const SkyStrike& f : sky_flashes) {
    storm.Printf("\tDynLight(%f, %f, %f, %f, %f, %f, %f", C255(f.colour[0]), C255(f.colour[1]), C255(f.colour[2]),
                 D(f.range), D(f.direction_degrees[0]), D(f.direction_degrees[1]), D(f.duration));
    PrintThunder(storm, f);
  }
  return WritePlanetInfo() + WithEntries(WriteSunInfo(), sun.Take()) + WithEntries(WriteSkyInfo(), sky.Take()) +
         WriteFlatInfo() + WithEntries(WriteDomeInfo(), storm.Take()) + WriteScatterInfo() + WriteWaterInfo();
}

std::string CSky::WriteWaterInfo() const {
  // An empty string adds nothing when WriteSkyFile joins the blocks, so a sky with no water given
  // has no WaterInfo block at all, not one full of defaults.
  if (water.given == 0) return {};
  Text text;
  text.Printf("WaterInfo()\n{\n");
  text.Printf("\tReflection(%d);\n", water.reflection != 0 ? 1 : 0);
  text.Printf("\tReflectionHeight(%f);\n", D(water.reflection_height));
  text.Printf("\tTransparency(%f);\n", D(water.transparency));
  text.Printf("}\n\n");
  return text.Take();
}
