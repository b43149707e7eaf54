#pragma once
// The voice-over events of the threat lists and the leader record, by the
// name hashes of their rows in the AI voice-over table ("VOAI.csv"). The
// names are ours; the hashes are the rows'.
#include <cstdint>

// A new threat: a soldier holding a usable weapon.
inline constexpr uint32_t kVOThreatArmedSoldier = 0xAD76C7F7u;
// A new threat: an armed vehicle of the kind "tank_bradley".
inline constexpr uint32_t kVOThreatHeavyTank = 0x2395F7FAu;
// A new threat: any other armed vehicle.
inline constexpr uint32_t kVOThreatArmedVehicle = 0x8DB2765Du;
// A new threat: a person of a side that follows the player's army's rules.
inline constexpr uint32_t kVOThreatFriendlyPerson = 0xD2E9F5F1u;
// A new threat: anyone else.
inline constexpr uint32_t kVOThreatForeignPerson = 0x11AC9C9Fu;
// The last threat of a list was lost from sight.
inline constexpr uint32_t kVOContactLost = 0xD8BBB974u;
// The unit's record is suppressed.
inline constexpr uint32_t kVOSuppressed = 0xF3653D46u;
// The unit's record is alerted.
inline constexpr uint32_t kVOAlerted = 0xD9AFF874u;
// A vehicle aims at the soldier.
inline constexpr uint32_t kVOAimedAtByVehicle = 0x3C52441Bu;
// A soldier whose weapon warns of it aims at the soldier.
inline constexpr uint32_t kVOAimedAtBySoldier = 0x57A84459u;

// The ten events, in the order above (the sample data writes a row for each).
inline constexpr uint32_t kThreatVoiceEvents[10] = {
    kVOThreatArmedSoldier, kVOThreatHeavyTank,  kVOThreatArmedVehicle, kVOThreatFriendlyPerson,
    kVOThreatForeignPerson, kVOContactLost,     kVOSuppressed,         kVOAlerted,
    kVOAimedAtByVehicle,    kVOAimedAtBySoldier};
