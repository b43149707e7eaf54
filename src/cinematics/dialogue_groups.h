#pragma once
// The cinematic manager's ongoing dialogues: an ambient group of one fire
// team whose members are a dialogue's clips, each played when its cast is
// ready near the player (the group's step), the group gone once every clip
// has started. The mission script's dialogue behaviour and the console make
// them.
#include <cstdint>
#include <vector>

class CCinematicManager;
class CCore;

// Whether the level's cinematic file holds a cinematic of the name.
bool CinematicInLevelFile(const CCinematicManager& manager, uint32_t name_hash);

// Adds an ongoing dialogue of fire team `team` with the settle time and the
// gap: one member a clip, in order, each rooted at `root` (null: the cast
// record's actors alone). A clip the level's file lacks is skipped (logged).
// The group takes the id given; without a member nothing is added. The
// number of members.
int32_t AddDialogueGroup(CCinematicManager& manager, uint32_t id, uint32_t team, float settle, float gap,
                         const std::vector<uint32_t>& clips, const CCore* root);
