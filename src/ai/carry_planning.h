#pragma once
// Where a carrier stands to lift a casualty, and the ring formation the rest
// of its team takes round the casualty meanwhile. The pickup and the drag
// actions share both, and with them one remembered answer: a local plan
// (the cursor's preview) for a carrier and casualty that have not moved
// reuses the last approach point instead of testing the navigation world
// again.
#include <cstdint>

#include "core/math/math_types.h"

struct CAIFormation;
class CAISoldier;
class CAITeam;

// The side a carrier approaches a casualty from: beyond the head (N), to
// the casualty's right (E), beyond the feet (S), to its left (W).
inline constexpr int32_t kCarrySideN = 0;
inline constexpr int32_t kCarrySideE = 1;
inline constexpr int32_t kCarrySideS = 2;
inline constexpr int32_t kCarrySideW = 3;

// How far from the casualty's body point each side's candidate lies.
inline constexpr float kCarryOffsetE = 1.1423f;
inline constexpr float kCarryOffsetW = -1.09474f;
inline constexpr float kCarryOffsetN = 1.32771f;
inline constexpr float kCarryOffsetS = -1.73495f;
// A candidate needs at least this much room from the nearest wall.
inline constexpr float kCarryWallClearance = 0.8f;
// A local plan reuses the remembered answer within this much per axis.
inline constexpr float kCarryCacheTolerance = 0.05f;

// The four candidates beside the casualty, tested in the order E, W, N, S;
// the usable one nearest the carrier wins, a later one on a tie (so the
// preference runs S, N, W, E). With none usable the carrier goes to the
// casualty's body point and `side` is left as it was.
void AIFindCarryApproachPoint(const CAISoldier* carrier, const CAISoldier* casualty, Vector3& point, int32_t& side);

// Of the four candidates in test order (E, W, N, S), the usable one nearest
// the carrier; on equal distances the later tested wins. -1 when none is
// usable.
int AIPickCarryCandidate(const Vector3 (&points)[4], const bool (&usable)[4], const Vector3& carrier);

// The ring formation (kind 7) round the target position with the carrier's
// slot at the approach point, facing the casualty. Owned by the buddy team
// of that index when the team is split by hand, else by the team; a whole
// team ordered for one buddy team keeps only that buddy team's share of
// slots. Always succeeds.
void AIPlanCarryFormation(CAITeam* team, int32_t buddy_index, bool local, const Vector3& target,
                          CAIFormation& formation, int32_t& side, const CAISoldier* casualty,
                          const CAISoldier* carrier);

// The soldier's character is a soldier that carries another.
bool AICarriesSoldier(const CAISoldier* soldier);

// Forgets the remembered approach (level teardown).
void AIResetCarryApproachCache();
