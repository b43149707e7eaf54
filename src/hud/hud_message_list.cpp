/*
 * Scrolls lines of text from the right edge of the screen to the left. Each list owns its nodes,
 * oldest at the head: Post adds at the tail, and Update moves the lines and frees those that have
 * left. A line's width decides when the next may start and when it is gone, so a font change must
 * go through Layout, which measures again.
 */
#include "hud/hud_message_list.h"

#include <new>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "render/font.h"

namespace {
float TextWidth(const CFont* font, const char16_t* text) {
  return font != nullptr ? static_cast<float>(CFont::GetTextWidth(text, font, true, -1)) : 0.0f;
}
float DisplayWidth() {
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  return width;
}
}  // namespace

CHUDMessageList::CHUDMessageList() { Reset(); }

void CHUDMessageList::Clear() {
  HUDMessageNode* node = head_;
  while (node != nullptr) {
    // The next pointer is read before the node's memory is given back.
    HUDMessageNode* next = node->next;
    // Nodes are built in place on MemAlloc memory, so the destructor call and MemFree replace
    // delete.
    node->~HUDMessageNode();
    MemFree(node);
    node = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

void CHUDMessageList::Reset() {
  Clear();
  position = 0.0f;
  colour = 0xFFFFFFFFu;
  speed = 40.0f;
  spacing = 40.0f;
  font = nullptr;
  drawn = 0;
}

void CHUDMessageList::Configure(float pos, uint32_t colour_value, float speed_value, float space) {
  position = pos;
  colour = colour_value;
  speed = speed_value;
  spacing = space;
}

// Null text posts an empty line. False means that no node was added and the list is unchanged.
bool CHUDMessageList::Post(const char16_t* text, float screen_width) {
  void* block = MemAlloc(sizeof(HUDMessageNode));
  if (block == nullptr) {
    LOG_WARN("hud", "ticker line dropped: no memory for its node");
    return false;
  }
  HUDMessageNode* node = new (block) HUDMessageNode();
  // Texts come from scripts and other players: at most 511 characters are
  // kept, always terminated.
  uint32_t length = 0;
  if (text != nullptr) {
    while (length < HUDMessageNode::kTextCapacity - 1 && text[length] != 0) {
      node->text[length] = text[length];
      ++length;
    }
  }
  node->text[length] = 0;
  node->moving = 0;
  node->x = screen_width;
  // The width is 0 while no font is set, until Layout measures the line.
  node->width = TextWidth(font, node->text);
  node->previous = tail_;
  if (tail_ != nullptr) tail_->next = node;
  else head_ = node;
  tail_ = node;
  ++count_;
  return true;
}

// The node must belong to this list, since head, tail and count are corrected from its links.
void CHUDMessageList::Unlink(HUDMessageNode* node) {
  if (node->previous != nullptr) node->previous->next = node->next;
  else head_ = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  else tail_ = node->previous;
  --count_;
  node->~HUDMessageNode();
  MemFree(node);
}

void CHUDMessageList::Update(float seconds, float screen_width) {
  HUDMessageNode* node = head_;
  while (node != nullptr) {
    node->moving = 1;
    node->x = node->x - speed * seconds;
    const float end = node->x + node->width + spacing;
    if (end > screen_width) return;
    if (end < 0.0f) {
      Unlink(node);
      // The node is freed, so the walk goes on from the head and not through its next pointer.
      node = head_;
      continue;
    }
    node = node->next;
  }
}

void CHUDMessageList::Update(float seconds) { Update(seconds, DisplayWidth()); }

void CHUDMessageList::Layout(const CFont* new_font) {
  font = new_font;
  for (HUDMessageNode* node = head_; node != nullptr; node = node->next) node->width = TextWidth(font, node->text);
}

CHUDMessageList& SubtitleTicker() {
  static CHUDMessageList ticker;
  return ticker;
}
CHUDMessageList& MessageTicker() {
  static CHUDMessageList ticker;
  return ticker;
}
CHUDMessageList& FrontEndTicker() {
  static CHUDMessageList ticker;
  return ticker;
}

void PostHUDTextMessage(CHUDMessageList& list, const char16_t* text) { list.Post(text, DisplayWidth()); }

// Lines already posted stay: they take the new speed and spacing at the next Update and are
// measured again by Layout.
void ConfigureHUDTickers(const HUDSettingsRecord& settings) {
  SubtitleTicker().Configure(settings.SubtitleTickerPos, settings.SubtitleTickerColor, settings.SubtitleTickerSpeed,
                             settings.SubtitleTickerSpace);
  MessageTicker().Configure(settings.MessageTickerPos, settings.MessageTickerColor, settings.MessageTickerSpeed,
                            settings.MessageTickerSpace);
  const CFont* console = CFontManager::Find(CrcStringConst("CONSOLE"));
  SubtitleTicker().Layout(console);
  MessageTicker().Layout(console);
}

// Reset also drops the font, so lines posted before the next ConfigureHUDTickers have width 0
// until it runs.
void ResetHUDTickers() {
  SubtitleTicker().Reset();
  MessageTicker().Reset();
}
