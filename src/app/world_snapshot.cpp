#include "app/world_snapshot.h"

#include <vector>

#include "ai/ai_services.h"
#include "ai/nav/nav_world.h"
#include "foundation/class_table.h"
#include "app/game_status.h"
#include "audio/audio_services.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/world/explosion_effect.h"
#include "hud/hud_services.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "world/world_services.h"

namespace {

// Difficulty levels the side relations know: 0 easy, 1 medium, 2 hard.
constexpr uint32_t kHighestDifficulty = 2;
// Difficulty, id width, object count and highest id, after the seal.
constexpr uint32_t kHeaderBits = 8 + 8 + 32 + 32;

bool g_snapshot_loading = false;
bool g_load_changed_level = false;

// The checksum of `bits` bits from `start` on, read in 8-bit groups; the
// stream's position is kept.
uint32_t BodyChecksum(CBitStream& stream, uint32_t start, uint32_t bits) {
  const uint32_t kept = stream.GetPosition();
  uint32_t crc = 0;
  if (stream.SetPosition(start)) {
    uint8_t bytes[256];
    uint32_t filled = 0;
    for (uint32_t done = 0; done < bits;) {
      const uint32_t group = bits - done < 8 ? bits - done : 8;
      bytes[filled++] = static_cast<uint8_t>(stream.ReadBits(group) << (8 - group));
      done += group;
      if (filled == sizeof bytes || done == bits) {
        crc = CrcBuffer(crc, filled, bytes);
        filled = 0;
      }
    }
  }
  stream.SetPosition(kept);
  return crc;
}

uint32_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? size - position : 0;
}

// An object as the writer puts it into the stream.
struct WrittenObject {
  CSerializable* object;
  uint32_t old_id;
  uint32_t new_id;
  int32_t class_index;  // -1 for a flagged object
};

// A live object the writer cannot save: an unflagged object whose class has
// no index, so a reader could not create it again.
struct UnsavedObject {
  CSerializable* object;
  uint32_t old_id;
};

// Runs one pass over the objects of the stream, in stream order.
template <class Objects, class Get>
void SerializeObjects(const Objects& objects, Get get, CBitStream& stream, int pass) {
  for (const auto& entry : objects) get(entry)->Serialize(stream, pass);
}

// Releases what a load holds on every way out: the id table, the narrowed id
// width (object references after the snapshot use the full 32 bits again)
// and the loading flag.
class LoadScope {
 public:
  LoadScope() { g_snapshot_loading = true; }
  ~LoadScope() {
    CSerializable::FreeIdTable();
    CSerializable::SetIdWidth(CSerializable::kDefaultIdWidth);
    g_snapshot_loading = false;
  }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;
};

bool Refuse(const char* reason) {
  LOG_ERROR(logcat::kApp, "world snapshot refused: %s", reason);
  return false;
}

}  // namespace

bool IsWorldSnapshotLoading() { return g_snapshot_loading; }

bool SerializeWorldState(CBitStream& stream, int pass) {
  // A roster share that runs short or counts too much refuses the snapshot.
  if (!CPlayerManager::Get().SerializeRoster(stream, pass)) return false;
  if (!CScoreKeeper::Get().Serialize(stream, pass)) return false;
  CGameStatus::Get().Serialize(stream, pass);
  // A refused share leaves the stream where no later share can be read.
  if (!CScriptManager::Get().Serialize(stream, pass)) return false;
  // The team table, the AI action table and the unassigned unit list (whose
  // read pass 3 empties it first) in one call; a read it refuses refuses the
  // snapshot.
  const bool ai_read = CAIManager::Get().Serialize(stream, pass);
  CNavWorld::Get()->Serialize(stream, pass);
  CSpawnManager::Get().Serialize(stream, pass);
  CGroupManager::Get().Serialize(stream, pass);
  // Save points that count more than the snapshot holds refuse it.
  if (!CSavePointManager::Get().Serialize(stream, pass)) return false;
  // An evacuation-point share that runs short or counts more points than
  // the manager holds refuses the snapshot.
  if (!CCasevacManager::Get().Serialize(stream, pass)) return false;
  CObjectiveManager::Get().Serialize(stream, pass);
  // A HUD record whose unit is no unit, or that runs short, refuses the
  // snapshot.
  if (!CHUDController::Get().Serialize(stream, pass)) return false;
  // A mark table that counts more than it holds, or runs short, refuses the
  // snapshot.
  if (!CContactTracker::Get().Serialize(stream, pass)) return false;
  // The live projectiles, then the smoke counter.
  CProjectileManager::Get().Serialize(stream, pass);
  // A camera share that is too short refuses the snapshot.
  if (!CCameraSystem::Get().Serialize(stream, pass)) return false;
  // A cinematic share that names an unknown kind, a cinematic the files do
  // not hold or more than it holds refuses the snapshot.
  if (!CCinematicManager::Get().Serialize(stream, pass)) return false;
  // A faction share that does not fit the loaded level refuses the snapshot.
  if (!CFactionManager::Get().Serialize(stream, pass)) return false;
  CVOReportManager::Get().Serialize(stream, pass);
  // Smoke whose template or emitters do not fit the loaded level refuses
  // the snapshot.
  if (!CParticleEffectManager::Get().Serialize(stream, pass)) return false;
  // Live explosions go on pushing bodies after a load; a share that does not
  // read refuses the snapshot.
  if (pass == 4) CExplosionEffect::WriteLive(stream);
  if (pass == 5 && !CExplosionEffect::ReadLive(stream)) return false;
  // A report share that runs short or counts beyond the stream refuses the
  // snapshot.
  if (!CReportList::Get().Serialize(stream, pass)) return false;
  CAirstrike::Get().Serialize(stream, pass);
  if (pass == 0) stream.WriteBits(BehaviourFlags, 32);
  if (pass == 1) BehaviourFlags = stream.ReadBits(32);
  if (pass == 5) FixUpBehavioursAfterLoad();
  return ai_read;
}

bool SaveWorldSnapshot(CBitStream& stream, CClassTable& table) {
  table.SetSnapshotUsed();

  // Renumber in list order: the level's own objects (flagged when it was
  // loaded) keep their ids, gaps included, which a freshly loaded level gives
  // them again; objects created during play are packed behind the highest id
  // the level had, so none of them takes the id of a level object destroyed
  // since. Objects that the subsystems' pass 1 makes again (flagged during
  // play) are packed like the others and found by id. New ids rise along the
  // list, so the reader's id order is the writer's list order.
  std::vector<WrittenObject> written;
  std::vector<UnsavedObject> unsaved;
  uint32_t previous_old_id = 1;
  uint64_t new_id = 1;
  const uint32_t level_highest_id = CSerializable::MarkedHighestId();
  bool packing = false;
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    const uint32_t old_id = CSerializable::GetId(object);
    const bool flagged = CSerializable::GetFlag(object);
    if (flagged && old_id <= level_highest_id && !packing) {
      new_id += old_id > previous_old_id ? old_id - previous_old_id : 1;
      written.push_back({object, old_id, static_cast<uint32_t>(new_id & CSerializable::kMaxId), -1});
    } else if (flagged) {
      if (!packing && new_id < level_highest_id) new_id = level_highest_id;
      packing = true;
      new_id += 1;
      written.push_back({object, old_id, static_cast<uint32_t>(new_id & CSerializable::kMaxId), -1});
    } else {
      const int index = object->GetClassIndex();
      if (!table.IsValidIndex(index)) {
        LOG_WARN(logcat::kApp, "world snapshot leaves out object %u: class %s has no class-table index", old_id,
                 object->GetClassName());
        unsaved.push_back({object, old_id});
        continue;
      }
      if (!packing && new_id < level_highest_id) new_id = level_highest_id;
      packing = true;
      new_id += 1;
      written.push_back({object, old_id, static_cast<uint32_t>(new_id & CSerializable::kMaxId), index});
    }
    previous_old_id = old_id;
  }
  if (new_id > CSerializable::kMaxId) {
    LOG_ERROR(logcat::kApp, "world snapshot not written: ids run past the largest id");
    return false;
  }
  const uint32_t highest_id = static_cast<uint32_t>(new_id);
  const uint32_t id_width = BitsForValue(highest_id);

  // The new ids hold only while the stream is written; references to objects
  // that are not saved carry id 0, which reads back as null. Ids the objects
  // hold of one another are from before the renumbering: looked up by id
  // meanwhile, they still name the object that had them.
  const uint32_t kept_highest_id = CSerializable::HighestId();
  const uint32_t kept_id_width = CSerializable::IdWidth();
  CSerializable::KeepStoredIds();
  for (const WrittenObject& entry : written) CSerializable::SetId(entry.object, entry.new_id);
  for (const UnsavedObject& entry : unsaved) CSerializable::SetId(entry.object, 0);
  CSerializable::SetHighestId(highest_id);
  CSerializable::SetIdWidth(id_width);

  const auto object_of = [](const WrittenObject& entry) { return entry.object; };
  CPhysicsManager& physics = CPhysicsManager::Get();
  const uint32_t snapshot_start = stream.GetPosition();
  stream.WriteBits(kWorldSnapshotStartTag, 32);
  stream.WriteBits(0, 32);  // the seal: body length and checksum, written last
  stream.WriteBits(0, 32);
  stream.WriteBits(CSideRelations::Get().difficulty, 8);
  stream.WriteBits(id_width, 8);
  stream.WriteBits(static_cast<uint32_t>(written.size()), 32);
  stream.WriteBits(highest_id, 32);
  SerializeWorldState(stream, 0);
  for (const WrittenObject& entry : written) {
    stream.WriteBits(entry.new_id, id_width);
    const bool flagged = entry.class_index < 0;
    stream.WriteBool(flagged);
    if (!flagged) stream.WriteBits(static_cast<uint32_t>(entry.class_index), 32);
  }
  physics.Serialize(stream, 0);
  for (int pass : {2, 4}) {
    SerializeWorldState(stream, pass);
    SerializeObjects(written, object_of, stream, pass);
    physics.Serialize(stream, pass);
  }
  for (uint32_t word : CGameRandom::Get().GetSnapshotWords()) stream.WriteBits(word, 32);
  // Once the stream is full every later write is dropped, so the end tag
  // lands whole only when everything before it did.
  const uint32_t end_tag_position = stream.GetPosition();
  stream.WriteBits(kWorldSnapshotEndTag, 32);
  const bool complete = stream.GetPosition() == end_tag_position + 32 &&
                        SealWorldSnapshot(stream, snapshot_start,
                                          stream.GetPosition() - snapshot_start - kWorldSnapshotSealBits);
  stream.AlignToByte();

  for (const WrittenObject& entry : written) CSerializable::SetId(entry.object, entry.old_id);
  for (const UnsavedObject& entry : unsaved) CSerializable::SetId(entry.object, entry.old_id);
  CSerializable::SetHighestId(kept_highest_id);
  CSerializable::SetIdWidth(kept_id_width);
  CSerializable::ReleaseStoredIds();

  if (!complete) LOG_ERROR(logcat::kApp, "world snapshot does not fit its stream of %u bits", stream.GetSize());
  return complete;
}

bool WorldSnapshotLoadChangedLevel() { return g_load_changed_level; }

bool SealWorldSnapshot(CBitStream& stream, uint32_t start, uint32_t body_bits) {
  const uint32_t body = start + kWorldSnapshotSealBits;
  if (body < start || body_bits > stream.GetSize() || body > stream.GetSize() - body_bits) return false;
  const uint32_t crc = BodyChecksum(stream, body, body_bits);
  const uint32_t kept = stream.GetPosition();
  if (!stream.SetPosition(start + 32)) return false;
  stream.WriteBits(body_bits, 32);
  stream.WriteBits(crc, 32);
  stream.SetPosition(kept);
  return true;
}

const char* WorldSnapshotSealFault(CBitStream& stream, uint32_t* body_bits_out) {
  if (BitsLeft(stream) < kWorldSnapshotSealBits) return "stream too short for the header";
  const uint32_t tag = stream.ReadBits(32);
  if (tag != kWorldSnapshotStartTag) {
    if ((tag & 0xFFFFFF00u) == (kWorldSnapshotStartTag & 0xFFFFFF00u))
      return "it was written by another version of the game";
    return "no start tag";
  }
  const uint32_t body_bits = stream.ReadBits(32);
  const uint32_t body_crc = stream.ReadBits(32);
  if (body_bits < 32 || body_bits > BitsLeft(stream)) return "it is cut short";
  // A stream read into a larger buffer than it fills ends early where its
  // end tag should be.
  const uint32_t body = stream.GetPosition();
  stream.SetPosition(body + body_bits - 32);
  const uint32_t end_tag = stream.ReadBits(32);
  stream.SetPosition(body);
  if (end_tag != kWorldSnapshotEndTag) return "it is cut short (its end tag is missing)";
  if (BodyChecksum(stream, body, body_bits) != body_crc) return "it is damaged (its checksum does not match)";
  if (body_bits_out != nullptr) *body_bits_out = body_bits;
  return nullptr;
}

bool LoadWorldSnapshot(CBitStream& stream, CClassTable& table) {
  table.SetSnapshotUsed();
  g_load_changed_level = false;
  LoadScope scope;
  TakeAILoadFault();  // a fault of an earlier read is not this load's
  TakeSoldierLoadFault();
  TakeVehicleLoadFault();
  TakeScriptLoadFault();
  if (!CSerializable::IdsOn()) return Refuse("object ids are off");

  // The seal, then the header: everything is checked before any state
  // changes.
  uint32_t body_bits = 0;
  if (const char* fault = WorldSnapshotSealFault(stream, &body_bits)) return Refuse(fault);
  if (BitsLeft(stream) < kHeaderBits) return Refuse("stream too short for the header");
  const uint32_t difficulty = stream.ReadBits(8);
  const uint32_t id_width = stream.ReadBits(8);
  const uint32_t count = stream.ReadBits(32);
  const uint32_t highest_id = stream.ReadBits(32);
  if (difficulty > kHighestDifficulty) return Refuse("unknown difficulty");
  if (highest_id < 1 || highest_id > CSerializable::kMaxId) return Refuse("highest id out of range");
  if (id_width != BitsForValue(highest_id)) return Refuse("id width does not match the highest id");
  // Ids are distinct and start at 2; each object takes an id and a flag.
  if (count > highest_id - 1) return Refuse("more objects than ids");
  if (uint64_t{count} * (id_width + 1) > BitsLeft(stream)) return Refuse("object count exceeds the stream");
  // Flagged ids name objects of the fresh level and objects created during
  // play are packed behind them, so no saved id lies further out than that.
  const uint32_t fresh_highest_id = CSerializable::HighestId();
  if (uint64_t{highest_id} > uint64_t{fresh_highest_id} + count) return Refuse("ids beyond the loaded level");

  g_load_changed_level = true;
  CSideRelations::Get().difficulty = difficulty;
  CSerializable::SetIdWidth(id_width);
  const uint32_t table_size = (highest_id > fresh_highest_id ? highest_id : fresh_highest_id) - 1;
  if (table_size > 0 && !CSerializable::BuildIdTable(table_size)) return Refuse("no id table");

  if (!SerializeWorldState(stream, 1)) return Refuse("the subsystems' saved state does not read");

  // Object table. Ids rise along it (the writer's renumbering), so the array
  // is in id order as it is read; a repeated or falling id is refused.
  std::vector<CSerializable*> objects;
  objects.reserve(count);
  std::vector<CSerializable*> created;
  const char* fault = nullptr;
  uint32_t previous_id = 1;
  for (uint32_t i = 0; i < count && fault == nullptr; ++i) {
    if (BitsLeft(stream) < id_width + 1) {
      fault = "object table cut short";
      break;
    }
    const uint32_t id = stream.ReadBits(id_width);
    const bool flagged = stream.ReadBool();
    if (id <= previous_id || id > highest_id) {
      fault = "object ids do not rise within the highest id";
      break;
    }
    CSerializable* object = nullptr;
    if (flagged) {
      object = CSerializable::FindById(id);
      if (object == nullptr || !CSerializable::GetFlag(object)) {
        fault = "a level object is missing from the loaded level";
        break;
      }
    } else {
      if (BitsLeft(stream) < 32) {
        fault = "object table cut short";
        break;
      }
      const int64_t index = static_cast<int32_t>(stream.ReadBits(32));
      if (!table.IsValidIndex(index)) {
        fault = "class index outside the class table";
        break;
      }
      object = ConstructWithId(id, [&] { return table.Create(index); });
      if (object == nullptr) {
        fault = "an object could not be created";
        break;
      }
      created.push_back(object);
      if (CSerializable::GetIdWord(object) == CSerializable::kNoIdWord || CSerializable::GetId(object) != id) {
        fault = "a created object did not take its saved id";
        break;
      }
    }
    objects.push_back(object);
    previous_id = id;
  }
  if (fault == nullptr && previous_id != highest_id) fault = "last object id differs from the highest id";
  if (fault != nullptr) {
    // Nothing refers to the new objects yet: take them out again.
    for (auto it = created.rbegin(); it != created.rend(); ++it) DestroyClassTableObject(*it);
    CSerializable::SetHighestId(fresh_highest_id);
    return Refuse(fault);
  }

  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.Serialize(stream, 1);

  // The live list becomes exactly the snapshot's objects in id order; objects
  // of the fresh level that it does not name leave the scheme. The id table
  // is filled again so that their ids no longer answer.
  CSerializable::RebuildLiveList(objects.data(), count);
  if (table_size > 0 && !CSerializable::BuildIdTable(table_size)) return Refuse("no id table");

  const auto object_of = [](CSerializable* object) { return object; };
  for (int pass : {3, 5}) {
    if (!SerializeWorldState(stream, pass)) return Refuse("the subsystems' saved state does not read");
    SerializeObjects(objects, object_of, stream, pass);
    if (TakeAILoadFault()) return Refuse("an AI actor's saved state does not read");
    if (TakeScriptLoadFault()) return Refuse("a unit script's saved binding does not read");
    if (TakeSoldierLoadFault()) return Refuse("a soldier's saved state does not read");
    if (TakeVehicleLoadFault()) return Refuse("a vehicle's saved state does not read");
    if (!physics.Serialize(stream, pass)) return Refuse("the physics state does not read");
  }

  CGameRandom::SnapshotWords words{};
  for (uint32_t& word : words) word = stream.ReadBits(32);
  // A short read gives fewer than 32 bits, which never match the tag.
  if (stream.ReadBits(32) != kWorldSnapshotEndTag) return Refuse("no end tag: the stream is damaged or cut short");
  CGameRandom::Get().SetSnapshotWords(words);
  stream.AlignToByte();
  // The whole snapshot is read: the scripts rebuild what they did not save;
  // then the loaded level's expressions the saved game no longer had go.
  CScriptManager::Get().RunPostLoadList();
  CScriptManager::Get().ReleaseUnsavedAfterLoad();
  return true;
}
