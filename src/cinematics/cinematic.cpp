#include "cinematics/cinematic.h"

#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "characters/human.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "hud/hud_controller.h"
#include "world/core.h"
#include "world/game_object.h"

CCinematicRequest::CCinematicRequest(const CCore* subject, uint32_t name, bool exclusive, bool from_level_file,
                                     bool bound_to_actor, bool bound_to_unit, bool no_effect, bool lock_actors,
                                     bool precedence, bool yields, bool silence_on_kill, bool wait_while_engaged,
                                     float readiness, bool keep_flag_words, int8_t linger, bool wait_for_load,
                                     bool end_with_actor)
    : name_hash(name), readiness_time(readiness), linger_count(linger), first_flags(0) {
  SetSubject(subject);
  auto bit = [](bool on, uint8_t mask) { return on ? mask : uint8_t{0}; };
  first_flags = static_cast<uint8_t>(bit(exclusive, kExclusive) | bit(from_level_file, kFromLevelFile) |
                                     bit(bound_to_actor, kBoundToActor) | bit(bound_to_unit, kBoundToUnit) |
                                     bit(no_effect, kNoEffect) | bit(lock_actors, kLockActors) |
                                     bit(end_with_actor, kEndWithActor) | bit(precedence, kPrecedence));
  second_flags = static_cast<uint8_t>(bit(yields, kYields) | bit(silence_on_kill, kSilenceOnKill) |
                                      bit(wait_while_engaged, kWaitWhileEngaged) |
                                      bit(keep_flag_words, kKeepFlagWords) | bit(wait_for_load, kWaitForLoad));
}

CCore* CCinematicRequest::Subject() const {
  return subject_id != 0 ? dynamic_cast<CCore*>(CSerializable::FindById(subject_id)) : nullptr;
}
void CCinematicRequest::SetSubject(const CCore* subject) {
  subject_id = subject != nullptr ? CSerializable::GetId(subject) : 0;
}

bool AnySoldierHasPrimaryTarget() {
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor != nullptr && actor->threat_list.GetPrimaryTarget() != nullptr) return true;
  }
  return false;
}

CCinematic::CCinematic(CCinematicRequest* request) : request_(request) {
  if (request_ == nullptr) request_ = new CCinematicRequest();
  type = kEventCinematic;
  name_hash = request_->name_hash;
}

CCinematic::~CCinematic() {
  delete request_;
}

bool CCinematic::Start() {
  // The command table is read with the command tracks; until they come a
  // cinematic plays no rows and ends at its first update.
  NoteStandIn("CCinematic::Start (no command rows are played)");
  return CCinematicEvent::Start();
}

void CCinematic::Begin() {
  begun_ = true;
  if (Request().Has(CCinematicRequest::kExclusive)) HideHUDForCinematic(true);
  LOG_INFO("cinematics", "cinematic 0x%08X (event %u) begins%s", name_hash, id,
           Request().Has(CCinematicRequest::kExclusive) ? ", exclusive" : "");
}

void CCinematic::Update(float) {
  if (finished) return;
  if (!begun_) Begin();
  ++frames_played;
  // No row is left to play.
  Finish();
}

void CCinematic::Kill() {
  CCinematicEvent::Kill();
  if (!finished) Finish();
}

void CCinematic::Finish() {
  if (finished) return;
  CCinematicEvent::Finish();
  if (begun_ && Request().Has(CCinematicRequest::kExclusive)) CCinematicManager::Get().SetOverlay(false);
  LOG_INFO("cinematics", "cinematic 0x%08X (event %u) finished", name_hash, id);
}

bool CCinematic::ActorsReady() const { return true; }

bool CCinematic::ConflictsWithRunning() const { return false; }

void CCinematic::GatherActors(std::vector<CGameObject*>* actors) const {
  actors->clear();
  CCore* subject = Request().Subject();
  if (subject == nullptr) return;
  if (CGameObject* unit = subject->GetHuman()) {
    actors->push_back(unit);
  } else if (CGameObject* vehicle = subject->GetVehicle()) {
    actors->push_back(vehicle);
  }
}

void CCinematic::InterruptSharing() {}

bool CCinematic::Serialize(CBitStream& stream, int pass) {
  if (!CCinematicEvent::Serialize(stream, pass)) return false;
  CCinematicRequest& r = Request();
  if (pass == 0) {
    stream.WriteBits(IdToWrite(r.subject_id), 32);
    stream.WriteBits(r.name_hash, 32);
    stream.WriteFloat(r.readiness_time);
    stream.WriteBits(static_cast<uint8_t>(r.linger_count), 8);
    stream.WriteBits(r.first_flags, 8);
    stream.WriteBits(r.second_flags, 8);
  } else if (pass == 1) {
    const uint32_t subject = stream.ReadBits(32);
    r.SetSubject(dynamic_cast<CCore*>(CSerializable::FindById(subject)));
    r.name_hash = stream.ReadBits(32);
    r.readiness_time = stream.ReadFloat();
    r.linger_count = static_cast<int8_t>(stream.ReadBits(8));
    r.first_flags = static_cast<uint8_t>(stream.ReadBits(8));
    r.second_flags = static_cast<uint8_t>(stream.ReadBits(8));
  } else if (pass == 4) {
    stream.WriteBool(begun_);
    stream.WriteBits(frames_played, 32);
  } else if (pass == 5) {
    begun_ = stream.ReadBool();
    frames_played = stream.ReadBits(32);
  }
  return stream.GetPosition() <= stream.GetSize();
}
