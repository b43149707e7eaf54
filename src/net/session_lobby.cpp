// The lobby and match side of the network session as the UI manager drives
// it. The matchmaking itself is not built yet: offline the session stays
// idle, so these steps have nothing to do beyond what is written here.
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "net/net_session.h"
#include "net/online_error.h"
#include "platform/network/network.h"

void CNetSession::Reset() {
  TraceCall("CNetSession::Reset");
  game_socket.Close();
  control_endpoint.Close();
  broadcast_socket.Close();
  session_list.Clear();
  join_by_name = 0;
  session_found = 0;
  search_nonce = 0;
  network_started = 0;
  mode = kModeIdle;
  slots.Clear();
  lan_session = 0;
  host_flag = 0;
  host_has_left = 0;
  lobby_change = 0;
  end_of_match = 0;
  selected_level = 0;
  accepting_joins = 0;
  awaiting_answer = 0;
  host_silent = 0;
  for (CPerfTimer& timer : join_timers) timer.Start(kJoinMs);
  ResetGameMessageState();
}

void CNetSession::LeaveMatch() {
  TraceCall("CNetSession::LeaveMatch");
  Reset();
  StartNetwork();
}

void CNetSession::CheckLink() {
  if (!link_timer.IsExpired()) return;
  link_timer.Restart();
  if (!Network().LinkActive()) RecordOnlineError(kOnlineErrorLinkLost);
}

void CNetSession::Pump() { NoteStandIn("CNetSession::Pump"); }

void CNetSession::UpdateLobby() { NoteStandIn("CNetSession::UpdateLobby"); }

void CNetSession::IdleStep() { NoteStandIn("CNetSession::IdleStep"); }

void CNetSession::SendLobbyState(uint32_t) { NoteStandIn("CNetSession::SendLobbyState"); }

void CNetSession::MutePlayer(int) { NoteStandIn("CNetSession::MutePlayer"); }

bool CNetSession::IsPlayerTalking(int) const {
  NoteStandIn("CNetSession::IsPlayerTalking");
  return false;
}
