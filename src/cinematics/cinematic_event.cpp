/*
 * Carries a cinematic event from construction, where an ordinary one takes an id from the manager,
 * to destruction, where it lets go of its definition and then leaves a record under that id, with
 * a bit-stream form for its creation data.
 */
#include "cinematics/cinematic_event.h"

#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"

uint32_t NoEventNameHash() { return CrcStringConst("<NO_NAME>"); }

CCinematicEvent::CCinematicEvent() : name_hash(NoEventNameHash()), id(CCinematicManager::Get().TakeEventId()) {}

CCinematicEvent::CCinematicEvent(OwnedByManager) : name_hash(NoEventNameHash()), leaves_record(false) {}

CCinematicEvent::~CCinematicEvent() {
  ReleaseDefinition();
  if (!leaves_record) return;
  CCinematicManager::Get().AddFinishedRecord(
      CFinishedEventRecord{name_hash, static_cast<uint8_t>((killed ? 1u : 0u) | (completed ? 2u : 0u)), id});
}

void CCinematicEvent::ReleaseDefinition() {
  if (definition == nullptr) return;
  CCinematicDefinition* held = definition;
  // The pointer is cleared first because the release may destroy the definition; a second call
  // then finds null and does nothing.
  definition = nullptr;
  held->Release();
}

bool CCinematicEvent::Start() {
  started = 1;
  return true;
}

bool CCinematicEvent::LaunchByKey(uint32_t) { return false; }

bool CCinematicEvent::Serialize(CBitStream& stream, int pass) {
  // Ids are written whole: a level may hand out more than 65535 of them.
  uint8_t* const flags[] = {&finished, &killed, &completed, &started, &spare, &start_requested, &kept};
  if (pass == 0) {
    stream.WriteBits(name_hash, 32);
    stream.WriteBits(id, 32);
    for (uint8_t* flag : flags) stream.WriteBool(*flag != 0);
  } else if (pass == 1) {
    // 71 is 32 bits of name, 32 of id and one for each of the seven flags, tested before any field
    // changes.
    if (stream.GetSize() - stream.GetPosition() < 71u || stream.GetPosition() > stream.GetSize()) return false;
    name_hash = stream.ReadBits(32);
    id = stream.ReadBits(32);
    for (uint8_t* flag : flags) *flag = stream.ReadBool() ? 1 : 0;
  }
  return true;
}
