#pragma once
// Golden pictures of the "Shell" state on the OpenGL backend driven by a
// scripted pad: the pads read the fixture's script, the backdrop's scroll
// starts from its first place (it runs on across front-end entries,
// whatever ran before), and the pads before the test are put back after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controller/controller_script.h"
#include "render/render_golden_fixture.h"
#include "shell/shell_backgrounds.h"
#include "shell/shell_state.h"

class ScriptedFrontEndGoldenFixture : public GlGoldenRenderFixture {
 protected:
  // `script` is the pad script's text, `name` the name its messages give.
  ScriptedFrontEndGoldenFixture(const char* script, const char* name) : script_(script), name_(name) {}
  void SetUp() override {
    GlGoldenRenderFixture::SetUp();
    if (!gl_.device) return;
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript(script_, name_, &script, &messages);
    ASSERT_TRUE(messages.empty());
    pads_ = std::make_unique<platform::ScriptedControllerDevices>(std::move(script));
    previous_ = platform::SetControllerDevices(pads_.get());
    ShellBackgroundScroll() = BackgroundScroll{};
  }
  void TearDown() override {
    if (gl_.device && CShellState::Get().IsActive()) Quit();
    GlGoldenRenderFixture::TearDown();
    if (pads_) platform::SetControllerDevices(previous_);
  }

  std::unique_ptr<platform::ScriptedControllerDevices> pads_;
  platform::IControllerDevices* previous_ = nullptr;

 private:
  const char* script_;
  const char* name_;
};
