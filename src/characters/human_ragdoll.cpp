/*
 * Records what callers ask of the ragdoll and the mover and simulates nothing: each call notes
 * itself through NoteStandIn and changes at most a flag, a counter or the stored position.
 */
#include "characters/human_ragdoll.h"

#include "core/debug/stand_in.h"

void CHumanRagdoll::Create(CHuman*) {
  NoteStandIn("CHumanRagdoll::Create");
  created = true;
  limp = false;
}
// Clears created alone; a later Create resets limp, while syncs counts on across both.
void CHumanRagdoll::Destroy() {
  NoteStandIn("CHumanRagdoll::Destroy");
  created = false;
}
void CHumanRagdoll::SyncBones(CHuman*) {
  NoteStandIn("CHumanRagdoll::SyncBones");
  ++syncs;
}
void CHumanRagdoll::GoLimp() {
  NoteStandIn("CHumanRagdoll::GoLimp");
  limp = true;
}
void CHumanRagdoll::SetMotorStrength(int, float, float) { NoteStandIn("CHumanRagdoll::SetMotorStrength"); }
void CHumanRagdoll::SetKeyframed() {
  NoteStandIn("CHumanRagdoll::SetKeyframed");
  limp = false;
}
// Neither direction touches the stream, so Write and Read agree at zero bits.
void CHumanRagdoll::Write(CBitStream&) { NoteStandIn("CHumanRagdoll::Write"); }
void CHumanRagdoll::Read(CBitStream&) { NoteStandIn("CHumanRagdoll::Read"); }

void CCharacterMover::SetPosition(const Vector3& p) {
  NoteStandIn("CCharacterMover::SetPosition");
  position = p;
}
void CCharacterMover::Write(CBitStream&) { NoteStandIn("CCharacterMover::Write"); }
void CCharacterMover::Read(CBitStream&) { NoteStandIn("CCharacterMover::Read"); }
