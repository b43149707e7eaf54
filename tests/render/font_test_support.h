#pragma once
// Small fonts for tests: a ".fnt" file of chosen characters, each `advance`
// pixels wide, and a fixture with a recording device, a renderer and the
// font manager set up over a mounted test package.
#include <memory>
#include <string>
#include <vector>

#include "core/locale/locale_test_support.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/font.h"
#include "render/renderer.h"

// The characters in code order, one glyph each on a 64 x 64 page: row i / 8,
// left edge (i % 8) x 8, channel i % 4.
inline std::string TestFontFile(const std::u16string& characters, int32_t advance = 8, int32_t lineHeight = 16) {
  FontFileData font;
  font.header = FontHeader{static_cast<int32_t>(characters.size()), lineHeight, 8, 64, 8, 64, 64};
  for (size_t i = 0; i < characters.size(); ++i) {
    const uint16_t placement = static_cast<uint16_t>((i / 8) | ((i % 8) * 8) << 6);
    const uint8_t info = static_cast<uint8_t>((i % 4) | static_cast<uint32_t>(advance) << 2);
    font.glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(characters[i]), placement, info});
  }
  font.texels.assign(64 * 64, 0xFF);
  const std::vector<uint8_t> bytes = WriteFontFile(font);
  return std::string(bytes.begin(), bytes.end());
}

// The printable ASCII characters.
inline std::u16string TestFontCharacters() {
  std::u16string out;
  for (char16_t c = 0x20; c < 0x7F; ++c) out.push_back(c);
  return out;
}

class FontFixture {
 public:
  explicit FontFixture(std::initializer_list<std::pair<std::string, std::string>> files, int32_t fontMode = 0,
                       bool wide = false)
      : package_(files) {
    Start(fontMode, wide);
  }
  FontFixture(const std::string& name, const std::string& file) : package_({{name, file}}) { Start(0, false); }
  void Start(int32_t fontMode, bool wide) {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    CFontManager::Init(fontMode, nullptr, wide, 1.0f);
  }
  ~FontFixture() {
    CFontManager::Shutdown();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  platform::HeadlessGraphicsDevice& Device() { return device_; }
  CConsoleRenderer& Renderer() { return *renderer_; }
  // The device's draws since the last clear: {op, primitive type, count}.
  std::vector<platform::DeviceCall> Draws() const {
    std::vector<platform::DeviceCall> out;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kDrawVertices || call.op == platform::DeviceOp::kDrawIndexedVertices)
        out.push_back(call);
    return out;
  }
  void StartRecording() {
    device_.SetRecordCalls(true);
    device_.ClearCalls();
  }

 private:
  platform::HeadlessGraphicsDevice device_;
  TestPackage package_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};
