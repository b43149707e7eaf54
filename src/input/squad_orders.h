#pragma once
// The squad orders: what the input actions (and later the radial menus) ask
// of the player's teams. Each checks that the team can take the order now,
// gathers the order's data from the command and target cursors and the
// view camera, and appends one game-message record to the current turn's
// outgoing block; the record is applied on every console two turns later.
// An order that was appended ends with the HUD's confirm cue and the team's
// order flags set; a refused or dropped one plays the deny cue where stated
// and leaves the flags as they were.
#include <cstdint>

#include "core/math/math_types.h"

class CAITeam;

// Move modes of the move order.
enum MoveOrderMode : uint32_t {
  kMoveTight = 0,
  kMoveHot = 1,
  kMoveDrag = 2,
  kMoveSpecial = 3,
  kMoveGroupMember = 4,
};

// The whole fire team (buddy -1) or one of its buddy teams to the command
// cursor; kind 11 instead when the cursor is on a talk target. True when a
// record was appended.
bool IssueMoveOrder(int32_t buddy, uint32_t team_handle, uint32_t mode);
// The move of the player's group: when the team's leader is in the unit
// roster's group, the controlled unit's team moves (IssueMoveOrder) and every
// other grouped unit able to act gets a move of its own (kind 1, mode 4, no
// team) to the cursor's point; otherwise the team alone moves.
bool IssueMoveOrderToTeams(uint32_t team_handle, uint32_t mode);
// The selected team's fire order (kind 2): buddy -1 the whole fire team.
bool IssueFireOrder(int32_t buddy, bool suppress);
// Take cover (kind 5), cancel (kind 6) and face the view's direction (kind 9).
bool IssueTakeCoverOrder();
bool IssueCancelOrder();
bool IssueFaceDirectionOrder();
// The smart fire of the controlled fire team's grenadier (the member of
// role 2) along the target cursor's fire cone (kind 19); the deny cue when
// that member is no soldier. True when appended.
bool IssueTeamTargetOrder();
// Split (true) a whole fire team into buddy teams, or regroup (false) a
// split one (kind 24).
bool IssueRegroupOrder(bool split);

// The precision shot (kind 30) of the controlled soldier along `aim` (the
// precision cursor's aim direction) with the cone of its zoom level's
// spread; shot kind 1 passes a new aim on, 2 fires. True when appended.
bool SendPrecisionShotOrder(int32_t shot_kind, const Vector3& aim);
// The grenade throw (kind 8) of the selected team at the grenade cursor's
// previewed flight: the controlled soldier throws when his fire team takes
// orders and he has a character; the deny cue otherwise.
bool IssueGrenadeThrowOrder(int32_t grenade_type);
// The grenade cursor's aim direction for the unit (kind 38), only on a
// frame that begins a turn and at most once a turn: while the session holds
// the game (or a pause stops the clock) the clock stays on that frame, and
// the aim must not fill the turn's block. True when appended.
bool SendGrenadeAimDirection(const class CCore* unit, const Vector3& direction);
// Forgets the turn of the last aim sent (a cursor opened afresh, a level's
// clock starting again at turn 0).
void ForgetGrenadeAimTurn();
// The posse move of a recruited unit (kind 37) to the point with the flag.
// True when appended.
bool IssuePosseMoveOrder(const class CCore* unit, const Vector3& destination, bool flag);
// The cosine of the precision cone's half angle for a spread tangent.
float PrecisionShotCosine(float spread);
// Where the orders are given from: the view camera's position, or the
// origin without a camera.
Vector3 OrderViewPosition();
inline constexpr float kDefaultPrecisionSpread = 0.03f;

// The cue names the orders and selections play.
inline constexpr const char* kCueConfirm = "Menu::hud_confirm";
inline constexpr const char* kCueDeny = "Menu::hud_deny";
inline constexpr const char* kCueSelect = "Menu::hud_select";
// Plays a HUD cue by name and logs it.
void PlayOrderCue(const char* cue);

// Whether the team, one of its buddy teams or one of their members is in an
// action that takes no new order.
bool IsTeamOrderBlocked(const CAITeam* team);
