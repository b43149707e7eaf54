// The debug console's widget gallery: "UI.Gallery" publishes the gallery
// page's variables (one of each binding type and the typed text) and shows
// the page "WidgetGalleryUI" of the layout, where every content kind draws:
// texts, the six kinds of bound text, an image of a packed texture and one
// of a texture the pack lacks, a grid and a column list, a seven-column
// keyboard with its text entry, a line and a box.
#include <cstdint>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "ui/menu_pages.h"
#include "ui/ui_registry.h"

namespace {

// The values the gallery's bound texts show.
int32_t g_number = -5;
float g_fraction = 3.14159f;
char16_t g_wide[] = u"Wide text";
char16_t g_indirect_text[] = u"Indirect text";
char16_t* g_indirect = g_indirect_text;
char g_narrow[] = "Narrow text";
int32_t g_milliseconds = 3723000;  // 1:2:3
// What the gallery's keyboard and entry type.
constexpr uint32_t kTypedCapacity = 16;
char16_t g_typed[kTypedCapacity] = u"";

void PublishGalleryVariables() {
  CUIRegistry& registry = CUIRegistry::Get();
  registry.Add(CUIRegistry::kNumberVariables, CrcStringConst("Gallery.Number"), CUIValue(&g_number));
  registry.Add(CUIRegistry::kBindingType1, CrcStringConst("Gallery.Fraction"), CUIValue(&g_fraction));
  if (registry.Add(CUIRegistry::kTextVariables, CrcStringConst("Gallery.Wide"),
                   CUIValue(g_wide, sizeof g_wide / sizeof g_wide[0])) != nullptr)
    registry.CountTextVariable();
  registry.Add(CUIRegistry::kIndirectVariables, CrcStringConst("Gallery.Indirect"), CUIValue(&g_indirect));
  registry.Add(CUIRegistry::kBindingType4, CrcStringConst("Gallery.Narrow"), CUIValue(g_narrow));
  registry.Add(CUIRegistry::kNumberVariables, CrcStringConst("Gallery.Time"), CUIValue(&g_milliseconds));
  if (registry.Add(CUIRegistry::kTextVariables, CrcStringConst("Gallery.Typed"),
                   CUIValue(g_typed, kTypedCapacity)) != nullptr)
    registry.CountTextVariable();
}

void ShowGallery(CConsole& console, uint32_t) {
  CMenuPages* pages = CMenuPages::Get();
  if (pages == nullptr) {
    console.Print("UI.Gallery: no menu pages");
    return;
  }
  PublishGalleryVariables();
  if (!pages->GoToPage(CrcStringConst("WidgetGalleryUI"))) {
    console.Print("UI.Gallery: the layout has no page WidgetGalleryUI");
    return;
  }
  console.Print("UI.Gallery: the widget gallery is shown");
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("UI.Gallery", "shows the widget gallery page: every content widget kind", console,
                            &ShowGallery);
  return true;
}();

}  // namespace
