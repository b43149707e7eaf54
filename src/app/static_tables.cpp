/*
 * Fills the application's lookup tables once, while static initialisers run, and hands them out by
 * reference through small accessors. Icon and action names are hashed up front, so lookups compare
 * 32-bit hashes instead of strings. The Make functions stand above the globals they fill, and
 * another source's static initialiser must not count on these tables being filled yet. The last
 * initialiser runs the input-action registration purely for its side effect.
 */
#include "app/static_tables.h"

#include "input/input_action_registry.h"

#include <string>

namespace {

CFixedWString<17> MakeDefaultProfileName() {
  CFixedWString<17> name;
  name.Assign(u"Default");
  return name;
}

// Indices count from 0 but names from 1: entry 0 hashes "CTRL_BTTN_1" and "CTRL_BTTN_1.tga", entry
// 15 hashes "CTRL_BTTN_16" and its texture.
std::array<ButtonIcon, 16> MakeControllerIcons() {
  std::array<ButtonIcon, 16> icons{};
  for (uint32_t i = 0; i < icons.size(); ++i) {
    const std::string name = "CTRL_BTTN_" + std::to_string(i + 1);
    icons[i] = {i, CrcString(0, name.c_str()), CrcString(0, (name + ".tga").c_str())};
  }
  return icons;
}

struct GlyphSource {
  const char* action;
  char16_t glyph;
};
// A glyph does not identify an action: eSwitchTeams and eInteract share 'Y'. The size must stay
// equal to that of the array MakeGlyphs fills.
constexpr GlyphSource kGlyphs[23] = {
    {"eAction2", u'0'},      {"eAction3", u'1'},      {"eCancel", u'B'},        {"eFireSector", u'A'},
    {"ePrecisionFire", u'R'}, {"eSwitchTeams", u'Y'}, {"eTLSelect", u'E'},      {"eARSelect", u'F'},
    {"eGSelect", u'S'},      {"eRSelect", u'9'},      {"eTeamSelect", u'N'},    {"eReports", u'P'},
    {"eZoom", u'L'},         {"ePause", u'8'},        {"eMoveCursor", u'M'},    {"eReloadMenu", u'7'},
    {"eFragGrenade", u'6'},  {"eSmokeGrenade", u'5'}, {"eTakeCover", u'4'},     {"eSetFallback", u'3'},
    {"eFallback", u'2'},     {"eHotMove", u'X'},      {"eInteract", u'Y'},
};

std::array<ActionGlyph, 23> MakeGlyphs() {
  std::array<ActionGlyph, 23> glyphs{};
  for (size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i].action_hash = CrcString(0, kGlyphs[i].action);
    glyphs[i].glyph = kGlyphs[i].glyph;
    // Assign needs the closing zero; eCancel, for example, gives "{B}".
    const char16_t token[4] = {u'{', kGlyphs[i].glyph, u'}', 0};
    glyphs[i].token.Assign(token);
  }
  return glyphs;
}

// Filled by static initialisers, before main.
const CFixedWString<17> g_default_profile_name = MakeDefaultProfileName();
const std::array<ButtonIcon, 3> g_mouse_icons = {{
    {0, CrcStringConst("PC_LMB"), CrcStringConst("PC_LMB.tga")},
    {1, CrcStringConst("PC_RMB"), CrcStringConst("PC_RMB.tga")},
    {2, CrcStringConst("PC_MMB"), CrcStringConst("PC_MMB.tga")},
}};
const std::array<ButtonIcon, 16> g_controller_icons = MakeControllerIcons();
const std::array<ActionGlyph, 23> g_glyphs = MakeGlyphs();
// Not const: a text written through EmptyWideTextTable is seen by every later caller.
std::array<CFixedWString<32>, 256> g_empty_texts;

}  // namespace

const float kOneEighth = 1.0f / kEight;

const CFixedWString<17>& DefaultProfileName() { return g_default_profile_name; }
const std::array<ButtonIcon, 3>& MouseButtonIcons() { return g_mouse_icons; }
const std::array<ButtonIcon, 16>& ControllerButtonIcons() { return g_controller_icons; }
const std::array<ActionGlyph, 23>& ActionGlyphs() { return g_glyphs; }
std::array<CFixedWString<32>, 256>& EmptyWideTextTable() { return g_empty_texts; }

// Linear search; the returned pointer refers to static storage, so it stays valid while the
// program runs.
const ActionGlyph* FindActionGlyph(uint32_t action_hash) {
  for (const ActionGlyph& glyph : g_glyphs)
    if (glyph.action_hash == action_hash) return &glyph;
  return nullptr;
}

namespace {
// This source's run of the input-action registration block; the registry
// keeps the first registration of each name, so it adds nothing when another
// source ran the block first.
const bool g_input_actions_registered = (RegisterInputActions(), true);
}  // namespace
