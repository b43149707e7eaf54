#pragma once
// The radial menus' named callbacks. A menu of the radial-menu file names
// the code it calls by text: its "Enter", "Exit" and "Cancel" callbacks and,
// per direction, its "Setup", "Vis", "Default" and "Text" callbacks. The 72
// callbacks are registered before the program's entry runs under the
// CrcString of their names, each with its kind, and a menu takes a callback
// only under the key of its kind.
#include <cstdint>
#include <string_view>
#include <vector>

// Directions: 0 up, 1 down, 2 left, 3 right; 4 is none.
inline constexpr int kRadialDirections = 4;
inline constexpr int kRadialNoDirection = 4;
inline constexpr int kRadialActionPairs = 8;
// A label holds at most 63 characters and its terminator.
inline constexpr int kRadialTextChars = 64;

enum RadialCallbackKind : uint32_t {
  kRadialKindSetup = 0,
  kRadialKindVisible = 1,
  kRadialKindEnter = 2,
  kRadialKindExit = 3,
  kRadialKindDefault = 4,
  kRadialKindCancel = 5,
  kRadialKindText = 6,
};

struct RadialMenu;
using RadialSetupCallback = void (*)(RadialMenu& menu, int direction);
using RadialTestCallback = bool (*)(RadialMenu& menu);  // visible, enter, default
using RadialActionCallback = void (*)(RadialMenu& menu);  // exit, cancel
using RadialTextCallback = void (*)(RadialMenu& menu, int direction, char16_t* buffer);

// The function of an entry, in the field of its kind.
struct RadialCallback {
  RadialSetupCallback setup = nullptr;
  RadialTestCallback test = nullptr;
  RadialActionCallback action = nullptr;
  RadialTextCallback text = nullptr;
};

struct RadialCallbackEntry {
  uint32_t name_hash = 0;
  RadialCallback callback;
  uint32_t kind = kRadialKindVisible;
};

struct RadialActionPair {
  uint32_t action = 0;  // an input tag's name hash
  uint32_t parameter = 0;
};

struct RadialDirection {
  // The label: its text key as the file wrote it (empty: the direction is
  // not set up) and the text shown.
  char label_key[kRadialTextChars] = {};
  RadialActionPair actions[kRadialActionPairs];
  int action_count = 0;
  RadialTestCallback visible;
  RadialTextCallback text;
  RadialTestCallback default_test;
  RadialSetupCallback setup;
};

// One "[radial]" block of the file, with the built-in callbacks until the
// block names others. A callback word the registry refuses (unknown, or of
// another kind) leaves its field empty; an empty field does nothing when it
// runs (an empty visible callback shows the direction, an empty enter
// callback lets the menu open).
struct RadialMenu {
  RadialMenu();
  // The three sets of select actions: "Select", "SelectAlt1", "SelectAlt2".
  static constexpr int kSelectSets = 3;
  // Modes: held open while a button is down, or open until a choice.
  static constexpr uint32_t kModeHold = 0, kModeToggle = 1;
  // Lock flags (set by the mission script's UI locks, never by the file).
  static constexpr uint8_t kSelectLock = 0x1, kDirectionLock = 0x2, kAlternativeLock = 0x4;
  uint32_t name_hash = 0;
  RadialTestCallback enter;
  RadialActionCallback exit;
  RadialActionCallback cancel;
  // The menu the toggle input switches to (name hash, 0 none).
  uint32_t toggle_hash = 0;
  uint32_t mode = kModeHold;
  RadialActionPair select_actions[kSelectSets][kRadialActionPairs];
  RadialDirection directions[kRadialDirections];
  uint8_t lock_flags = 0;
  // Set while the controller has the menu open.
  uint8_t open = 0;
};

class CRadialCallbackRegistry {
 public:
  // Built on first use, so registrations may run from any static initialiser.
  static CRadialCallbackRegistry& Get();
  // The entry kept for the entry's name hash: an earlier one unchanged, or a
  // copy of this one appended at the tail.
  const RadialCallbackEntry& Insert(const RadialCallbackEntry& entry);
  // The first entry with that name hash, or null.
  const RadialCallbackEntry* Find(uint32_t name_hash) const;
  const RadialCallbackEntry* FindCallback(uint32_t name_hash) const { return Find(name_hash); }
  // The first menu of that name read so far, or null.
  RadialMenu* FindMenu(uint32_t name_hash);
  RadialMenu& AddMenu(const RadialMenu& menu);
  // Empties the menus list (the menu file is read again at each level).
  void ClearMenus() { menus_.clear(); }
  size_t Count() const { return callbacks_.size(); }
  const std::vector<RadialCallbackEntry>& Entries() const { return callbacks_; }
  size_t MenuCount() const { return menus_.size(); }
  const std::vector<RadialMenu>& Menus() const { return menus_; }

 private:
  CRadialCallbackRegistry() = default;
  std::vector<RadialMenu> menus_;
  std::vector<RadialCallbackEntry> callbacks_;
};

// The registration block: the 72 callbacks in their fixed order. Running it
// again adds nothing.
void RegisterRadialCallbacks();
inline constexpr int kRadialCallbackCount = 72;

// The callback a menu-file key takes for a word: "Default" takes "true" as
// EnabledDefaultCallback and "false" as DisabledDefaultCallback, "Vis" takes
// "true" as the built-in; any other word names a registered callback, which
// is taken only when its kind is the key's. False (and `out` untouched) when
// the word is refused.
bool ResolveRadialCallback(RadialCallbackKind key_kind, std::string_view word, RadialCallback* out);

// The command cursor's hover kinds the move entries read: a wall that can
// be breached, and cover.
inline constexpr uint32_t kRadialHoverBreach = 6;
inline constexpr uint32_t kRadialHoverCover = 4;
// A special-action target whose script entry is of this kind or above
// keeps the drag entry disabled.
inline constexpr int32_t kRadialSpecialEntryKind = 14;
// The members of a whole fire team's buddy team (0 first, 1 second): none
// for 2 members or fewer, the first 2 above 3 members and 1 otherwise, the
// second the rest.
int RadialBuddyTeamSize(int members, int buddy);
// The controlled soldier's squad's grenades of the ammo kind (4 frag,
// 5 smoke); -1 when there is no such squad.
int RadialGrenadeCount(int kind);

// Writes `label` followed by " (count)" into the 64-character buffer, cut so
// that the whole stays within 63 characters and is terminated.
void FormatRadialCountLabel(const char16_t* label, int count, char16_t* buffer);
// The frag and smoke grenades the controlled soldier's squad has left; a
// label shows its count at 20 and below.
inline constexpr int kRadialCountShownAtMost = 20;
// The localised text of the key, followed by " (count)" when the count is
// 0 to 20 (a count of -1, no squad, shows the text alone); cut to 63
// characters and terminated.
void FormatRadialGrenadeLabel(const char* key, int count, char16_t* buffer);

bool DefaultVisibleCallback(RadialMenu&);
bool HotMoveVisibleCallback(RadialMenu&);
bool FaceVisibleCallback(RadialMenu&);
bool ReloadVisibleCallback(RadialMenu&);
bool CoverVisibleCallback(RadialMenu&);
bool FallbackVisibleCallback(RadialMenu&);
bool SetFallbackVisibleCallback(RadialMenu&);
bool PickBuddyTeamA1VisibleCallback(RadialMenu&);
bool PickBuddyTeamA2VisibleCallback(RadialMenu&);
bool PickBuddyTeamB1VisibleCallback(RadialMenu&);
bool PickBuddyTeamB2VisibleCallback(RadialMenu&);
bool PickMoveFireTeamAlphaVisibleCallback(RadialMenu&);
bool PickMoveFireTeamBravoVisibleCallback(RadialMenu&);
bool PickMoveFireTeamCharlieVisibleCallback(RadialMenu&);
bool PickMoveFireTeamDeltaVisibleCallback(RadialMenu&);
bool PickFireTeamAlphaVisibleCallback(RadialMenu&);
bool PickFireTeamBravoVisibleCallback(RadialMenu&);
bool PickFireTeamCharlieVisibleCallback(RadialMenu&);
bool PickFireTeamDeltaVisibleCallback(RadialMenu&);
bool PickFireTeamOpForAVisibleCallback(RadialMenu&);
bool PickFireTeamOpForBVisibleCallback(RadialMenu&);
bool PickFireTeamOpForCVisibleCallback(RadialMenu&);
bool PickFireTeamOpForDVisibleCallback(RadialMenu&);
bool FireSectorSuppressionVisibleCallback(RadialMenu&);
bool FireSectorBuddyTeam1VisibleCallback(RadialMenu&);
bool FireSectorBuddyTeam2VisibleCallback(RadialMenu&);
bool PickFireOrderVisibleCallback(RadialMenu&);
bool FragVisibleCallback(RadialMenu&);
bool SmokeVisibleCallback(RadialMenu&);
bool DefaultEnterCallback(RadialMenu&);
bool FireSectorEnterCallback(RadialMenu&);
bool NoMoveEnterCallback(RadialMenu&);
void DefaultExitCallback(RadialMenu&);
void KeepStateExitCallback(RadialMenu&);
void PickMoveExitCallback(RadialMenu&);
void PickMoveFireTeamExitCallback(RadialMenu&);
bool EnabledDefaultCallback(RadialMenu&);
bool DisabledDefaultCallback(RadialMenu&);
bool NoMoveDefaultCallback(RadialMenu&);
bool MoveHotDefaultCallback(RadialMenu&);
bool MoveTightDefaultCallback(RadialMenu&);
bool PickFragDefaultCallback(RadialMenu&);
bool PickSmokeDefaultCallback(RadialMenu&);
bool PickFireTeamAlphaDefaultCallback(RadialMenu&);
bool PickFireTeamBravoDefaultCallback(RadialMenu&);
bool PickFireTeamCharlieDefaultCallback(RadialMenu&);
bool PickFireTeamDeltaDefaultCallback(RadialMenu&);
bool PickFireTeamMoveAlphaDefaultCallback(RadialMenu&);
bool PickFireTeamMoveBravoDefaultCallback(RadialMenu&);
bool PickFireTeamMoveCharlieDefaultCallback(RadialMenu&);
bool PickFireTeamMoveDeltaDefaultCallback(RadialMenu&);
bool PickFireTeamMoveOpForADefaultCallback(RadialMenu&);
bool PickFireTeamMoveOpForBDefaultCallback(RadialMenu&);
bool PickFireTeamMoveOpForCDefaultCallback(RadialMenu&);
bool PickFireTeamMoveOpForDDefaultCallback(RadialMenu&);
bool CancelDefaultCallback(RadialMenu&);
bool TakeCoverDefaultCallback(RadialMenu&);
void DefaultCancelCallback(RadialMenu&);
void PickMoveCancelCallback(RadialMenu&);
void DefaultDirectionSetupCallback(RadialMenu&, int);
void PickMoveTightCallback(RadialMenu&, int);
void PickMoveHotCallback(RadialMenu&, int);
void PickMoveDragScoutCallback(RadialMenu&, int);
void PickMoveSpecialActionCallback(RadialMenu&, int);
void NoMoveSpecialActionCallback(RadialMenu&, int);
void DefaultTextCallback(RadialMenu&, int, char16_t*);
void FragTextCallback(RadialMenu&, int, char16_t*);
void SmokeTextCallback(RadialMenu&, int, char16_t*);
void OpforTextACallback(RadialMenu&, int, char16_t*);
void OpforTextBCallback(RadialMenu&, int, char16_t*);
void OpforTextCCallback(RadialMenu&, int, char16_t*);
void OpforTextDCallback(RadialMenu&, int, char16_t*);
