#include "hud/hud_message_list.h"

#include "hud/hud_settings.h"

CHUDMessageList::CHUDMessageList() { Reset(); }

void CHUDMessageList::Reset() {
  position = 0.0f;
  colour = 0xFFFFFFFFu;
  speed = 40.0f;
  spacing = 40.0f;
  word = 0;
  lines.clear();
  lines.shrink_to_fit();
}

void CHUDMessageList::Configure(float pos, uint32_t colour_value, float speed_value, float space) {
  position = pos;
  colour = colour_value;
  speed = speed_value;
  spacing = space;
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

void ConfigureHUDTickers(const HUDSettingsRecord& settings) {
  SubtitleTicker().Configure(settings.SubtitleTickerPos, settings.SubtitleTickerColor, settings.SubtitleTickerSpeed,
                             settings.SubtitleTickerSpace);
  MessageTicker().Configure(settings.MessageTickerPos, settings.MessageTickerColor, settings.MessageTickerSpeed,
                            settings.MessageTickerSpace);
}

void ResetHUDTickers() {
  SubtitleTicker().Reset();
  MessageTicker().Reset();
}
