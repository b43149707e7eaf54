/*
 * Draws the front end's pages through render callbacks that are registered under the CRC of their
 * names while the program's statics are initialised. All but the scrolling one go through
 * DrawWidgetPlain, which walks the widget tree with the world transforms already stored in it, and
 * some then draw credits or a loading bar on top. The scrolling callback renders its own widget
 * and moves a position shared through ShellBackgroundScroll.
 */
#include "shell/shell_backgrounds.h"

#include "app/level/loading_screen.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "render/renderer.h"
#include "shell/credits_scroll.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_kinds.h"

float StartUpReadProgress();

namespace {

// Only the address is used, as the token of these registrations.
unsigned char g_shell_backgrounds_token;
// Added per drawn frame and not per second, so the speed follows the frame rate; a full turn takes
// 2000 frames.
constexpr float kScrollStep = 0.0005f;

void DrawPlainChildren(CUIWidget* widget, CUIDrawContext* context) {
  for (CUIWidget* child : widget->Children()) {
    // Skipping a child skips everything below it as well, since the recursion is never reached.
    if (child == nullptr || !(child->Flags() & CUIWidget::kFlagVisible)) continue;
    if (child->Flags() & (CUIWidget::kFlagHidden | CUIWidget::kFlagTransformPending)) continue;
    child->DrawSelf(context, child->WorldTransform());
    DrawPlainChildren(child, context);
  }
}

void ShowLoadingBar(float percent) {
  // Without an active loading screen the bar is left alone. `percent` runs to 100, hence the
  // factor in LoginRender: a fraction of 0.25 becomes 25.
  if (GetLoadingScreenStatus().active) LoadingScreenUpdate(-1.0f, percent);
}

void BackGroundScroll(CUIWidget* widget, const Matrix44& transform, CUIDrawContext* context, int) {
  BackgroundScroll& scroll = ShellBackgroundScroll();
  if (CUIImage* image = dynamic_cast<CUIImage*>(widget)) {
    // The window is always one texture wide: u = 0.25 shows 0.25 to 1.25, which relies on the
    // texture repeating.
    image->texture_rect[0] = scroll.u;
    image->texture_rect[1] = scroll.v;
    image->texture_rect[2] = scroll.u + 1.0f;
    image->texture_rect[3] = scroll.v + 1.0f;
  }
  // The widget's own place under its parent, as the page last laid it out.
  Matrix44 parent = transform;
  if (const CUIWidget* up = widget->Parent()) parent = up->WorldTransform();
  widget->Update(0, parent, 0.0f, true);
  widget->Render(context, true);
  // Kept in [0, 1): one full width of the texture is the same picture.
  scroll.u += kScrollStep;
  if (scroll.u >= 1.0f) scroll.u -= 1.0f;
}

void BackGroundRender(CUIWidget* widget, const Matrix44&, CUIDrawContext* context, int) {
  // The clear must come before the drawing, or it would wipe the widget.
  if (CRenderer* renderer = GetRenderer()) renderer->ClearColor(0x00000000u);
  DrawWidgetPlain(widget, context);
}

void PlainRender(CUIWidget* widget, const Matrix44&, CUIDrawContext* context, int) {
  DrawWidgetPlain(widget, context);
}

void CreditsRender(CUIWidget* widget, const Matrix44&, CUIDrawContext* context, int) {
  DrawWidgetPlain(widget, context);
  DrawCreditsScroll(CCreditsScroll::Get());
}

void LoginRender(CUIWidget* widget, const Matrix44&, CUIDrawContext* context, int) {
  DrawWidgetPlain(widget, context);
  ShowLoadingBar(CUIManager::Get().TimeoutFraction() * 100.0f);
}

void StartMenuRender(CUIWidget* widget, const Matrix44&, CUIDrawContext* context, int) {
  DrawWidgetPlain(widget, context);
  ShowLoadingBar(StartUpReadProgress());
}

bool RegisterBackgrounds() {
  const struct {
    const char* name;
    UIRenderCallback callback;
  } kCallbacks[] = {
      {"BackGroundScroll", &BackGroundScroll}, {"BackGroundRender", &BackGroundRender},
      {"MainMenuRender", &PlainRender},        {"CreditsRender", &CreditsRender},
      {"BiosRender", &CreditsRender},          {"LoginRender", &LoginRender},
      {"StartMenuRender", &StartMenuRender},
  };
  for (const auto& entry : kCallbacks)
    RegisterUICallback(kUIKindRender, &g_shell_backgrounds_token, CrcString(0, entry.name), CUIValue(entry.callback));
  return true;
}
// Initialising this constant is what runs the registration; its value has no other use.
[[maybe_unused]] const bool g_backgrounds_registered = RegisterBackgrounds();

}  // namespace

BackgroundScroll& ShellBackgroundScroll() {
  static BackgroundScroll scroll;
  return scroll;
}

void DrawWidgetPlain(CUIWidget* widget, CUIDrawContext* context) {
  if (widget == nullptr || context == nullptr) return;
  widget->DrawSelf(context, widget->WorldTransform());
  DrawPlainChildren(widget, context);
}
