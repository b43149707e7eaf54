/*
 * Scrolls text up the screen in two modes: credits read from a file and character bios taken from
 * the localized texts. One shared CCreditsScroll serves both, and ResetCreditsScroll sets the
 * window, offset and start position for the chosen mode. LoadCreditsFile has to run first, since
 * it finds the fonts that both modes draw with. After that the update callbacks advance the scroll
 * by the frame time, and DrawCreditsScroll lays out and draws the lines in view. The scroll value
 * is the text position at the window's top edge, so it starts negative, with the text just below
 * the window.
 */
#include "shell/credits_scroll.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "render/font.h"
#include "shell/front_end_files.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

unsigned char g_credits_scroll_token;

constexpr int32_t kCreditsWindow = 480;
constexpr int32_t kBiosWindow = 171;
// 309 + 171 = 480, so the bios window has the same bottom edge as the credits window.
constexpr float kBiosOffset = 309.0f;
constexpr float kCreditsX = 50.0f;
constexpr int32_t kCreditsWidth = 540;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// The bios: one page a character of the two fire teams and their officer.
// Pages of one team share its portrait; the text key is the character's
// bio ("UI.Shell.Bios." and the character's name).
struct BioPage {
  const char* character;  // the core name the roster lists
  const char* portrait;
  const char* key;
};
// The order of the rows is the order of the pages, and page 0 has a rule of its own in BioTextKey.
constexpr BioPage kBioPages[kBioPageCount] = {
    {"officer", "bio_officer", "UI.Shell.Bios.Officer"},
    {"soldier_a", "bio_alpha", "UI.Shell.Bios.AlphaLeader"},
    {"soldier_b", "bio_alpha", "UI.Shell.Bios.AlphaRifleman"},
    {"soldier_c", "bio_alpha", "UI.Shell.Bios.AlphaGunner"},
    {"soldier_d", "bio_alpha", "UI.Shell.Bios.AlphaGrenadier"},
    {"bravo_1", "bio_bravo", "UI.Shell.Bios.BravoLeader"},
    {"bravo_2", "bio_bravo", "UI.Shell.Bios.BravoRifleman"},
    {"bravo_3", "bio_bravo", "UI.Shell.Bios.BravoGunner"},
    {"bravo_4", "bio_bravo", "UI.Shell.Bios.BravoGrenadier"},
    {"medic", "bio_support", "UI.Shell.Bios.Medic"},
    {"radioman", "bio_support", "UI.Shell.Bios.Radioman"},
};

// Splits `bytes` at line feeds into 0-ended lines of the scroll.
void TakeLines(CCreditsScroll& scroll, const char* bytes, size_t size) {
  // The extra byte ends the last line. The text "a", line feed, "b" becomes a, 0, b, 0 with two
  // lines, and a text that ends in a line feed counts one more, empty line. Offsets stay those of
  // the bytes read.
  scroll.text.assign(size + 1, 0);
  scroll.line_count = 1;
  for (size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      scroll.text[i] = 0;
      ++scroll.line_count;
    } else {
      scroll.text[i] = c;
    }
  }
  scroll.size = static_cast<uint32_t>(size);
}

// Both tables are worked out once per reset, so a change in the roster's losses shows only after
// the next reset to the bios.
void FillBiosTable(CCreditsScroll& scroll, const std::vector<uint32_t>& listed) {
  for (uint32_t page = 0; page < kBioPageCount; ++page) {
    scroll.bio_portraits[page] = CrcString(0, kBioPages[page].portrait);
    scroll.bio_texts[page] = BioTextKey(page, listed);
  }
}

float ScrollSpeed(int32_t window_height) {
  // The speed is in pixels a second: a ninth of the window height, at most 20. The bios window
  // gives 171 / 9 = 19, while the credits window would give about 53 and is held at 20.
  return std::min(static_cast<float>(window_height) * 0.11111111f, 20.0f);
}

// The narrow text of a line as the font's wide text (bytes are characters
// 0 to 255).
std::u16string Widen(const char* text) {
  std::u16string wide;
  // Without the cast a signed char such as 0xE9 would be sign-extended to 0xFFE9.
  for (const char* c = text; *c != 0; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

// The bio page's portrait on the image and its text key on the text.
void ShowBioPage(CCreditsScroll& scroll, CUIWidget* widget) {
  const uint32_t page = scroll.bio_page % kBioPageCount;
  if (widget != nullptr) {
    // The portrait sits outside the widget: it is the first child of the first child of the
    // widget's parent. A child of another type fails the cast and is left alone.
    CUIWidget* frame = CUIWidget::GetChild(widget->Parent(), 0);
    if (auto* image = dynamic_cast<CUIImage*>(CUIWidget::GetChild(frame, 0)))
      image->SetTexture(scroll.bio_portraits[page]);
    if (auto* text = dynamic_cast<CUIText*>(CUIWidget::GetChild(widget, 0))) text->text_key = scroll.bio_texts[page];
  }
  // Runs without a widget too, and also sends the scroll back to the start for the new page.
  LoadBioText(scroll, scroll.bio_texts[page]);
  LOG_INFO(logcat::kUI, "bios page %u", page);
}

// The roster's list of characters for the bios: the soldiers the campaign
// lost in its last level.
std::vector<uint32_t> RosterList() {
  std::vector<uint32_t> listed;
  CSpawnManager::Get().Roster().ReadLastLevelLosses(&listed);
  return listed;
}

bool RegisterCreditsNames() {
  RegisterUICallback(kUIKindUpdate, &g_credits_scroll_token, CrcStringConst("CreditsUpdate"), CUIValue(&CreditsUpdate));
  RegisterUICallback(kUIKindUpdate, &g_credits_scroll_token, CrcStringConst("BiosUpdate"), CUIValue(&BiosUpdate));
  return true;
}
[[maybe_unused]] const bool g_credits_scroll_registered = RegisterCreditsNames();

}  // namespace

CCreditsScroll& CCreditsScroll::Get() {
  static CCreditsScroll scroll;
  return scroll;
}

const char* CCreditsScroll::LineAt(uint32_t index) const {
  if (text.empty() || index >= line_count) return "";
  uint32_t offset = 0;
  uint32_t line = 0;
  // The cursor is only a shortcut for lines at or after it; an earlier line is searched from the
  // first byte. The cursor itself is not moved here.
  if (index >= cursor_line && cursor_offset < text.size()) {
    offset = cursor_offset;
    line = cursor_line;
  }
  while (line < index && offset < text.size()) {
    while (offset < text.size() && text[offset] != 0) ++offset;
    ++offset;
    ++line;
  }
  // An offset at or past the end gives an empty string, so the result is not null.
  return offset < text.size() ? &text[offset] : "";
}

bool LoadCreditsFile(CCreditsScroll& scroll) {
  FreeCreditsText(scroll);
  scroll.mode = CCreditsScroll::kCredits;
  if (ShouldReadFrontEndFile("credits.dat")) {
    CFileStream stream("credits.dat", "rt");
    const uint32_t size = stream.IsOpen() ? stream.GetSize() : 0;
    if (size >= 1) {
      std::vector<char> bytes(size);
      const size_t read = stream.Read(bytes.data(), 1, size);
      // The text ends at the bytes read, whatever the size said.
      TakeLines(scroll, bytes.data(), read);
      LOG_INFO(logcat::kFiles, "credits credits.dat read: %u lines", scroll.line_count);
    } else {
      LOG_WARN(logcat::kFiles, "credits credits.dat: %s; no credits",
               stream.IsOpen() ? "empty" : "not found");
    }
  } else {
    LOG_DEBUG(logcat::kFiles, "credits credits.dat: the level's package has none; no credits");
  }
  // FreeCreditsText set both fonts to null, so they are looked up after it. This happens even
  // without credits, because the bios are drawn with the body font.
  scroll.body_font = CFontManager::Find(CrcStringConst("MyriadWebBold12"));
  scroll.heading_font = CFontManager::Find(CrcStringConst("MyriadWebBold14"));
  ResetCreditsScroll(scroll, CCreditsScroll::kCredits);
  return true;
}

void FreeCreditsText(CCreditsScroll& scroll) {
  scroll.text.clear();
  // clear alone keeps the vector's capacity; this asks for the memory to be given back.
  scroll.text.shrink_to_fit();
  scroll.size = 0;
  scroll.line_count = 0;
  scroll.cursor_offset = 0;
  scroll.cursor_line = 0;
  scroll.mode = CCreditsScroll::kCredits;
  scroll.body_font = nullptr;
  scroll.heading_font = nullptr;
}

void ResetCreditsScroll(CCreditsScroll& scroll, uint8_t mode) {
  scroll.mode = mode;
  // The cursor only moves forward while lines are laid out, so it must return to the start
  // whenever the scroll does.
  scroll.cursor_offset = 0;
  scroll.cursor_line = 0;
  if (mode == CCreditsScroll::kBios) {
    scroll.window_height = kBiosWindow;
    scroll.vertical_offset = kBiosOffset;
    // Only the page number and the tables are set here; the page's text is loaded by ShowBioPage,
    // which BiosUpdate calls after this reset.
    scroll.bio_page = 0;
    FillBiosTable(scroll, RosterList());
  } else {
    scroll.window_height = kCreditsWindow;
    scroll.vertical_offset = 0.0f;
  }
  scroll.scroll = -static_cast<float>(scroll.window_height);
}

void AdvanceCreditsScroll(CCreditsScroll& scroll, uint32_t elapsed_ms) {
  if (!scroll.HasText()) return;
  // The factor turns milliseconds into seconds: a 16 ms frame moves the credits by 16 * 20 * 0.001
  // = 0.32 pixels.
  scroll.scroll += static_cast<float>(elapsed_ms) * ScrollSpeed(scroll.window_height) * 0.001f;
}

uint8_t BiosLineAlpha(float line_top, int32_t window_height) {
  // The alpha peaks a quarter of the way down the window and falls off on both sides, as a square
  // above and in a straight line below. In a window of 100, a top of 25 gives 255, 62.5 gives 127
  // and 0 gives 0.
  const float t = line_top / static_cast<float>(window_height) - 0.25f;
  float a = t < 0.0f ? 1.0f - (4.0f * t) * (4.0f * t) : 1.0f - 1.3333334f * t;
  // Lines above the top edge come out negative, and converting a negative float to an unsigned
  // byte is not defined.
  if (a < 0.0f) a = 0.0f;
  return static_cast<uint8_t>(a * 255.0f);
}

std::vector<CreditsDrawLine> LayOutCreditsLines(CCreditsScroll& scroll, int32_t line_height) {
  std::vector<CreditsDrawLine> lines;
  const uint32_t count = scroll.Lines();
  if (!scroll.HasText() || line_height < 1 || count == 0) return lines;
  int32_t first = static_cast<int32_t>(scroll.scroll) / line_height;
  if (first >= static_cast<int32_t>(count)) return lines;
  const bool bios = scroll.mode == CCreditsScroll::kBios;
  // The file's cursor only moves on: the scroll only grows.
  while (!bios && static_cast<int32_t>(scroll.cursor_line) < first && scroll.cursor_offset < scroll.text.size()) {
    while (scroll.cursor_offset < scroll.text.size() && scroll.text[scroll.cursor_offset] != 0) ++scroll.cursor_offset;
    // Steps over the line's 0 to the next line, so LineAt below starts at the first line in view
    // and not at the top of the text.
    ++scroll.cursor_offset;
    ++scroll.cursor_line;
  }
  int32_t last = scroll.window_height / line_height + 1 + first;
  last = std::min(last, static_cast<int32_t>(count) - 1);
  first = std::max(first, 0);
  for (int32_t i = first; i <= last; ++i) {
    const float top = static_cast<float>(line_height * i) - scroll.scroll;
    CreditsDrawLine out;
    out.line = static_cast<uint32_t>(i);
    // The offset moves the line to its place on the screen, while the fade below uses the top
    // relative to the window.
    out.y = top + scroll.vertical_offset;
    out.alpha = bios ? BiosLineAlpha(top, scroll.window_height) : 255;
    if (bios) {
      out.text = scroll.bio_lines[static_cast<size_t>(i)];
    } else {
      const char* text = scroll.LineAt(static_cast<uint32_t>(i));
      // The heading mark is taken off before the key mark is looked for, so "#@" followed by a key
      // is a heading with localized text. A key without text leaves an empty line that still takes
      // up its height.
      if (*text == '#') {
        out.heading = true;
        ++text;
      }
      if (*text == '@') {
        const char16_t* keyed = GetLocalizedText(CrcString(0, text + 1));
        out.text = keyed != nullptr ? keyed : u"";
      } else {
        out.text = Widen(text);
      }
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

void LoadBioText(CCreditsScroll& scroll, uint32_t key) {
  scroll.bio_lines.clear();
  const char16_t* text = GetLocalizedText(key);
  if (text != nullptr && *text != 0) {
    std::u16string line;
    for (const char16_t* c = text; *c != 0; ++c) {
      if (*c == u'\n') {
        scroll.bio_lines.push_back(line);
        line.clear();
      } else {
        line.push_back(*c);
      }
    }
    // The last line has no line feed after it and is added here. A missing or empty text leaves no
    // lines at all.
    scroll.bio_lines.push_back(line);
  }
  scroll.scroll = -static_cast<float>(scroll.window_height);
}

void DrawCreditsScroll(CCreditsScroll& scroll) {
  if (scroll.body_font == nullptr) return;
  // The body font's height spaces the headings as well, which keeps the layout to one fixed step a
  // line.
  const int32_t height = scroll.body_font->GetLineHeight(true);
  const uint32_t black = kBlack;
  for (const CreditsDrawLine& line : LayOutCreditsLines(scroll, height)) {
    if (line.text.empty()) continue;
    const CFont* font = line.heading && scroll.heading_font != nullptr ? scroll.heading_font : scroll.body_font;
    // The alpha replaces the top byte of the colour: 127 gives 0x7FFFFFFF.
    const uint32_t colour = (kWhite & 0x00FFFFFFu) | (static_cast<uint32_t>(line.alpha) << 24);
    CFont::DrawLineAligned(font, line.text.c_str(), kCreditsX, line.y, kCreditsWidth, &colour,
                           text_flag::kAlignCentre | text_flag::kShadow, &black, -1);
  }
}

uint32_t BioTextKey(uint32_t page, const std::vector<uint32_t>& listed) {
  const BioPage& bio = kBioPages[page % kBioPageCount];
  const bool unlisted = std::find(listed.begin(), listed.end(), CrcString(0, bio.character)) == listed.end();
  // Page 0 keeps its plain key even when its character is listed. On the other pages a listed
  // character gets the key with a "C" at the end, such as "UI.Shell.Bios.MedicC".
  if (page % kBioPageCount == 0 || unlisted) return CrcString(0, bio.key);
  const std::string with_c = std::string(bio.key) + "C";
  return CrcString(0, with_c.c_str());
}

// Wraps at both ends without carrying the rest of a larger step over: from page 0, steps of -1 and
// -3 both give the last page.
uint32_t StepBioPage(uint32_t page, int32_t step) {
  const int32_t next = static_cast<int32_t>(page % kBioPageCount) + step;
  if (next < 0) return kBioPageCount - 1;
  if (next >= static_cast<int32_t>(kBioPageCount)) return 0;
  return static_cast<uint32_t>(next);
}

void CreditsUpdate(uint32_t frame_time, CUIWidget*, bool, uint32_t count) {
  CCreditsScroll& scroll = CCreditsScroll::Get();
  if (count == 0) {
    ResetCreditsScroll(scroll, CCreditsScroll::kCredits);
    LOG_INFO(logcat::kUI, "credits shown: %u lines", scroll.line_count);
  }
  // Also runs on the call that reset the scroll, so the first frame already moves the text.
  AdvanceCreditsScroll(scroll, frame_time);
}

void BiosUpdate(uint32_t frame_time, CUIWidget* widget, bool, uint32_t count) {
  CCreditsScroll& scroll = CCreditsScroll::Get();
  bool show = false;
  if (count == 0) {
    ResetCreditsScroll(scroll, CCreditsScroll::kBios);
    show = true;
  }
  AdvanceCreditsScroll(scroll, frame_time);
  // Left is tested first, and right is not latched in a call that took left.
  if (LatchButtonPress(kMenuLeft)) {
    scroll.bio_page = StepBioPage(scroll.bio_page, -1);
    show = true;
  } else if (LatchButtonPress(kMenuRight)) {
    scroll.bio_page = StepBioPage(scroll.bio_page, 1);
    show = true;
  }
  // Opening and turning a page share this one call. It comes after the advance because it puts the
  // scroll back, so a new page starts exactly at its beginning.
  if (show) ShowBioPage(scroll, widget);
}
