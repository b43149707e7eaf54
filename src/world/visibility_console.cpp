// The visibility pass's console: `Render.Visibility` prints the last
// frame's tests, the culled and shown records, the reads that timed out and
// each live record's last result.
#include <cstdint>

#include "core/debug/console.h"
#include "render/level_render.h"
#include "render/scene_node.h"

namespace {

void PrintVisibility(CConsole& console, uint32_t) {
  const CLevelRender& level = CLevelRender::Get();
  const CLevelRender::VisibilityStats& stats = level.visibility_stats;
  console.Print("Render.Visibility: %u records, %u tests issued last frame, %u culled, %u shown, %u reads timed out%s",
                level.RecordCount(), stats.tests_issued, stats.culled, stats.shown, stats.reads_timed_out,
                CLevelRender::VisibilityResetPending() ? ", reset pending" : "");
  // The radius the record is tested with: its node's, or (marked *) the one
  // measured from the meshes under a node that has none of its own.
  console.Print("  test  flags     pixels  node      radius    culled");
  for (const VisibilityTestRecord* r = level.FirstRecord(); r != nullptr; r = r->next) {
    const VornObject* node = r->node;
    const bool measured = node != nullptr && node->box.radius == 0.0f && r->measured_node == node;
    console.Print("  %4u  %08X  %6u  %08X  %8.2f%c %s", r->test_index, r->flags, r->visible_pixels,
                  node != nullptr ? node->NameHash() : 0u,
                  static_cast<double>(measured ? r->measured_radius : node != nullptr ? node->box.radius : 0.0f),
                  measured ? '*' : ' ',
                  node != nullptr && (node->flags & VornObject::kFlagExcluded) != 0 ? "yes" : "no");
  }
}

const bool g_visibility_console_registered = [] {
  CConsole::RegisterCommand("Render.Visibility",
                            "prints the visibility tests: counts of the last frame and each record's last result",
                            CConsole::Get(), &PrintVisibility);
  return true;
}();

}  // namespace
