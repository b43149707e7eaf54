// Debug-console commands of the debug overlay: shapes queued for the frame
// the command runs before, drawn by that frame's flush.
//
//   Debug.Box X Y Z HX HY HZ [COLOUR]   the 12 edges of an axis-aligned box
//                                       (centre, half extents), depth-tested
//   Debug.Line X Y Z X Y Z [COLOUR]     a depth-tested segment
//   Debug.Print TEXT...                 a line of overlay text
//
// COLOUR is 0xAARRGGBB (white when left out).
#include <string>

#include "core/debug/console.h"
#include "core/text/whole_number.h"
#include "render/debug/debug_overlay.h"

namespace {

bool ReadFloats(CConsole& console, int first, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    if (!console.GetArgFloat(first + i, out[i])) return false;
  }
  return true;
}

uint32_t ReadColour(CConsole& console, int index) {
  std::string word;
  if (console.GetArgCount() <= index || !console.GetArgString(index, word)) return 0xFFFFFFFFu;
  int64_t colour = 0;
  return ParseWholeIntIn(word, 0, 0xFFFFFFFF, colour, 0) ? static_cast<uint32_t>(colour) : 0xFFFFFFFFu;
}

void QueueBox(CConsole& console, uint32_t) {
  float v[6];
  if (console.GetArgCount() < 7 || !ReadFloats(console, 1, 6, v)) {
    console.Print("usage: Debug.Box X Y Z HX HY HZ [COLOUR]");
    return;
  }
  const DebugMatrix m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v[0], v[1], v[2], 1};
  DebugDrawBox({v[3], v[4], v[5]}, m, ReadColour(console, 7), false);
}

void QueueLine(CConsole& console, uint32_t) {
  float v[6];
  if (console.GetArgCount() < 7 || !ReadFloats(console, 1, 6, v)) {
    console.Print("usage: Debug.Line X Y Z X Y Z [COLOUR]");
    return;
  }
  DebugDrawSegment({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, ReadColour(console, 7), false);
}

void QueueText(CConsole& console, uint32_t) {
  std::string text;
  for (int i = 1; i < console.GetArgCount(); ++i) {
    std::string word;
    if (!console.GetArgString(i, word)) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  DebugPrintLine(0xFFFFFFFFu, "%s", text.c_str());
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Debug.Box", "queues a box for this frame: Debug.Box X Y Z HX HY HZ [COLOUR]",
                            console, &QueueBox);
  CConsole::RegisterCommand("Debug.Line", "queues a segment for this frame: Debug.Line X Y Z X Y Z [COLOUR]",
                            console, &QueueLine);
  CConsole::RegisterCommand("Debug.Print", "queues a line of overlay text for this frame", console,
                            &QueueText);
  return true;
}();

}  // namespace
