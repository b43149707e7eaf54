// Flies and gnats are not built yet: with no sources there is nothing to
// spawn or draw; the updates are counted.
#include "effects/ambient/insects.h"

#include "core/debug/stand_in.h"

uint32_t CFly::updates = 0;
uint32_t CGnat::updates = 0;

void CFly::CreateSourceAt(const Vector3&, int32_t, float, float) { NoteStandIn("CFly::CreateSourceAt"); }
void CFly::SpawnOne(int32_t) { NoteStandIn("CFly::SpawnOne"); }
void CFly::UpdateSources(float) {
  NoteStandIn("CFly::UpdateSources");
  ++updates;
}
void CFly::DrawAll(const VornCamera*) { NoteStandIn("CFly::DrawAll"); }
void CGnat::SpawnOne(int32_t) { NoteStandIn("CGnat::SpawnOne"); }
void CGnat::UpdateSources(float) {
  NoteStandIn("CGnat::UpdateSources");
  ++updates;
}
void CGnat::DrawAll(const VornCamera*) { NoteStandIn("CGnat::DrawAll"); }
