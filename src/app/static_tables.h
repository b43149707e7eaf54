#pragma once
// Tables and constants of the application flow, filled before main runs:
// the default profile name, shared name hashes, angle constants, the mouse-
// and controller-button icons, the action glyphs and their button tokens,
// and a table of 256 empty wide texts.
#include <array>
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "core/text/fixed_wstring.h"

// The profile manager compares profile names with it.
const CFixedWString<17>& DefaultProfileName();

inline constexpr uint32_t kCampaignsKvl2Hash = CrcStringConst("campaigns.kvl2");
inline constexpr uint32_t kLevelsPrHash = CrcStringConst("levels.PR");
inline constexpr uint32_t kCampaignsMoMpHash = CrcStringConst("campaigns.MO_MP");
inline constexpr uint32_t kSpectatorFactionHash = CrcStringConst("SpectatorFaction");

inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.295776f;
inline constexpr float kEight = 8.0f;
// 1 / kEight, computed at start-up.
extern const float kOneEighth;

struct ButtonIcon {
  uint32_t index;
  uint32_t name_hash;
  uint32_t texture_hash;
};
const std::array<ButtonIcon, 3>& MouseButtonIcons();
const std::array<ButtonIcon, 16>& ControllerButtonIcons();

struct ActionGlyph {
  uint32_t action_hash;
  char16_t glyph;
  CFixedWString<10> token;  // "{" glyph "}"
};
const std::array<ActionGlyph, 23>& ActionGlyphs();
// The glyph entry of an action, or null.
const ActionGlyph* FindActionGlyph(uint32_t action_hash);

// 256 wide texts of capacity 32, all empty.
std::array<CFixedWString<32>, 256>& EmptyWideTextTable();
