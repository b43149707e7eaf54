#pragma once
// The HUD's text panels: short texts shown as wrapped, centred lines that
// fade in, stay for a computed time and fade out, stacked on one screen edge
// (speech and report subtitles, movie subtitles, front-end notifications).
// Callers queue messages; a message is split into lines at "<break>" marks
// and by word wrapping, each line is released at its start time, and at most
// fifteen lines are on screen. Text between "<bleep>" and "</bleep>" shows as
// '#' for English players who have not allowed strong language.
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

struct CFont;
class CMaterial;

// A speech line's subtitle: its timing marks (a signed 8-bit count, then
// that many 16-bit little-endian marks) and its text.
struct SubtitleRecord {
  std::span<const uint8_t> marks;
  std::u16string_view text;
};

// The times of a record's marks of kind 0, in seconds; the marks a short
// block cannot hold are not read.
std::vector<float> SubtitleMarkTimes(std::span<const uint8_t> marks);

class CTextPanel {
 public:
  static constexpr int kPanels = 4;
  static constexpr int kSubtitlePanel = 0;
  static constexpr int kTopPanel = 1;
  static constexpr int kLowerPanel = 2;
  static constexpr int kNotificationPanel = 3;
  static constexpr int kShownCapacity = 15;
  // Style bits: 1 the font's own size (no UI scale), 2 lines stack down from
  // the top edge.
  static constexpr uint32_t kOwnSize = 0x1;
  static constexpr uint32_t kFromTop = 0x2;

  // One piece of a message's text and when it is released.
  struct LineRecord {
    int32_t first = 0;
    int32_t count = 0;
    float start = 0.0f;
    float duration = 0.0f;
  };
  struct Message {
    float age = 0.0f;
    std::u16string text;  // ends with its terminating 0 where a subtitle built it
    std::list<LineRecord> pending;
  };
  struct ShownLine {
    float age = 0.0f;
    float duration = 0.0f;
    float alpha = 0.0f;
    int32_t x = 0;
    const char16_t* text = nullptr;
    int32_t count = 0;
    const Message* message = nullptr;
  };

  // The four panels: subtitles, top, lower and notifications.
  static CTextPanel& Panel(int index);

  CTextPanel(int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t text_colour, uint32_t shadow_colour,
             uint32_t background_colour, uint32_t style);
  ~CTextPanel();
  CTextPanel(const CTextPanel&) = delete;
  CTextPanel& operator=(const CTextPanel&) = delete;

  void SetRect(int32_t left, int32_t right, int32_t top, int32_t bottom, bool at_once);
  void SetColours(uint32_t text, uint32_t shadow, uint32_t background);
  void SetStyle(uint32_t style_bits) { style = style_bits; }
  // The "CONSOLE" font and a "Background" material.
  void SetConsoleStyle();

  // Queues a subtitle: "[Speaker: text]" split at "<break>" and wrapped,
  // timed by the record's marks or spread over `duration`. With an
  // alternative text key, that key's whole text is one line.
  void AddSubtitle(uint32_t speaker_key, const SubtitleRecord& record, float duration, uint32_t alternative_key);
  // Queues a text as one line shown for up to 100 seconds.
  void AddText(const char16_t* text);
  void Update(float seconds);
  void Render();
  // Drops the shown lines and every queued message.
  void Clear();
  // Clear, and the font and background material let go.
  void Reset();

  // Whether subtitles are drawn (the video options set it).
  static bool subtitles;
  static void SetSubtitlesEnabled(bool enabled) { subtitles = enabled; }

  int32_t target[4];  // left, right, top, bottom
  int32_t shown[4];
  uint32_t text_colour;
  uint32_t shadow_colour;
  uint32_t background_colour;
  uint32_t style;
  int32_t newest = 0;
  int32_t shown_count = 0;
  const CFont* font = nullptr;
  ShownLine lines[16];
  CMaterial* material = nullptr;
  std::list<Message> queue;

  // Counts for the log and tests: lines emitted and drawn since start.
  uint32_t emitted = 0;
  uint32_t drawn = 0;

 private:
  int32_t ShownWidthPixels() const;
  void Emit(const LineRecord& record, Message& message);
  void Push(const char16_t* text, int32_t count, int32_t x, float duration, const Message* message);
  bool Shows(const Message& message) const;
};

// True when text between bleep tags is hidden: English, strong language not
// allowed.
bool HideBleepedText();
