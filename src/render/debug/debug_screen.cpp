/*
 * Draws the queued debug shapes and text first, then the tuning overlay, then the console, the
 * last two on the frame canvas.
 */
#include "render/debug/debug_screen.h"

#include "core/debug/console.h"
#include "core/debug/tuning_overlay.h"
#include "render/debug/debug_overlay.h"
#include "render/frame_canvas.h"

void DrawDebugScreen() {
  DebugDrawFlush();
  CDebugCanvas& canvas = GetFrameCanvas();
  CTuningOverlay::Get().Draw(canvas);
  CConsole::Get().Draw(canvas);
}

void ShowDebugConsole() {
  CConsole& console = CConsole::Get();
  console.Enable();
  console.SetVisible(true);
}
