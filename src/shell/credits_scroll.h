#pragma once
// The scroll of the credits and character-bios screens: the lines of
// "credits.dat" (or of the shown bio's text) moving up a window, drawn
// centred in white with a black shadow. A line starting with '#' is drawn in
// the heading font (without the '#'); then a line starting with '@' names a
// text key whose localised text is drawn instead; an empty line is a gap.
#include <cstdint>
#include <string>
#include <vector>

struct CFont;
class CUIWidget;

inline constexpr uint32_t kBioPageCount = 11;

class CCreditsScroll {
 public:
  enum Mode : uint8_t { kCredits = 0, kBios = 1 };
  static CCreditsScroll& Get();

  // Whether the mode has lines to scroll: the file's in credits mode, the
  // bio's in bios mode.
  bool HasText() const { return mode == kBios ? !bio_lines.empty() : !text.empty(); }
  uint32_t Lines() const { return mode == kBios ? static_cast<uint32_t>(bio_lines.size()) : line_count; }
  // Line `index` (0 to line_count - 1) of the file.
  const char* LineAt(uint32_t index) const;

  std::vector<char> text;  // the file, each line ended by 0; empty without a file
  uint32_t size = 0;
  uint32_t line_count = 0;
  uint32_t cursor_offset = 0;
  uint32_t cursor_line = 0;
  float scroll = 0.0f;
  uint8_t mode = kCredits;
  int32_t window_height = 480;
  float vertical_offset = 0.0f;
  const CFont* body_font = nullptr;
  const CFont* heading_font = nullptr;
  uint32_t bio_page = 0;
  uint32_t bio_portraits[kBioPageCount] = {};
  uint32_t bio_texts[kBioPageCount] = {};
  // The shown bio's text, one entry a line.
  std::vector<std::u16string> bio_lines;

 private:
  CCreditsScroll() = default;
};

// Reads "credits.dat" (any previous text freed), looks the two fonts up and
// resets the scroll in credits mode. True in every case: a missing or empty
// file leaves no text.
bool LoadCreditsFile(CCreditsScroll& scroll);
// The state's exit: the text freed, its size, lines, cursor and mode cleared
// and the fonts (which go with the package) forgotten.
void FreeCreditsText(CCreditsScroll& scroll);
// The mode's window (480 high at 0 for credits, 171 high at 309 for bios),
// the cursor at the first line and the scroll at minus the window height;
// bios mode also goes to page 0 and fills the bios table.
void ResetCreditsScroll(CCreditsScroll& scroll, uint8_t mode);
// Moves the scroll on by the elapsed time (nothing without a text).
void AdvanceCreditsScroll(CCreditsScroll& scroll, uint32_t elapsed_ms);

// One line as the scroll draws it.
struct CreditsDrawLine {
  uint32_t line = 0;
  float y = 0.0f;
  uint8_t alpha = 255;
  bool heading = false;
  std::u16string text;
};
// The lines in the window now, top to bottom, with `line_height` pixels a
// line; moves the cursor on. Nothing without a text or with a line height
// below 1.
std::vector<CreditsDrawLine> LayOutCreditsLines(CCreditsScroll& scroll, int32_t line_height);
// The bios fade at a line's height in the window (0 at the top).
uint8_t BiosLineAlpha(float line_top, int32_t window_height);
// Draws the lines in the window with the body and heading fonts; nothing
// without a text or a body font.
void DrawCreditsScroll(CCreditsScroll& scroll);

// Takes the localised text of `key` as the bio's lines (split at line
// feeds) and starts them from the bottom of the window.
void LoadBioText(CCreditsScroll& scroll, uint32_t key);
// The bio text key of a page: pages 2 to 11 take the key with "C" appended
// when the character is in `listed` (the spawn roster's list).
uint32_t BioTextKey(uint32_t page, const std::vector<uint32_t>& listed);
// The bios page after a step left (-1) or right (+1), wrapping at 0 and 10.
uint32_t StepBioPage(uint32_t page, int32_t step);

// Update callbacks of the two screens.
void CreditsUpdate(uint32_t frame_time, CUIWidget* widget, bool, uint32_t count);
void BiosUpdate(uint32_t frame_time, CUIWidget* widget, bool, uint32_t count);
