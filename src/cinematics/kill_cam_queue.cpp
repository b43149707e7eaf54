// The kill cam's queue of (victim, attacker) pairs. The kill cam shows the
// last pair offered; the shot selection and playing come with the kill cam.
#include "cinematics/cinematic_manager.h"
#include "core/debug/stand_in.h"
#include "world/core.h"
#include "world/game_object.h"

void CCinematicManager::OfferKillCamPair(const CCore* victim, const CGameObject* attacker) {
  NoteStandIn("CCinematicManager::OfferKillCamPair");
  if (!KillCamAcceptsPairs()) return;
  kill_cam_victim = victim != nullptr ? CSerializable::GetId(victim) : 0;
  kill_cam_attacker = attacker != nullptr ? CSerializable::GetId(attacker) : 0;
  ++kill_cam_offers;
}
