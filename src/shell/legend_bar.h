#pragma once
// The button legend bar along the bottom of every menu screen: 26 text
// widgets, one per legend, children of one bar widget built in code at each
// start of the menus. Every frame the legends of the current screen's
// legend kind are placed on the 640 x 480 screen, and each legend's
// visibility predicate (registered by name) decides whether it shows.
#include <cstdint>

class CUIWidget;
class CUIText;
class CUIDrawContext;

inline constexpr int kLegendCount = 26;

// The legends, in the bar's child (drawing) order.
enum LegendId : uint8_t {
  kLegendAccept,
  kLegendProceed,
  kLegendBack,
  kLegendDelete,
  kLegendFriends,
  kLegendSelect,
  kLegendRestoreDefaults,
  kLegendRecord,
  kLegendPriorities,
  kLegendSelectSlot,
  kLegendSelectFaction,
  kLegendSelectSlots,
  kLegendObjectives,
  kLegendReporting,
  kLegendFilter,
  kLegendInfo,
  kLegendVoiceMsg,
  kLegendRecentPlayers,
  kLegendRFriends,
  kLegendMoveMap,
  kLegendZoom,
  kLegendSelectTeam,
  kLegendSelectSpawn,
  kLegendSelectSpawnCharacter,
  kLegendPlayerInfo,
  kLegendRefresh,
};

struct LegendDefinition {
  const char* key;        // localisation key
  const char* predicate;  // visible callback name
};
extern const LegendDefinition kLegendDefinitions[kLegendCount];

// One placement of a legend kind's row.
struct LegendPlacement {
  LegendId legend;
  float x;
  float y;
  uint8_t h_align;  // 0 centred, 1 left edge at x, 2 right edge at x
};
// The row of a legend kind; empty for kinds that place nothing (4, 5 and
// every value outside 1 to 30). Answers the number of placements.
int LegendRow(int32_t kind, const LegendPlacement** row);

// Destroys an existing bar and builds a new one with its 26 legends.
void BuildLegendBar();
// Destroys the bar and its legends (the menus' shutdown).
void DestroyLegendBar();
CUIWidget* LegendBar();
CUIText* LegendWidget(int legend);
// Places the legends of the current screen's legend kind.
void PlaceLegends();
// Once a frame: places the legends, then updates the bar.
void UpdateLegendBar(uint32_t elapsed_ms);
void DrawLegendBar(CUIDrawContext* context);
// Whether the legend's predicate shows it now.
bool LegendVisible(int legend);
