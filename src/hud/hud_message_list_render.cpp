// The tickers' draw: the lines on their way across the screen.
#include "app/game_state.h"
#include "core/debug/call_trace.h"
#include "hud/hud_draw.h"
#include "hud/hud_message_list.h"
#include "render/font.h"
#include "render/renderer.h"

// The drawn count is zeroed before the early returns, so a paused frame reports 0 instead of
// keeping the last frame's figure.
void CHUDMessageList::Render() {
  TraceCall("CHUDMessageList::Render");
  drawn = 0;
  if (CGameState::Get().IsPaused()) return;
  CRenderer* renderer = GetRenderer();
  if (font == nullptr || renderer == nullptr || renderer->CurrentCamera() == nullptr) return;
  const uint32_t shadow = HUDTextShadowColour(colour);
  // The walk ends at the first line whose moving flag is 0, so whatever is linked behind it is not
  // drawn either.
  for (const HUDMessageNode* node = First(); node != nullptr && node->moving != 0; node = node->next) {
    CFont::DrawTextInt(font, node->text, static_cast<int32_t>(node->x), static_cast<int32_t>(position), &colour,
                       text_flag::kShadow, &shadow, -1);
    ++drawn;
  }
}
