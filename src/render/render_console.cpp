/*
 * Implements the renderer's console commands: fading the screen or the fog, setting the gamma
 * ramp's high level, and saving a registered texture as a PNG. Each handler checks its arguments
 * first and prints a usage line or an error before it changes any state, then acts on a shared
 * object and reports the result. The texture command relies on ReadSurfaceTopLevel, which locks a
 * surface and decodes its top level to 32-bit ARGB. The commands exist once
 * RegisterRenderConsoleCommands has run.
 */
#include "render/render_console.h"

#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "core/text/whole_number.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/texel_decode.h"
#include "render/fog_effect.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/screen_fade.h"

namespace {

// A relative path that stays below the current folder.
bool SafeOutputPath(const std::string& path) {
  // Refuses a leading slash of either kind, and a colon anywhere, which also rules out drive
  // letters.
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Tests the path one part at a time: "a/../b.png" splits into "a", ".." and "b.png" and is
  // refused, while "a..b/c.png" passes because no whole part is "..". The bound includes the size
  // itself, so a trailing slash ends with one empty part.
  while (start <= path.size()) {
    const size_t end = path.find_first_of("/\\", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

void SaveTexture(CConsole& console, uint32_t) {
  std::string name, file;
  if (!console.GetArgString(1, name) || !console.GetArgString(2, file)) {
    console.Print("usage: Render.SaveTexture NAME FILE");
    return;
  }
  if (!SafeOutputPath(file)) {
    console.Print("Render.SaveTexture: %s is no relative path below this folder", file.c_str());
    return;
  }
  CRenderer* renderer = GetRenderer();
  // Textures are found by the hash of their name. The cast gives null for a texture of another
  // class, which is then reported the same way as a missing one.
  auto* surface = renderer ? dynamic_cast<CRenderSurface*>(renderer->LookupTexture(CrcString(0, name.c_str()))) : nullptr;
  if (!surface) {
    console.Print("Render.SaveTexture: no texture %s", name.c_str());
    return;
  }
  std::vector<uint32_t> argb;
  uint32_t width = 0, height = 0;
  if (!ReadSurfaceTopLevel(*surface, &argb, &width, &height)) {
    console.Print("Render.SaveTexture: %s cannot be read", name.c_str());
    return;
  }
  std::string error;
  if (!platform::WritePng(file, argb.data(), width, height, &error)) {
    console.Print("Render.SaveTexture: %s", error.c_str());
    return;
  }
  console.Print("Render.SaveTexture: %s (%u x %u) written to %s", name.c_str(), width, height, file.c_str());
}

}  // namespace

// The outputs are written only once the surface is locked; if decoding then fails, they are
// already sized, so callers must go by the return value.
bool ReadSurfaceTopLevel(CRenderSurface& surface, std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
  platform::TextureDesc desc;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // The order matters: the device is asked only about a texture that exists, and desc.kind is read
  // only after the description was filled in.
  if (!surface.DeviceTexture() || !device.GetTextureDesc(surface.DeviceTexture(), &desc) ||
      desc.kind == platform::TextureKind::kVolume)
    return false;
  const platform::FormatInfo* info = platform::FindFormatInfo(desc.format);
  // Paletted formats are refused because the decoding below gets just the format and the texel,
  // with no palette to look colours up in.
  if (!info || info->palette) return false;
  const uint8_t* bits = surface.Lock(0);
  if (!bits) return false;
  *width = desc.width;
  *height = desc.height;
  argb->assign(size_t{desc.width} * desc.height, 0);
  bool ok = true;
  if (info->storage == platform::FormatStorage::kBlock) {
    // The pitch spans one row of 4 x 4 blocks, and a partial row counts as whole: a height of 10
    // needs (10 + 3) / 4 = 3 rows.
    const size_t bytes = size_t{surface.LockedPitch()} * ((desc.height + 3) / 4);
    // The result is kept rather than returned at once, so that the unlock below still runs after a
    // failure.
    ok = platform::DecodeDxt(desc.format, bits, bytes, desc.width, desc.height, argb->data(), argb->size(), desc.width);
  } else {
    // The lock hands out linear rows: the staging copy of a swizzled level,
    // or the level itself.
    const uint32_t bytesPerTexel = info->bits / 8;
    for (uint32_t y = 0; y < desc.height; ++y) {
      for (uint32_t x = 0; x < desc.width; ++x) {
        uint32_t texel = 0;
        // Copies just the texel's own bytes into a zeroed word, so narrower formats leave the
        // remaining bytes 0; memcpy also avoids any alignment requirement on the row.
        std::memcpy(&texel, bits + size_t{surface.LockedPitch()} * y + size_t{bytesPerTexel} * x, bytesPerTexel);
        (*argb)[size_t{y} * desc.width + x] = platform::TexelToArgb(desc.format, texel);
      }
    }
  }
  surface.Unlock(0);
  return ok;
}

namespace {

// Render.Fade ALPHA SECONDS [RRGGBB]
void Fade(CConsole& console, uint32_t) {
  int alpha = -1;
  float seconds = -1.0f;
  // The negated comparison on seconds also refuses NaN, which a plain seconds < 0 would let
  // through.
  if (!console.GetArgInt(1, alpha) || !console.GetArgFloat(2, seconds) || alpha < 0 || alpha > 255 ||
      !(seconds >= 0.0f) || seconds > 3600.0f) {
    console.Print("usage: Render.Fade ALPHA SECONDS [RRGGBB] (alpha 0 to 255, seconds 0 to 3600)");
    return;
  }
  CScreenFade& fade = CScreenFade::Get();
  std::string colour;
  if (console.GetArgString(3, colour)) {
    int64_t rgb = 0;
    // The length test makes all six digits necessary; "FF" would otherwise parse as a small number
    // and be taken for a dark blue.
    if (colour.size() != 6 || !ParseWholeIntIn(colour, 0, 0xFFFFFF, rgb, 16)) {
      console.Print("Render.Fade: the colour is six hexadecimal digits RRGGBB");
      return;
    }
    // Alpha goes in the top byte: 128 with 00FF00 gives 0x8000FF00.
    fade.FadeToColour(seconds, static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(rgb));
  } else {
    // Without a colour argument just the alpha target is passed, on the same 0 to 255 scale.
    fade.FadeTo(static_cast<float>(alpha), seconds);
  }
  console.Print("Render.Fade: to %d over %.2f s%s", alpha, static_cast<double>(seconds),
                fade.material != nullptr ? "" : " (no level: nothing is drawn)");
}

// Render.Gamma HIGH: the gamma ramp's high level, as the options set it.
void Gamma(CConsole& console, uint32_t) {
  GammaState& gamma = GetGammaState();
  int high = -1;
  // The high level must stay above the low one, so the lowest value accepted depends on the
  // current state: with low at 16, it is 17.
  if (!console.GetArgInt(1, high) || high <= gamma.low || high > 255) {
    console.Print("usage: Render.Gamma HIGH (%d to 255)", gamma.low + 1);
    return;
  }
  gamma.high = static_cast<uint8_t>(high);
  // Marks the changed state; nothing is sent to the device from here.
  gamma.dirty = 1;
  console.Print("Render.Gamma: high level %d", high);
}

// Render.Fog ALPHA SECONDS: the depth fog fades to ALPHA (0 to 1) of full
// opacity; 0 fades it out.
void Fog(CConsole& console, uint32_t) {
  float alpha = -1.0f, seconds = -1.0f;
  if (!console.GetArgFloat(1, alpha) || !console.GetArgFloat(2, seconds) || !(alpha >= 0.0f) || alpha > 1.0f ||
      !(seconds >= 0.0f) || seconds > 3600.0f) {
    console.Print("usage: Render.Fog ALPHA SECONDS (alpha 0 to 1, seconds 0 to 3600)");
    return;
  }
  DeviceFogEffect& fog = DeviceFogEffect::Get();
  // The command takes a fraction but the effect works in 0 to 255, so 0.5 becomes 127.5.
  fog.FadeTo(alpha * 255.0f, seconds);
  console.Print("Render.Fog: to %d over %.2f s (now %d, %u overlays drawn)", static_cast<int>(fog.to),
                static_cast<double>(seconds), fog.alpha, fog.draws);
}

}  // namespace

// Each command is bound to its handler here; the handlers read their arguments from index 1.
void RegisterRenderConsoleCommands() {
  CConsole::RegisterCommand("Render.Fog", "fades the depth fog: ALPHA (0 to 1) SECONDS", CConsole::Get(), Fog);
  CConsole::RegisterCommand("Render.Fade", "fades the screen: ALPHA SECONDS [RRGGBB]", CConsole::Get(), Fade);
  CConsole::RegisterCommand("Render.Gamma", "sets the gamma ramp's high level: HIGH", CConsole::Get(), Gamma);
  CConsole::RegisterCommand("Render.SaveTexture", "writes a registered texture's top level as PNG: NAME FILE",
                            CConsole::Get(), SaveTexture);
}
