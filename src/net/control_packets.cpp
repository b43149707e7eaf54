#include "net/control_packets.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "net/net_session.h"

namespace {
bool g_movie_skipped = false;
}  // namespace

void SendMovieSkippedPacket() {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    // The session's control channel is not built yet: the skip is taken on
    // this console only.
    NoteStandIn("CNetSession::SendControlPacket");
  }
  LOG_INFO("net", "movie skipped (control packet 13)");
  g_movie_skipped = true;
}

bool TakeMovieSkipped() {
  const bool skipped = g_movie_skipped;
  g_movie_skipped = false;
  return skipped;
}
