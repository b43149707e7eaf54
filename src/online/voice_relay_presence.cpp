// The presence that names the session voice is relayed for.
#include <cstring>

#include "core/debug/log.h"
#include "online/online_manager.h"

bool COnlineManager::PublishVoiceSession(const uint8_t session_id[8], uint32_t game_address) {
  if (!IsSignedIn() || session_id == nullptr) return false;
  if (std::memcmp(voice_session_id, session_id, sizeof voice_session_id) == 0 && voice_game_address == game_address)
    return true;
  std::memcpy(voice_session_id, session_id, sizeof voice_session_id);
  voice_game_address = game_address;
  LOG_INFO("online", "voice relay session %02X%02X%02X%02X%02X%02X%02X%02X published", session_id[0], session_id[1],
           session_id[2], session_id[3], session_id[4], session_id[5], session_id[6], session_id[7]);
  if (PublishPresence()) return true;
  // Not published: asked again on the next call.
  voice_game_address = 0;
  return false;
}
