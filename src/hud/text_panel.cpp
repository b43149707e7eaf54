/*
 * Turns queued texts into timed, centred lines and draws them as a fading stack. AddSubtitle and
 * AddText copy a text into a message with pending line records; Update releases due records
 * through Emit, which wraps them and gives each piece to Push for the ring of shown lines; Render
 * draws that ring from newest to oldest. Shown lines point into their message's text, so a message
 * stays queued until none of its lines is shown. Wrapping needs a font, so one has to be set
 * before subtitles are added.
 */
#include "hud/text_panel.h"

#include <algorithm>
#include <cmath>

#include "app/game_status.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "render/font.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "shell/shell_services.h"

// One switch for all panels, off at start. While it is off, due lines are discarded rather than
// held back, so turning it on does not replay them.
bool CTextPanel::subtitles = false;

namespace {

// Must not be smaller than kShownCapacity, or two shown lines would share a slot.
constexpr int kRing = 15;  // entries 0 to 14 of the ring are used
constexpr uint8_t kBackgroundFlags = 0xD0;

// Only the text's ASCII capitals are lowered, so `tag` must be given in lower case; "<BREAK>" then
// matches "<break>". A tag cut off by the end of the text does not match.
bool MatchesTag(std::u16string_view text, size_t at, const char* tag) {
  size_t i = 0;
  for (; tag[i] != '\0'; ++i) {
    if (at + i >= text.size()) return false;
    char16_t c = text[at + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(tag[i])) return false;
  }
  return true;
}

bool IsTrailingBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// Stops at `line_start`, so a blank line never eats into the line before it.
void TrimLine(std::u16string& work, size_t line_start) {
  while (work.size() > line_start && IsTrailingBlank(work.back())) work.pop_back();
}

void AppendText(std::u16string& work, const char16_t* text) {
  if (text != nullptr) work += text;
}

// The steps of 7 and 8 are the tag lengths. While hidden, each bleeped character becomes one '#':
// "a <bleep>bc</bleep>" gives "a ##".
void AppendTagged(std::u16string& work, const char16_t* text) {
  const std::u16string_view view = text != nullptr ? std::u16string_view(text) : std::u16string_view();
  const bool hide = HideBleepedText();
  bool bleeping = false;
  for (size_t i = 0; i < view.size();) {
    if (MatchesTag(view, i, "<break>")) {
      work += u' ';
      i += 7;
    } else if (MatchesTag(view, i, "<bleep>")) {
      bleeping = true;
      i += 7;
    } else if (MatchesTag(view, i, "</bleep>")) {
      bleeping = false;
      i += 8;
    } else {
      work += bleeping && hide ? u'#' : view[i];
      ++i;
    }
  }
}

int32_t ScreenWidthPixels() {
  const CRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->ScreenWidth() != 0 ? static_cast<int32_t>(renderer->ScreenWidth()) : 640;
}
int32_t ScreenHeightPixels() {
  const CRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->ScreenHeight() != 0 ? static_cast<int32_t>(renderer->ScreenHeight()) : 480;
}

// Scales only the top byte and keeps the colour bits: 0x80FFFFFF at 0.5 gives 0x40FFFFFF.
uint32_t ScaleAlpha(uint32_t colour, float alpha) {
  const auto a = static_cast<uint32_t>(static_cast<float>(colour >> 24) * alpha);
  return (colour & 0x00FFFFFFu) | std::min(a, 255u) << 24;
}

}  // namespace

std::vector<float> SubtitleMarkTimes(std::span<const uint8_t> marks) {
  std::vector<float> times;
  if (marks.empty()) return times;
  const int32_t count = static_cast<int8_t>(marks[0]);
  // A count the block cannot hold reads only the marks that are there.
  const size_t available = (marks.size() - 1) / 2;
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), available) : 0;
  for (size_t i = 0; i < n; ++i) {
    // The low three bits are the kind and the upper thirteen the time in hundredths of a second:
    // bytes 40 06 make 0x0640, kind 0, 1600 >> 3 = 200, so 2.0 s.
    const uint16_t mark = static_cast<uint16_t>(marks[1 + 2 * i] | marks[2 + 2 * i] << 8);
    if ((mark & 0x7u) != 0) continue;
    times.push_back(static_cast<float>(mark >> 3) * 0.01f);
  }
  return times;
}

bool HideBleepedText() { return GetLanguage() == kLanguageEnglish && CurrentAudioOptions().profanityFilter == 0; }

CTextPanel& CTextPanel::Panel(int index) {
  static CTextPanel panels[kPanels] = {
      {120, 480, 362, 362, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u, 0},
      {50, 590, 40, 40, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, kFromTop},
      {50, 590, 440, 440, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0},
      {50, 590, 400, 400, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0},
  };
  // An index out of range answers the subtitle panel, so callers always get a valid reference.
  return panels[index >= 0 && index < kPanels ? index : 0];
}

CTextPanel::CTextPanel(int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t text, uint32_t shadow,
                       uint32_t background, uint32_t style_bits)
    : target{left, right, top, bottom},
      shown{left, right, top, bottom},
      text_colour(text),
      shadow_colour(shadow),
      background_colour(background),
      style(style_bits) {}

CTextPanel::~CTextPanel() { Clear(); }

void CTextPanel::SetRect(int32_t left, int32_t right, int32_t top, int32_t bottom, bool at_once) {
  target[0] = left;
  target[1] = right;
  target[2] = top;
  target[3] = bottom;
  if (at_once)
    for (int i = 0; i < 4; ++i) shown[i] = target[i];
}

void CTextPanel::SetColours(uint32_t text, uint32_t shadow, uint32_t background) {
  text_colour = text;
  shadow_colour = shadow;
  background_colour = background;
}

void CTextPanel::SetConsoleStyle() {
  // The font is set before the renderer is looked for, so without a renderer the panel still has
  // its font but no material.
  font = CFontManager::Find("CONSOLE");
  if (material != nullptr) material->Release();
  material = nullptr;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  MaterialDesc desc;
  desc.nameHash = CrcStringConst("Background");
  desc.flags = kBackgroundFlags;
  material = renderer->CreateMaterial(desc);
  if (material == nullptr) return;
  const StateBlock* block = renderer->FindStateBlock(kBackgroundFlags, nullptr, nullptr);
  for (const StateBlock*& b : material->stateBlocks) b = block;
}

// Each edge is scaled and rounded by itself, as in Emit, so both wrap to the same width while the
// rectangle stays put. At 1280 pixels, edges 120 and 480 give 960 - 240 = 720.
int32_t CTextPanel::ShownWidthPixels() const {
  const int32_t width = ScreenWidthPixels();
  return shown[1] * width / 640 - shown[0] * width / 640;
}

void CTextPanel::AddSubtitle(uint32_t speaker_key, const SubtitleRecord& record, float duration,
                             uint32_t alternative_key) {
  TraceCall("CTextPanel::AddSubtitle");
  // Checked before the message is queued; an empty record queues nothing, even with an alternative
  // key.
  if (record.text.empty() || record.text[0] == u'\0') return;
  Message& message = queue.emplace_back();
  // The work text lives only in this call; every exit leaves it behind.
  std::u16string work = u"[";
  std::u16string speaker;
  if (speaker_key != 0) {
    AppendText(speaker, GetLocalizedText(speaker_key));
    work += speaker;
    if (GetLanguage() == kLanguageFrench) work += u' ';
    work += u": ";
  }
  if (alternative_key != 0) {
    // The whole text as one line: its tags never show, bleeped words follow
    // the profanity rule and a break is a space.
    AppendTagged(work, GetLocalizedText(alternative_key));
    work += u']';
    work += u'\0';
    message.text = work;
    message.pending.push_back(LineRecord{0, static_cast<int32_t>(work.size()), 0.0f, duration});
    return;
  }
  const bool hide = HideBleepedText();
  bool bleeping = false;
  size_t line_start = 0;
  const std::u16string_view text = record.text;
  for (size_t i = 0; i < text.size() && text[i] != u'\0';) {
    if (MatchesTag(text, i, "<break>")) {
      TrimLine(work, line_start);
      work += u']';
      // The times stay 0 here because they depend on how many lines there are in the end; they are
      // filled in below.
      message.pending.push_back(
          LineRecord{static_cast<int32_t>(line_start), static_cast<int32_t>(work.size() - line_start), 0.0f, 0.0f});
      line_start = work.size();
      work += u'[';
      if (speaker_key != 0) work += speaker + u": ";
      i += 7;
      continue;
    }
    if (MatchesTag(text, i, "<bleep>")) {
      bleeping = true;
      i += 7;
      continue;
    }
    if (MatchesTag(text, i, "</bleep>")) {
      bleeping = false;
      i += 8;
      continue;
    }
    work += bleeping && hide ? u'#' : text[i];
    ++i;
  }
  TrimLine(work, line_start);
  work += u']';
  work += u'\0';
  message.text = work;
  if (font == nullptr) return;
  // The last line, wrapped to the panel's width.
  const int32_t end = static_cast<int32_t>(message.text.size()) - 1;
  const bool scaled = (style & kOwnSize) == 0;
  // `end` leaves out the terminating 0. Only the text after the last break is wrapped here;
  // earlier lines are wrapped when Emit releases them.
  for (int32_t pos = static_cast<int32_t>(line_start); pos < end;) {
    int32_t count = 0, width = 0, skipped = 0;
    CFont::FindLineBreak(font, message.text.data() + pos, &count, &width, ShownWidthPixels(), scaled, end - pos,
                         &skipped);
    // No progress would repeat this loop forever.
    if (count + skipped <= 0) break;
    // The 2.0 is a placeholder; the timing below overwrites it for every record.
    message.pending.push_back(LineRecord{pos, skipped + count, 0.0f, 2.0f});
    pos += skipped + count;
  }
  // The marks time the first lines; the rest share the duration.
  auto next = message.pending.begin();
  float p = 0.0f;
  bool ran_out = false;
  for (float t : SubtitleMarkTimes(record.marks)) {
    if (next == message.pending.end()) {
      ran_out = true;
      break;
    }
    next->start = p;
    next->duration = t - p;
    ++next;
    p = t;
  }
  if (ran_out || next == message.pending.end()) return;
  const auto lines = static_cast<float>(message.pending.size());
  // With 12 s, four lines and no marks, `per` is 3: the lines start at 0, 3, 6 and 9 s and each
  // gets 10 s, so they overlap on screen. With one or two lines, the untimed ones all start at `p`
  // and last the whole duration plus a second.
  const float per = std::max(duration / lines, 2.0f);
  for (; next != message.pending.end(); ++next) {
    next->start = p;
    if (message.pending.size() >= 3) {
      next->duration = 3.0f * per + 1.0f;
      p += per;
    } else {
      next->duration = duration + 1.0f;
    }
  }
}

// Only bleep tags are handled; a "<break>" stays in the text as it is. A null text queues an empty
// message, which shows nothing and which Update removes.
void CTextPanel::AddText(const char16_t* text) {
  TraceCall("CTextPanel::AddText");
  Message& message = queue.emplace_back();
  const bool hide = HideBleepedText();
  bool bleeping = false;
  const std::u16string_view view = text != nullptr ? std::u16string_view(text) : std::u16string_view();
  for (size_t i = 0; i < view.size();) {
    if (MatchesTag(view, i, "<bleep>")) {
      bleeping = true;
      i += 7;
    } else if (MatchesTag(view, i, "</bleep>")) {
      bleeping = false;
      i += 8;
    } else {
      message.text += bleeping && hide ? u'#' : view[i];
      ++i;
    }
  }
  // Taken before the terminating 0 is added, so the line record does not count it.
  const auto length = static_cast<int32_t>(message.text.size());
  message.text += u'\0';
  message.pending.push_back(LineRecord{0, length, 0.0f, 100.0f});
}

bool CTextPanel::Shows(const Message& message) const {
  for (int i = 0; i < shown_count; ++i)
    if (lines[(newest - i + kRing) % kRing].message == &message) return true;
  return false;
}

// `text` must point into the text of `message`, which has to stay queued and unchanged while the
// line is shown. With a full ring the new line overwrites the oldest one.
void CTextPanel::Push(const char16_t* text, int32_t count, int32_t x, float duration, const Message* message) {
  if (shown_count > 0) {
    // A newer line must outlast the one before it, because Update can only drop the oldest. If the
    // newest has 4 s left, a 2 s line is stretched to 4.1 s.
    const ShownLine& top = lines[newest];
    duration = std::max(duration, top.duration - top.age + 0.1f);
  }
  newest = (newest + 1) % kRing;
  shown_count = std::min(shown_count + 1, kShownCapacity);
  lines[newest] = ShownLine{0.0f, duration, 0.0f, x, text, count, message};
}

void CTextPanel::Emit(const LineRecord& record, Message& message) {
  // The caller has already taken the record off its message, so it is lost here and not retried.
  if (!subtitles || font == nullptr) return;
  const float d = std::max(record.duration + 1.0f, 2.0f);
  const int32_t width = ScreenWidthPixels();
  const int32_t left = shown[0] * width / 640, right = shown[1] * width / 640;
  const bool scaled = (style & kOwnSize) == 0;
  const int32_t size = static_cast<int32_t>(message.text.size());
  const int32_t first = std::clamp(record.first, 0, size);
  const int32_t end = std::clamp(record.first + record.count, first, size);
  const float total = static_cast<float>(std::max(end - first, 1));
  for (int32_t pos = first; pos < end;) {
    int32_t count = 0, piece = 0, skipped = 0;
    CFont::FindLineBreak(font, message.text.data() + pos, &count, &piece, right - left, scaled, end - pos, &skipped);
    if (count + skipped <= 0) break;
    // Later pieces of a wrapped record stay longer, as they are read later. For a 3 s record `d`
    // is 4: the piece at the start gets 0.6 x 4 = 2.4 s, one starting halfway 0.8 x 4 = 3.2 s.
    const float k = static_cast<float>(pos + skipped - first);
    const float duration = std::max((0.6f + 0.4f * k / total) * d, 2.0f);
    // Centred between the edges: 120 and 480 with a piece 200 wide give x = (480 - 200 + 120) / 2
    // = 200.
    Push(message.text.data() + pos + skipped, count, (right - piece + left) / 2, duration, &message);
    ++emitted;
    LOG_INFO(logcat::kApp, "text panel: line of %d characters for %.1f s", count, static_cast<double>(duration));
    pos += skipped + count;
  }
}

void CTextPanel::Update(float seconds) {
  // The shown rectangle follows the target five units a frame.
  for (int edge : {3, 2, 1, 0}) {
    const int32_t diff = target[edge] - shown[edge];
    if (diff > -5 && diff < 5) target[edge] = shown[edge];
    else shown[edge] += diff > 0 ? 5 : -5;
  }
  for (auto it = queue.begin(); it != queue.end();) {
    Message& message = *it;
    // Reached only once every earlier message has released all its lines, so a message's clock
    // starts when its turn comes.
    message.age += seconds;
    // Fully released, but the text must live on while shown lines point into it.
    if (message.pending.empty()) {
      if (Shows(message)) ++it;
      else it = queue.erase(it);
      continue;
    }
    // With four or more lines up, nothing is released. The age has already advanced, so waiting
    // records are overdue and then follow one per frame.
    if (shown_count > 3) break;
    if (message.pending.front().start <= message.age) {
      const LineRecord record = message.pending.front();
      message.pending.pop_front();
      Emit(record, message);
    }
    // Later messages wait until this one has no records left, which keeps the texts in queue
    // order.
    if (!message.pending.empty()) break;
    ++it;
  }
  for (int i = 0; i < shown_count; ++i) {
    ShownLine& line = lines[(newest - i + kRing) % kRing];
    line.age += seconds;
    // Full after 0.2 s, then held until the last second, which fades out. Emit gives at least 2 s,
    // so the two fades do not meet.
    if (line.age < 0.2f) {
      line.alpha = std::min(line.alpha + seconds * 5.0f, 1.0f);
    } else if (line.age <= line.duration - 1.0f) {
      line.alpha = 1.0f;
    } else {
      line.alpha -= seconds;
      if (line.alpha < 0.0f) {
        line.alpha = 0.0f;
        // Lowering the count drops the oldest slot, which is right only because Push makes lines
        // expire in order.
        --shown_count;
      }
    }
  }
}

void CTextPanel::Render() {
  TraceCall("CTextPanel::Render");
  if (!subtitles || font == nullptr || CGameStatus::Get().HasPlayback()) return;
  const bool scaled = (style & kOwnSize) == 0;
  const int32_t h = font->GetLineHeight(scaled);
  const int32_t height = ScreenHeightPixels();
  // `y` is the lower edge of the stack in both styles, so the newest line is lowest and older ones
  // go up. A top panel moves this edge down by one line height per shown line.
  int32_t y = (style & kFromTop) == 0 ? shown[3] * height / 480 : shown[2] * height / 480 + shown_count * h;
  if ((background_colour >> 24) != 0 && shown_count > 0) {
    const float w = static_cast<float>(ScreenWidthPixels());
    const float top = static_cast<float>(y - shown_count * h), bottom = static_cast<float>(y + 4);
    const HUDVertex quad[4] = {{0.0f, top, background_colour, 0.0f, 0.0f},
                               {0.0f, bottom, background_colour, 0.0f, 0.0f},
                               {w, bottom, background_colour, 0.0f, 0.0f},
                               {w, top, background_colour, 0.0f, 0.0f}};
    DrawHUDVertices(material, 4, quad);
  }
  const uint32_t flags = scaled ? 0x2u : 0x12u;
  for (int i = 0; i < shown_count; ++i) {
    const ShownLine& line = lines[(newest - i + kRing) % kRing];
    // Moved before the alpha test, so an invisible line still keeps its row.
    y -= h;
    const uint32_t colour = ScaleAlpha(text_colour, line.alpha);
    if ((colour >> 24) == 0) continue;
    const uint32_t shadow = ScaleAlpha(shadow_colour, line.alpha);
    CFont::DrawText(font, line.text, static_cast<float>(line.x), static_cast<float>(y), &colour, flags, &shadow,
                    line.count);
    ++drawn;
  }
}

// Lines and queue must go together, since the lines point into the queued texts.
void CTextPanel::Clear() {
  newest = 0;
  shown_count = 0;
  for (ShownLine& line : lines) line = ShownLine{};
  queue.clear();
}

// Also gives back the panel's material reference; afterwards nothing is drawn until a font is set
// again.
void CTextPanel::Reset() {
  TraceCall("CTextPanel::Reset");
  Clear();
  font = nullptr;
  if (material != nullptr) material->Release();
  material = nullptr;
}
