// Writes the seed inputs of the fuzz targets level_package, texture_pack,
// ini_reader, csv_table, language_file, priority_file, saved_game_header,
// snapshot_reference_list, level_collision_data, physics_records,
// physics_temp, physics_snapshot, nav_cell_file,
// nav_outline_table, nav_snapshot, nav_path_records, ai_action_table, body_moving_actions,
// script_manager_share,
// formation_records,
// world_snapshot, faction_records, faction_snapshot, net_block_datagram,
// net_recording_blocks, texture_codec, particle_templates, placed_effect_record,
// particle_snapshot, wind_settings, soldier_state, prop_records and face_bank,
// made with the game's own writers where it has them, each into OUT/<target>/.
//
//   make_fuzz_seeds OUT
//
// The input layouts are the targets' own (see the comments at the top of
// each fuzz/<target>.cpp).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/actions/medic_casevac_action.h"
#include "ai/actions/medic_treat_action.h"
#include "ai/actions/soldier_casevac_action.h"
#include "ai/actions/soldier_pickup_action.h"
#include "ai/actions/unit_actions.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_graph_pools.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_services.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/hand_signals.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell_file.h"
#include "content/nav_source.h"
#include "ai/nav/nav_world.h"
#include "foundation/class_table.h"
#include "foundation/level/package_format.h"
#include "content/face_bank_writer.h"
#include "content/package_writer.h"
#include "content/sample_animation.h"
#include "content/sample_geometry.h"
#include "app/level/texture_pack.h"
#include "content/texture_pack_writer.h"
#include "foundation/play_object_stand_in.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/save_storage.h"
#include "foundation/profile/score_records.h"
#include "foundation/profile/signed_stream.h"
#include "app/world_snapshot.h"
#include "platform/audio/bank_format.h"
#include "net/game_order_messages.h"
#include "net/lobby_state.h"
#include "net/net_transfer_endpoint.h"
#include "content/bank_builder.h"
#include "platform/audio/openal/engine_bank.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/human_head.h"
#include "characters/soldier.h"
#include "cinematics/camera_system.h"
#include "core/math/matrix_ops.h"
#include "core/containers/list.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "particle_fuzz_templates.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_template.h"
#include "net/game_message_block.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/control_packets.h"
#include "net/slot_table.h"
#include "platform/network/connection_quality.h"
#include "net/wire_bytes.h"
#include "content/level_collision_source.h"
#include "physics/physics_records.h"
#include "platform/fs/drives.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_header.h"
#include "platform/graphics/texture_layout.h"
#include "platform/physics/kit_mesh.h"
#include "platform/save/save_containers.h"
#include "platform/signature/signature_service.h"
#include "script/action_trigger.h"
#include "script/boarding_triggers.h"
#include "script/casevac_point_triggers.h"
#include "script/cinematic_triggers.h"
#include "script/explosion_trigger.h"
#include "script/level_state_triggers.h"
#include "script/player_interface_triggers.h"
#include "script/player_team_triggers.h"
#include "script/recent_explosions.h"
#include "script/spawning_done_trigger.h"
#include "script/unit_triggers.h"
#include "script/casualties_trigger.h"
#include "script/combat_state_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/training_exit_trigger.h"
#include "script/unsafe_grenade_trigger.h"
#include "script/difficulty_trigger.h"
#include "script/down_triggers.h"
#include "script/expression.h"
#include "script/grenade_thrown_trigger.h"
#include "script/gunfire_triggers.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/move_done_triggers.h"
#include "script/proximity_triggers.h"
#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "script/sight_triggers.h"
#include "script/unit_state_triggers.h"
#include "world/ammo_pool.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path g_out;
int g_failures = 0;

void Save(const char* target, const char* name, const Bytes& bytes) {
  const fs::path folder = g_out / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", target, name);
    ++g_failures;
  }
}

void PutU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
Bytes Join(const Bytes& first, const Bytes& rest) {
  Bytes out;
  PutU16(out, static_cast<uint32_t>(first.size()));
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}
Bytes StreamBytes(const CBitBuffer& stream) {
  const uint8_t* data = stream.Data();
  return Bytes(data, data + (stream.GetPosition() + 7) / 8);
}

// --- language_file: [u16 N][text-key table section][English.ui] -------------

// The table section: {count, text-block slot, count x {key hash, text slot}}.
Bytes KeyTable(const std::vector<const char*>& keys, uint32_t statedCount) {
  std::vector<uint32_t> hashes;
  for (const char* key : keys) hashes.push_back(CrcString(0, key));
  std::sort(hashes.begin(), hashes.end());
  Bytes b;
  PutU32(b, statedCount);
  PutU32(b, 0);
  for (uint32_t h : hashes) {
    PutU32(b, h);
    PutU32(b, 0);
  }
  return b;
}
// UTF-16LE texts, each ended by a 0 character.
Bytes TextFile(const std::vector<std::u16string>& texts) {
  Bytes b;
  for (const auto& text : texts) {
    for (char16_t c : text) PutU16(b, c);
    PutU16(b, 0);
  }
  return b;
}

void LanguageSeeds() {
  const std::vector<const char*> keys = {"code.radial.move", "code.radial.fire", "menu.title"};
  const Bytes table = KeyTable(keys, 3);
  Save("language_file", "three.bin",
       Join(table, TextFile({u"Move", u"Fire at will", u"Campaign \u00e9\u4e2d"})));
  Save("language_file", "fewer_texts.bin", Join(table, TextFile({u"Move"})));
  Bytes open = TextFile({u"Move", u"Fire"});
  open.resize(open.size() - 2);  // the last text is not ended
  Save("language_file", "unterminated.bin", Join(table, open));
  Bytes odd = TextFile({u"Move", u"Fire", u"x"});
  odd.push_back(0x41);
  Save("language_file", "odd_length.bin", Join(table, odd));
  Save("language_file", "empty_table.bin", Join(KeyTable({}, 0), TextFile({u"unused"})));
  Save("language_file", "count_too_large.bin", Join(KeyTable(keys, 100), TextFile({u"a", u"b", u"c"})));
  Save("language_file", "no_file.bin", Join(table, {}));
}

// --- priority_file: the payload of a priority file ------------------------

Bytes PriorityPayload(const std::vector<PriorityRecord>& records) {
  CBitBuffer stream(kPriorityFileCapacity);
  if (!WritePriorityRecords(stream, records.data(), static_cast<uint32_t>(records.size()))) ++g_failures;
  return StreamBytes(stream);
}

PriorityRecord Record(uint32_t level, uint32_t entries, uint32_t slots) {
  PriorityRecord r;
  r.levelId = level;
  r.entryCount = entries;
  for (uint32_t e = 0; e < entries; ++e) {
    r.entries[e].factionHash = CrcString(0, "faction") + e;
    r.entries[e].slotCount = slots;
    for (uint32_t s = 0; s < slots; ++s) r.entries[e].slots[s] = 0x1000u * (e + 1) + s;
  }
  return r;
}

void PrioritySeeds() {
  Save("priority_file", "empty.bin", PriorityPayload({}));
  Save("priority_file", "two_levels.bin", PriorityPayload({Record(3, 2, 1), Record(7, 1, 4)}));
  std::vector<PriorityRecord> full;
  for (uint32_t i = 0; i < kMaxPriorityRecords; ++i)
    full.push_back(Record(i, PriorityRecord::kMaxEntries, 4));
  Save("priority_file", "full.bin", PriorityPayload(full));
  Bytes fiveSlots = PriorityPayload({Record(3, 1, 4)});
  fiveSlots[4 + 8 + 4] = 5;  // the entry's slot count
  Save("priority_file", "five_slots.bin", fiveSlots);
  Bytes truncated = PriorityPayload({Record(3, 2, 3)});
  truncated.resize(truncated.size() - 6);
  Save("priority_file", "truncated.bin", truncated);
  Bytes tooMany = PriorityPayload({});
  tooMany[0] = 41;
  Save("priority_file", "too_many_records.bin", tooMany);
}

// --- saved_game_header: [u16 N][".container"][saved-game file] ---------------

Bytes ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes a campaign save named "campaign01" with the game's writers into a
// fresh container named `player` and returns the container's two files.
bool SavedGame(const fs::path& storage, const char16_t* player, uint32_t payloadBits, Bytes* meta,
               Bytes* file) {
  std::error_code ec;
  fs::remove_all(storage, ec);
  fs::create_directories(storage);
  platform::Drives().SetRoot('U', storage.string());
  ProfileRecord record;
  record.SetName(player);
  CBitBuffer stream(4096);
  for (uint32_t i = 0; i < payloadBits / 32; ++i) stream.WriteBits(0x9E3779B9u * (i + 1), 32);
  stream.WriteBits(5, payloadBits % 32);
  // The profile's container exists before the game saves into it.
  std::string folder;
  if (!OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenOrCreate, false, &folder)) return false;
  if (!WriteSignedStream(nullptr, "campaign01", record, &stream)) return false;
  for (const auto& entry : fs::directory_iterator(storage)) {
    if (!entry.is_directory()) continue;
    *meta = ReadHost(entry.path() / platform::kSaveContainerMetadataName);
    *file = ReadHost(entry.path() / "campaign01");
    return !meta->empty() && !file->empty();
  }
  return false;
}

void SavedGameSeeds() {
  // The fuzz target checks signatures under the same fixed key.
  platform::KeyedSignatureService signatures(std::vector<uint8_t>(32, 0x5A));
  platform::SetSignatureService(&signatures);
  const fs::path storage =
      fs::temp_directory_path() / ("make_fuzz_seeds_" + std::to_string(std::random_device{}()));
  Bytes meta, file;
  if (SavedGame(storage, u"Alice", 300, &meta, &file)) {
    Save("saved_game_header", "valid.bin", Join(meta, file));
    Bytes damaged = file;
    damaged[3] ^= 0x40;
    Save("saved_game_header", "bad_signature.bin", Join(meta, damaged));
    Save("saved_game_header", "signature_only.bin", Join(meta, Bytes(file.end() - 20, file.end())));
    Bytes longName = meta;
    longName[12] = 0x7F;  // more name units than the file holds
    Save("saved_game_header", "name_length.bin", Join(longName, file));
    Bytes magic = meta;
    magic[3] = '2';
    Save("saved_game_header", "bad_magic.bin", Join(magic, file));
  } else {
    ++g_failures;
  }
  if (SavedGame(storage, u"\u00c5sa \u4e2d\u6587", 7, &meta, &file)) {
    Save("saved_game_header", "wide_name.bin", Join(meta, file));
  } else {
    ++g_failures;
  }
  if (SavedGame(storage, u"SixteenCharsName", 32 * 100, &meta, &file)) {
    Save("saved_game_header", "long_name.bin", Join(meta, file));
  } else {
    ++g_failures;
  }
  std::error_code ec;
  fs::remove_all(storage, ec);
  platform::Drives().Reset();
  platform::SetSignatureService(nullptr);
}

// --- snapshot_reference_list: [id width - 1][flags][stream] ------------------
// The fuzz target makes twelve objects (ids 2..13; every third one, ids 4, 7,
// 10 and 13, of its second class), moves object 4 to id 1000 + flags with
// flag 1 and builds an id table with flag 4.

class Unit : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "Unit"; }
};

Bytes RefSeed(uint32_t width, uint8_t flags, const std::vector<std::vector<int>>& lists) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CSerializable::SetIdWidth(width);
  std::vector<std::unique_ptr<Unit>> objects;
  for (int i = 0; i < 12; ++i) objects.push_back(std::make_unique<Unit>());
  if (flags & 1) CSerializable::AssignId(objects[4].get(), 1000 + flags);
  CBitBuffer stream(4096);
  stream.WriteBits(width - 1, 8);
  stream.WriteBits(flags, 8);
  for (size_t l = 0; l < lists.size(); ++l) {
    CList<CSerializable*> list;
    for (int index : lists[l]) list.PushBack(index < 0 ? nullptr : objects[static_cast<size_t>(index)].get());
    // The target reads 32-bit counted lists and 16-bit counted lists in turn.
    if (l % 2 == 0) {
      SerializeObjectRefs(2, list, stream);
    } else {
      SerializeObjectRefList(2, list, stream);
    }
  }
  Bytes out = StreamBytes(stream);
  objects.clear();
  CSerializable::ResetIds();
  return out;
}

void ReferenceSeeds() {
  Save("snapshot_reference_list", "two_lists.bin", RefSeed(32, 0, {{0, -1, 3}, {1, 2, 5, -1}}));
  Save("snapshot_reference_list", "narrow_ids.bin", RefSeed(4, 4, {{0, 1, 2, 3, 4, 5}, {6, 7, 8}, {11, -1}}));
  Save("snapshot_reference_list", "far_id.bin", RefSeed(16, 1, {{4, 4, 0}, {4}}));
  Save("snapshot_reference_list", "empty_lists.bin", RefSeed(32, 0, {{}, {}, {}}));
  Save("snapshot_reference_list", "nulls.bin", RefSeed(8, 6, {{-1, -1, -1, -1}, {-1}}));
  Bytes huge = RefSeed(32, 0, {{0}});
  huge[2] = 0xFF;  // a count the stream cannot hold
  Save("snapshot_reference_list", "huge_count.bin", huge);
}

// --- ai_action_table: the table's and a soldier's saved passes ----------------

// The scene of the target (ids on from a fresh start: the unit 2, the
// soldier 3) with `actions` soldier actions in its lists, some with children,
// and tickets in the turn lists; the passes 0, 2 and 4 as the target reads
// them.
Bytes AIActionTableSeed(int actions, bool team_actions = false, bool sight_and_reload = false,
                        bool soldier_path = false, bool combat = false, bool sight_and_fire = false,
                        bool vehicle_and_carry = false) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  CBitBuffer stream(64 * 1024);
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    soldier.Init(0);
    table.TakeTicket(2);
    table.TakeTicket(2);
    CAIAction* parent = nullptr;
    for (int i = 0; i < actions; ++i) {
      AIPointList points;
      points.PushBack(AIPoint{1.0f * i, 0.0f, 2.0f});
      CAISoldierMoveActionRequest move(&soldier, Vector3{0, 0, 1}, points, i, 0, nullptr, 0);
      move.local = i == 3;
      const CAIActionHandle handle = CAISoldierMoveAction::Queue(move);
      soldier.AddAction(handle, i % 2 == 0 ? kChannelKindCode : kChannelSoldier, parent, i == 2);
      if (i == 0) parent = table.Find(handle);
    }
    if (team_actions) {
      // The team actions' own saved fields: a halt, a fire order with its
      // goal and fire slots, and a take-cover with its formation.
      CAITeamHaltActionRequest halt(&soldier);
      soldier.AddAction(CAITeamHaltAction::Queue(halt), kChannelSoldier, nullptr, false);
      CAIPositionRecord slots[CAITeamFireActionRequest::kRecords];
      slots[1].position = Vector3{1, 1.9f, 0};
      slots[1].facing = Vector3{0, 0, 1};
      slots[1].object = &unit;
      slots[1].flags = 9;
      CAITarget goal;
      goal.point = Vector3{0, 0, 20};
      const Vector3 point{0, 0, 10};
      CAITeamFireActionRequest fire(&soldier, goal, &point, nullptr, nullptr, nullptr, 0, slots, 0x40004);
      soldier.AddAction(CAITeamFireAction::Queue(fire), kChannelKindCode, nullptr, false);
      CAITeamTakeCoverActionRequest cover(&soldier, &point, true, false);
      soldier.AddAction(CAITeamTakeCoverAction::Queue(cover), kChannelKindCode, nullptr, false);
    }
    if (sight_and_reload) {
      // A line-of-sight order with its slot points, records, an excluded
      // unit and a look point, and a reload order.
      Vector3 points[CAITeamGetLOSActionRequest::kSlots];
      CAIPositionRecord records[CAITeamGetLOSActionRequest::kSlots];
      for (int slot = 0; slot < CAITeamGetLOSActionRequest::kSlots; ++slot) {
        points[slot] = Vector3{1.0f * slot, 0, 5};
        records[slot].facing = Vector3{0, 0, 1};
        records[slot].flags = slot % 2 == 0 ? 9u : 8u;
      }
      CGameObject* excluded[] = {&unit};
      CAITarget goal;
      goal.point = Vector3{0, 0, 20};
      const Vector3 look{0, 0, 20};
      CAITeamGetLOSActionRequest sight(&soldier, goal, points, records, excluded, 1, true, &look, true, nullptr,
                                       true, true, true, false, false, true, false);
      soldier.AddAction(CAITeamGetLOSAction::Queue(sight), kChannelKindCode, nullptr, false);
      CAITeamReloadActionRequest reload(&soldier);
      soldier.AddAction(CAITeamReloadAction::Queue(reload), kChannelKindCode, nullptr, false);
    }
    if (soldier_path) {
      // A member's walk of a team move in formation: a waypoint, the
      // formation-member option and the team's goal as its target.
      CList<Vector3> waypoints;
      waypoints.PushBack(Vector3{2, 0, 3});
      CAISoldierPathActionRequest path(&soldier, Vector3{4, 0, 6}, Vector3{0, 0, 1}, 1, 3, 1, nullptr, &waypoints,
                                       1, 0, 0, 0, 0, 0, nullptr, 0.25f);
      path.options |= CAISoldierPathActionRequest::kFormationMember;
      path.target.point = Vector3{4, 0, 6};
      path.target.flags |= 1u;
      path.target.object = &unit;
      soldier.AddAction(CAISoldierPathAction::Queue(path), kChannelKindCode, nullptr, false);
    }
    if (combat) {
      // The soldier's combat actions: a self-preservation with its position,
      // a use of cover with its point and shot count, a grenade throw with
      // both points, a map, an end of fire and a cover window made as a
      // saved table makes it.
      const Vector3 at{1, 0, 2};
      CAISoldierSelfPreservationActionRequest self(&soldier, 1, 1, 0, 1, &at);
      soldier.AddAction(CAISoldierSelfPreservationAction::Queue(self), kChannelKindCode, nullptr, false);
      CAISoldierUseCoverActionRequest cover(&soldier, &at, 2, 0, 1, 1, 1, 0, 1, 12);
      soldier.AddAction(CAISoldierUseCoverAction::Queue(cover), kChannelKindCode, nullptr, false);
      const Vector3 release{0, 1.5f, 0};
      const Vector3 velocity{0, 6, 8};
      CAISoldierGrenadeActionRequest grenade(&soldier, 1, Vector3{4, 0, 8}, &release, &velocity, -1, 2);
      soldier.AddAction(CAISoldierGrenadeAction::Queue(grenade), kChannelKindCode, nullptr, false);
      CAISoldierMapActionRequest map(&soldier);
      soldier.AddAction(CAISoldierMapAction::Queue(map), kChannelKindCode, nullptr, false);
      CAISoldierEndFireActionRequest end(&soldier);
      soldier.AddAction(CAISoldierEndFireAction::Queue(end), kChannelKindCode, nullptr, false);
      const int slot = table.FindFreeSlot(false);
      CAIAction* window = CAISoldierCoverWindowAction::Create();
      table.Store(slot, window, table.TakeId(false));
      CAISoldierCoverWindowActionRequest request(&soldier);
      static_cast<CAISoldierCoverWindowAction*>(window)->Init(request);
      soldier.AddAction(table.MakeHandle(window), kChannelSoldier, nullptr, false);
    }
    if (sight_and_fire) {
      // The line-of-sight and fire variants with their own saved fields: a
      // soldier's line of sight with a partner, anchor and given points, a
      // smart fire, a soldier's and a team's clear-area, a drop, a
      // pre-bound, a swap and a cover window with its saved flags (the last
      // four made as a saved table makes them).
      const Vector3 from{1, 0, 2};
      const Vector3 given{3, 0, 4};
      const Vector3 facing{0, 0, 1};
      const CAIActionHandle partner{5, 7};
      CAISoldierGetLOSActionRequest sight(&soldier, Vector3{0, 0, 20}, &from, Vector3{2, 0, 2}, CAIActionHandle{6, 9},
                                          &unit, 4.0f, &given, &facing, 12, -1.5f, &partner, 0x1083);
      soldier.AddAction(CAISoldierGetLOSAction::Queue(sight), kChannelKindCode, nullptr, false);
      const float height = 1.25f;
      CAISoldierSmartFireActionRequest fire(&soldier, Vector3{0, 0, 20}, 3, &height, 0.5f, 1, 2, nullptr, 0x331);
      soldier.AddAction(CAISoldierSmartFireAction::Queue(fire), kChannelKindCode, nullptr, false);
      Matrix44 area{};
      area.m[0] = area.m[5] = area.m[10] = area.m[15] = 1.0f;
      area.m[12] = 40.0f;
      const Vector3 exit{1, 0, 0};
      CAISoldierClearAreaActionRequest clear(&soldier, Vector3{2, 0, 1}, area, &exit);
      soldier.AddAction(CAISoldierClearAreaAction::Queue(clear), kChannelKindCode, nullptr, false);
      CAISoldierDropActionRequest drop(&soldier);
      soldier.AddAction(CAISoldierDropAction::Queue(drop), kChannelKindCode, nullptr, false);
      CAITarget goal;
      goal.point = Vector3{0, 0, 20};
      goal.index = 1;
      const auto made = [&](CAIAction* action, CAIActionRequest& request) {
        table.Store(table.FindFreeSlot(false), action, table.TakeId(false));
        action->InitFromRequest(request);
        soldier.AddAction(table.MakeHandle(action), kChannelKindCode, nullptr, false);
      };
      CAITeamClearAreaActionRequest team_clear(&soldier);
      team_clear.area = area;
      team_clear.point = Vector3{2, 0, 1};
      auto* team_clear_action = static_cast<CAITeamClearAreaAction*>(CAITeamClearAreaAction::Create());
      team_clear_action->GetRequest() = team_clear;
      made(team_clear_action, team_clear);
      CAITeamPreBoundActionRequest bound(&soldier, 1, goal);
      auto* bound_action = static_cast<CAITeamPreBoundAction*>(CAITeamPreBoundAction::Create());
      bound_action->GetRequest() = bound;
      made(bound_action, bound);
      CAIBuddyTeamSwapActionRequest swap(&soldier, 0x103u, 1, goal);
      auto* swap_action = static_cast<CAIBuddyTeamSwapAction*>(CAIBuddyTeamSwapAction::Create());
      swap_action->GetRequest() = swap;
      made(swap_action, swap);
      CAIPositionRecord slot;
      slot.facing = Vector3{0, 0, 1};
      slot.last = 0.7f;
      CAITeamCoverWindowActionRequest window(&soldier, goal, slot, true, true);
      auto* window_action = static_cast<CAITeamCoverWindowAction*>(CAITeamCoverWindowAction::Create());
      window_action->GetRequest() = window;
      window_action->move_action = CAIActionHandle{8, 11};
      made(window_action, window);
      CAIFormation stair_formation;
      stair_formation.kind = 5;
      CAITeamClimbStairsActionRequest climb(&soldier, goal, false, true, &stair_formation, true);
      auto* climb_action = static_cast<CAITeamClimbStairsAction*>(CAITeamClimbStairsAction::Create());
      climb_action->GetRequest() = climb;
      climb_action->main_action = CAIActionHandle{9, 12};
      climb_action->stair_point = Vector3{14, 3, 5};
      climb_action->state = CAITeamClimbStairsAction::kRightBreachDone;
      made(climb_action, climb);
      CAITeamCoverPortalActionRequest portal(&soldier, goal, true);
      auto* portal_action = static_cast<CAITeamCoverPortalAction*>(CAITeamCoverPortalAction::Create());
      portal_action->GetRequest() = portal;
      portal_action->main_action = CAIActionHandle{10, 13};
      portal_action->stack_point = Vector3{9.8f, 0, 3.8f};
      portal_action->slot_done[3] = true;
      portal_action->state = CAITeamCoverPortalAction::kWholeTeam | CAITeamCoverPortalAction::kStarted;
      made(portal_action, portal);
      // A team stack as a saved game brings it back: stacked, its facing
      // and side given.
      CAITeamStackActionRequest stack(&soldier);
      stack.stack_point = Vector3{9.8f, 0, 3.8f};
      stack.facing = Vector3{1, 0, 0};
      stack.options = CAITeamStackActionRequest::kFacingGiven | CAITeamStackActionRequest::kSideGiven;
      auto* stack_action = static_cast<CAITeamStackAction*>(CAITeamStackAction::Create());
      stack_action->GetRequest() = stack;
      made(stack_action, stack);
      stack_action->state = CAITeamStackAction::kStacked;
      stack_action->stack_facing = Vector3{1, 0, 0};
      stack_action->side = 1;
      stack_action->edge_distance = 0.5f;
      stack_action->formation.kind = 9;
      stack_action->plan.elapsed = 0.25f;
    }
    table.Step();
    soldier.Update(0.033f);
    if (vehicle_and_carry) {
      // The vehicle and carry actions with their own saved fields, made as
      // a saved table makes them (after the frame, so none has ended): a
      // drive part way with its progress watch, a point fire mid-salvo, a
      // soldier's pick-up on its way, his casualty evacuation, a medic's
      // treat carrying and a medic's evacuation walking home.
      const auto made = [&](CAIAction* action, CAIActionRequest& request) {
        table.Store(table.FindFreeSlot(false), action, table.TakeId(false));
        action->InitFromRequest(request);
        soldier.AddAction(table.MakeHandle(action), kChannelKindCode, nullptr, false);
      };
      CAIVehiclePathActionRequest drive(&soldier, Vector3{10, 0, 14});
      auto* path = static_cast<CAIVehiclePathAction*>(CAIVehiclePathAction::Create());
      path->GetRequest() = drive;
      path->phase = CAIVehiclePathAction::kDriving;
      path->stuck_time = 1.25f;
      path->last_axis = Vector3{1, 0, 0};
      path->progress_point = Vector3{0, 0, -5};
      made(path, drive);
      const float timing[4] = {1.0e36f, 0.3f, 0.0f, 0.0f};
      const float cone = 0.5f;
      CAIVehiclePointFireActionRequest fire(&soldier, Vector3{-5, 0.1f, 25}, 2, 4, timing, &cone, true, false);
      auto* salvo = static_cast<CAIVehiclePointFireAction*>(CAIVehiclePointFireAction::Create());
      salvo->GetRequest() = fire;
      salvo->phase = CAIVehiclePointFireAction::kFiring;
      salvo->pause_timer = 0.3f;
      made(salvo, fire);
      CAISoldierPickupActionRequest lift(&soldier);
      lift.object = &unit;
      auto* pickup = static_cast<CAISoldierPickupAction*>(CAISoldierPickupAction::Create());
      pickup->GetRequest() = lift;
      made(pickup, lift);
      const Vector3 yard{4, 0, 2};
      CAISoldierCASEVACActionRequest evacuate(&soldier, 1, &yard, 1);
      auto* casevac = static_cast<CAISoldierCASEVACAction*>(CAISoldierCASEVACAction::Create());
      casevac->GetRequest() = evacuate;
      made(casevac, evacuate);
      CAIMedicTreatActionRequest treat_request(&soldier, &unit, Vector3{2, 0, 3}, Vector3{0, 0, 0});
      auto* treat = static_cast<CAIMedicTreatAction*>(CAIMedicTreatAction::Create());
      treat->GetRequest() = treat_request;
      treat->state = CAIMedicTreatAction::kStateCarry;
      made(treat, treat_request);
      CAIMedicCASEVACActionRequest home(&soldier);
      home.value = 1;
      auto* medic = static_cast<CAIMedicCASEVACAction*>(CAIMedicCASEVACAction::Create());
      medic->GetRequest() = home;
      made(medic, home);
    }
    for (int pass : {0, 2}) table.Serialize(stream, pass);
    soldier.SerializeActor(stream, 2);
    table.Serialize(stream, 4);
    soldier.SerializeActor(stream, 4);
    for (int list = 0; list < CAIActor::kListCount; ++list) soldier.List(list).Clear();
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return StreamBytes(stream);
}

void AIActionTableSeeds() {
  const Bytes four = AIActionTableSeed(4);
  Save("ai_action_table", "four_actions.bin", four);
  Save("ai_action_table", "empty_table.bin", AIActionTableSeed(0));
  Save("ai_action_table", "team_actions.bin", AIActionTableSeed(2, true));
  Save("ai_action_table", "sight_and_reload.bin", AIActionTableSeed(1, false, true));
  Save("ai_action_table", "soldier_path.bin", AIActionTableSeed(1, false, false, true));
  Save("ai_action_table", "combat_actions.bin", AIActionTableSeed(0, false, false, false, true));
  Save("ai_action_table", "sight_and_fire.bin", AIActionTableSeed(0, false, false, false, false, true));
  Save("ai_action_table", "vehicle_and_carry.bin", AIActionTableSeed(0, false, false, false, false, false, true));
  Bytes unknown = four;
  // The first non-local slot's class hash (slot 4, after four slots of 64 bits).
  for (int i = 0; i < 4; ++i) unknown[4 * 8 + i] = static_cast<uint8_t>(0xA5 + i);
  Save("ai_action_table", "unknown_class.bin", unknown);
  Save("ai_action_table", "truncated.bin", Bytes(four.begin(), four.begin() + four.size() / 2));
}

// --- body_moving_actions: a drag's, a seat action's and a follow's passes ---

// The class byte, then passes 0, 2 and 4 of the factory-made action after
// `fill` set its fields.
template <class Action, class Fill>
Bytes BodyMovingActionSeed(uint8_t class_byte, Fill fill) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  Bytes bytes{class_byte};
  auto* action = static_cast<Action*>(table.CreateByHash(Action::ClassHash()));
  if (action == nullptr) {
    std::fprintf(stderr, "make_fuzz_seeds: no factory for %s\n", Action::kClassName);
    ++g_failures;
    return bytes;
  }
  fill(*action);
  CBitBuffer buffer(1u << 16);
  bool written = true;
  for (int pass = 0; pass <= 4 && written; pass += 2) written = action->Serialize(buffer, pass);
  if (!written) {
    std::fprintf(stderr, "make_fuzz_seeds: %s does not write\n", Action::kClassName);
    ++g_failures;
  }
  bytes.insert(bytes.end(), buffer.Data(), buffer.Data() + (buffer.GetPosition() + 7) / 8);
  CAIActionManager::DestroyAction(action);
  table.ResetForLevel();
  CSerializable::ResetIds();
  return bytes;
}

void BodyMovingActionSeeds() {
  const Bytes drag = BodyMovingActionSeed<CAIBuddyTeamDragAction>(0, [](CAIBuddyTeamDragAction& a) {
    a.state = CAIBuddyTeamDragAction::kStateApproach;
    a.approach_side = 2;
    a.drag_flags = CAIBuddyTeamDragAction::kDragStraight | CAIBuddyTeamDragAction::kDragMarksHeld;
  });
  Save("body_moving_actions", "drag.bin", drag);
  Save("body_moving_actions", "drag_truncated.bin", Bytes(drag.begin(), drag.begin() + drag.size() / 2));
  const Bytes seat = BodyMovingActionSeed<CAISoldierEnterExitVehicleAction>(
      1, [](CAISoldierEnterExitVehicleAction& a) {
        a.state = CAISoldierEnterExitVehicleAction::kExitDelay;
        a.timer = 0.25f;
        a.saved_script_state = 1;
      });
  Save("body_moving_actions", "seat.bin", seat);
  Save("body_moving_actions", "seat_truncated.bin", Bytes(seat.begin(), seat.begin() + seat.size() - 3));
  const Bytes follow = BodyMovingActionSeed<CAICivilianFollowAction>(2, [](CAICivilianFollowAction& a) {
    a.state = CAICivilianFollowAction::kWatching;
    a.state_timer = 0.75f;
    a.look_timer = 3.5f;
    a.last_destination = Vector3{1.0f, 0.0f, 2.0f};
    a.leader_facing = Vector3{0.0f, 0.0f, 1.0f};
    const Vector3 hold{4.0f, 0.0f, 6.0f};
    a.SetHoldPoint(&hold);
  });
  Save("body_moving_actions", "follow.bin", follow);
  Save("body_moving_actions", "follow_truncated.bin", Bytes(follow.begin(), follow.begin() + follow.size() - 6));
}

// --- ai_snapshot_share: the AI manager's, the teams' and a soldier's passes --

// The scene of the target (the unit 2, the soldier 3), the soldier in a fire
// team with buddy teams, a met team, an ammunition pool and `actions` team
// actions; with `stored_order`, a fire order the leader record keeps while
// suppressed, naming the unit as its target; with `moves`, a buddy-team move
// and a team move in formation with their formations; the passes 0, 2 and 4
// as the target reads them.
Bytes AISnapshotShareSeed(int actions, bool stored_order = false, bool moves = false, bool squad_places = false) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIManager& ai = CAIManager::Get();
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  CBitBuffer stream(64 * 1024);
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    soldier.InitSoldier(0, 4);
    const uint32_t alpha = CrcStringConst("Alpha");
    CAITeam* team = ai.CreateTeam(0, alpha, CrcString(alpha, "_BT0"), CrcString(alpha, "_BT1"), nullptr);
    team->AddMember(&soldier, true);
    team->met_teams.PushBack(CActorHandle::FromActor(team->buddy_teams[1]));
    CAmmoPool* pool = NewAmmoPool();
    pool->current[0] = 30;
    team->SetAmmoPool(pool, true);
    if (squad_places) {
      // The team's squad with its leader, two claimed cover positions and
      // two reserved positions keyed by unique id.
      CAISquad* squad = team->GetSquad();
      if (squad == nullptr) {
        std::fprintf(stderr, "make_fuzz_seeds: the team has no squad\n");
        ++g_failures;
      } else {
        squad->squad_leader = &soldier;
        squad->claimed_positions.PushBack(Vector3{1.0f, 0.0f, 2.0f});
        squad->claimed_positions.PushBack(Vector3{-3.0f, 0.5f, 4.0f});
        CAITeam::ReservePosition(squad, CSerializable::GetId(&soldier), Vector3{2.0f, 1.6f, 2.0f});
        CAITeam::ReservePosition(squad, 77, Vector3{5.0f, 1.6f, -1.0f});
      }
    }
    for (int i = 0; i < actions; ++i) {
      CAITeamTurnActionRequest turn(team, Vector3{1, 0, static_cast<float>(i)});
      team->AddAction(CAITeamTurnAction::Queue(turn), kChannelKindCode, nullptr, false);
    }
    if (stored_order) {
      FireOrderRequest order;
      order.team_handle = CActorHandle::FromActor(team);
      order.unit = &unit;
      order.targets[0].unit = &unit;
      order.targets[0].position = Vector3{2.0f, 1.0f, 8.0f};
      order.targets[0].direction = Vector3{0.0f, 0.0f, 1.0f};
      team->GetLeaderRecord().state = kCommandSuppressed;
      team->GetLeaderRecord().StoreLayout(order);
    }
    CAIActionHandle buddy_handle;
    CAIActionHandle move_handle;
    if (moves) {
      CAITarget goal;
      goal.word_a = 1;
      goal.point = Vector3{4.0f, 0.0f, 6.0f};
      goal.index = -1;
      CAIBuddyTeamMoveActionRequest buddy(team, goal, 2, true, true, 0.0f, true);
      buddy_handle = CAIBuddyTeamMoveAction::Queue(buddy);
      if (table.Find(buddy_handle) == nullptr) {
        std::fprintf(stderr, "make_fuzz_seeds: the buddy-team move was not queued\n");
        ++g_failures;
      }
      team->AddAction(buddy_handle, kChannelKindCode, nullptr, false);
      CAIFormation shape;
      shape.anchor = Vector3{-3.0f, 0.0f, 2.0f};
      shape.active[0] = 1;
      goal.point = shape.anchor;
      constexpr int32_t kRow[CAITeamMoveFormationActionRequest::kOptions] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                                                             0, 1, 0, 0, 1, 0, -1, 0, 0};
      CAITeamMoveFormationActionRequest move(team, goal, 4, kRow, &shape);
      move_handle = CAITeamMoveFormationAction::Queue(move);
      if (table.Find(move_handle) == nullptr) {
        std::fprintf(stderr, "make_fuzz_seeds: the team move in formation was not queued\n");
        ++g_failures;
      }
      team->AddAction(move_handle, kChannelKindCode, nullptr, false);
    }
    table.Step();
    // Both moves are still in the table when it is saved.
    if (moves && (table.Find(buddy_handle) == nullptr || table.Find(move_handle) == nullptr)) {
      std::fprintf(stderr, "make_fuzz_seeds: a team move left the table before the save\n");
      ++g_failures;
    }
    std::vector<CAITeam*> teams;
    for (int index = 0; index < CTeamTable::kSlots; ++index)
      if (CAITeam* live = ai.team_table.TeamAt(index)) teams.push_back(live);
    for (int pass : {0, 2, 4}) {
      ai.Serialize(stream, pass);
      if (pass == 0) continue;
      for (CAITeam* live : teams) live->SerializeActor(stream, pass);
      soldier.SerializeActor(stream, pass);
    }
    for (CAITeam* live : teams) {
      live->members.Clear();
      for (int list = 0; list < CAIActor::kListCount; ++list) live->List(list).Clear();
    }
    ai.TeardownLevel();
    soldier.team_handle = 0;
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return StreamBytes(stream);
}

void AISnapshotShareSeeds() {
  const Bytes team = AISnapshotShareSeed(2);
  Save("ai_snapshot_share", "team_with_actions.bin", team);
  Save("ai_snapshot_share", "team_without_actions.bin", AISnapshotShareSeed(0));
  Save("ai_snapshot_share", "team_with_stored_fire_order.bin", AISnapshotShareSeed(1, true));
  const Bytes moves = AISnapshotShareSeed(0, false, true);
  Save("ai_snapshot_share", "team_with_buddy_and_formation_moves.bin", moves);
  Bytes damaged = moves;
  damaged[damaged.size() / 2] ^= 0x3C;
  Save("ai_snapshot_share", "team_moves_damaged.bin", damaged);
  const Bytes squad = AISnapshotShareSeed(1, false, false, true);
  Save("ai_snapshot_share", "squad_with_claimed_and_reserved_positions.bin", squad);
  Bytes squad_cut = squad;
  squad_cut.resize(squad.size() * 2 / 3);
  Save("ai_snapshot_share", "squad_positions_cut_short.bin", squad_cut);
  Save("ai_snapshot_share", "truncated.bin", Bytes(team.begin(), team.begin() + team.size() / 2));
  Bytes flipped = team;
  flipped[flipped.size() / 3] ^= 0x5A;
  Save("ai_snapshot_share", "flipped_byte.bin", flipped);
}

// --- world_snapshot: snapshots of the target's level with AI state ------------

// The target's level (six class-table objects, each linked to the one
// before, flagged), then, with `team`, a fire team of the AI with a running
// action; the snapshot the game writes of it.
Bytes WorldSnapshotSeed(bool team) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  // The table the target loads into: two classes of the plain play-object
  // state.
  CClassTable& table = ClassTableWithPlainObjects();
  const int plain[2] = {kPlainObjectClassA, kPlainObjectClassB};
  std::vector<CSerializable*> level;
  for (int index : {plain[1], plain[0], plain[0], plain[0], plain[1], plain[0]}) {
    CSerializable* object = table.Create(index);
    auto* stand_in = dynamic_cast<CPlayObjectStandIn*>(object);
    stand_in->value = 100 + static_cast<uint32_t>(level.size());
    stand_in->link = level.empty() ? nullptr : level.back();
    level.push_back(object);
  }
  CSerializable::MarkAllObjects();
  CAIActionManager::Get().ResetForLevel();
  if (team) {
    const uint32_t handle = CAIManager::Get().team_table.GetOrCreateTeam(CrcStringConst("Alpha"));
    CAITeam* alpha = CActorHandle::Resolve(handle);
    alpha->Init(0);
    CAITeamTurnActionRequest turn(alpha, Vector3{1, 0, 0});
    alpha->AddAction(CAITeamTurnAction::Queue(turn), kChannelKindCode, nullptr, false);
    alpha->Update(0.033f);
  }
  CBitBuffer stream(64 * 1024);
  SaveWorldSnapshot(stream, table);
  CAIManager::Get().TeardownLevel();
  CAIActionManager::Get().ResetForLevel();
  for (CSerializable* object : level) DestroyClassTableObject(object);
  CSerializable::ResetIds();
  table.ClearSnapshotUsed();
  return StreamBytes(stream);
}

// --- faction_records and faction_snapshot: the faction manager's inputs ----

// A "FACT" payload (first byte 0 selects it) and a "SLOT" payload (1).
Bytes FactionRecordSeed(bool squad, uint32_t declared, uint32_t names) {
  Bytes b{0};
  PutU32(b, CrcStringConst("Allies"));
  for (uint32_t word : {1u, 0u, 0x00FF8040u, CrcStringConst("Alpha"), CrcStringConst("Bravo"), 0u, 0u, 0u, 0u, 0u,
                        CrcStringConst("allies_eliminated"), 0u, declared})
    PutU32(b, word);
  b.push_back(squad ? 1 : 0);
  b.insert(b.end(), 3, 0);
  for (uint32_t i = 0; i < names; ++i) PutU32(b, 100 + i);
  return b;
}
Bytes SlotRecordSeed(int32_t tickets, uint32_t declared, uint32_t groups) {
  Bytes b{1};
  for (uint32_t word : {CrcStringConst("AlliesSlot"), 0u, 0u, CrcStringConst("allies_cannot_spawn"),
                        CrcStringConst("allies_out_of_tickets"), static_cast<uint32_t>(tickets), declared})
    PutU32(b, word);
  b.push_back(0);
  b.insert(b.end(), 3, 0);
  for (uint32_t i = 0; i < groups; ++i) PutU32(b, 200 + i);
  return b;
}

// The share as the manager writes it for the target's level (two factions,
// two slots), played a little.
Bytes FactionSnapshotSeed(int32_t reserves, uint32_t groups) {
  CFactionManager& manager = CFactionManager::Get();
  manager.Reset();
  const uint32_t teams[kFireTeams] = {1, 2, 0, 0, 0};
  const uint32_t none[kFireTeams] = {};
  CList<uint32_t> slots;
  slots.PushBack(10);
  CFaction* first = manager.CreateFaction(100, slots, 0, teams, 0, 0, 0, true);
  manager.CreateFaction(200, CList<uint32_t>{}, 0, none, 0, 0, 0, false);
  CList<uint32_t> ids;
  for (uint32_t i = 0; i < groups; ++i) ids.PushBack(300 + i);
  manager.CreateSlot(10, ids, true, false, 0, 0, 3);
  manager.CreateSlot(20, CList<uint32_t>{}, true, false, 0, 0, -1);
  first->SetReserves(reserves);
  first->reserves_mode = kTicketsFirst;
  manager.UpdateSlotSpawning(0.4f);
  CBitBuffer stream(1024);
  manager.Serialize(stream, 4);
  manager.Reset();
  return StreamBytes(stream);
}

void FactionSeeds() {
  Save("faction_records", "fact_squad.bin", FactionRecordSeed(true, 2, 2));
  Save("faction_records", "fact_no_slots.bin", FactionRecordSeed(false, 0, 0));
  Save("faction_records", "fact_count_overrun.bin", FactionRecordSeed(true, 0x40000000u, 1));
  Save("faction_records", "slot_unlimited.bin", SlotRecordSeed(-7, 2, 2));
  Save("faction_records", "slot_count_overrun.bin", SlotRecordSeed(3, 5, 1));
  Save("faction_records", "short.bin", Bytes{0, 1, 2, 3});
  const Bytes share = FactionSnapshotSeed(6, 2);
  Save("faction_snapshot", "two_factions.bin", share);
  Save("faction_snapshot", "unlimited_reserves.bin", FactionSnapshotSeed(-1, 0));
  Save("faction_snapshot", "truncated.bin", Bytes(share.begin(), share.begin() + share.size() / 2));
  Bytes counts = share;
  counts[0] ^= 0x01;  // three factions announced
  Save("faction_snapshot", "wrong_count.bin", counts);
}

void WorldSnapshotSeeds() {
  Save("world_snapshot", "ai_empty.bin", WorldSnapshotSeed(false));
  Save("world_snapshot", "ai_team_with_action.bin", WorldSnapshotSeed(true));
}

// --- script_manager_share: the script manager's share of a snapshot --------
//
// The level of the target (the default script and a "Manual" record named
// "door"), played a little, then written by the manager's own passes in the
// order the target reads them.

bool SeedCallback(CScript*) { return true; }

void SetUpScriptLevel() {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  uint8_t record[44] = {};
  const uint32_t words[2] = {CrcStringConst("Manual"), CrcStringConst("door")};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) record[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  auto trigger = CreateLevelTrigger(words[0]);
  trigger->Init(record, sizeof record);
  manager.AddTrigger(std::move(trigger));
  CSerializable::MarkAllObjects();
}

Bytes WriteScriptShare() {
  CScriptManager& manager = CScriptManager::Get();
  CBitBuffer stream(1 << 14);
  manager.Serialize(stream, 0);
  for (int pass : {2, 4}) {
    manager.Serialize(stream, pass);
    const std::vector<CExpression*> expressions = manager.Expressions();
    for (CExpression* expression : expressions) expression->Serialize(stream, pass);
  }
  Bytes out = StreamBytes(stream);
  manager.ResetLevelData();
  CSerializable::ResetIds();
  return out;
}

void ScriptShareSeeds() {
  const uint32_t callback = RegisterScriptCallback(&SeedCallback, "FuzzScript::OnFire");
  CScriptManager& manager = CScriptManager::Get();
  SetUpScriptLevel();
  Save("script_manager_share", "empty_level.bin", WriteScriptShare());

  SetUpScriptLevel();
  {
    CTrigger door = manager.GetTrigger(CrcStringConst("door"));
    CManualTrigger::SetByName(CrcStringConst("door"), true, 17);
    CTrigger waiting = MakeAndExpression(door, CTrigger(MakeNotExpression(CManualTrigger::GetAlwaysTrue())));
    CTrigger either = MakeOrExpression(door, CDifficultyTrigger::Create(true, false, false));
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    script->ScheduleCallback(callback, waiting, 2.0f);
    script->ScheduleCallback(callback, either, 0.5f);
    manager.SetUILock(5, true);
    manager.Update(0.033f);
    manager.Update(0.033f);
  }
  const Bytes played = WriteScriptShare();
  Save("script_manager_share", "callbacks_and_locks.bin", played);
  Bytes unknown = played;
  // The first table entry's class hash (after two tags and the count) names no class.
  if (unknown.size() > 14) unknown[13] ^= 0x5A;
  Save("script_manager_share", "unknown_class.bin", unknown);
  Bytes cut(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(played.size() / 2));
  Save("script_manager_share", "cut_short.bin", cut);

  // The move-done triggers, one of them having taken a finished move.
  SetUpScriptLevel();
  {
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    CTrigger move = CAIMoveActionDoneTrigger::Create(0, Vector3{1.0f, 0.0f, 2.0f}, Vector3{0.0f, 0.0f, 1.0f}, 1.5f,
                                                     0.5f, 1);
    CTrigger formation = CAIMoveFormationDoneTrigger::Create(Vector3{-5.0f, 0.0f, -7.5f}, 0, 1.0f);
    script->ScheduleCallback(callback, move, 0.0f);
    script->ScheduleCallback(callback, formation, 3.0f);
    AIMoveFormationDoneMessage done;
    done.point[0] = 1.0f;
    done.point[2] = 2.5f;
    done.kind = 1;
    done.heading[2] = 1.0f;
    static_cast<CEventExpression*>(move.Get())->OnActionFinished(done);
    static_cast<CEventExpression*>(formation.Get())->OnActionFinished(done);
    manager.Update(0.033f);
  }
  Save("script_manager_share", "move_done_triggers.bin", WriteScriptShare());

  // The cursor, direction, grenade-thrown and evacuation-point triggers, the
  // grenade trigger having taken a throw.
  SetUpScriptLevel();
  {
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    const Vector3 normal{0.0f, 1.0f, 0.0f};
    CTrigger grenade = CAIGrenadeThrownTrigger::Create(1, &normal, 0.5f);
    CGrenadeThrownMessage thrown{};
    thrown.position[1] = 2.0f;
    thrown.projectile_kind = 1;
    static_cast<CEventExpression*>(grenade.Get())->OnGrenadeThrown(thrown);
    const CTrigger waits[] = {
        grenade,
        CCASEVACFreeTrigger::Create(3),
        CCASEVACWoundedTrigger::Create(-1),
        CCameraDirectionTrigger::Create(Vector3{1.0f, 2.0f, 3.0f}, 0.5f),
        CFireSectorTargetTrigger::Create(Vector3{-4.0f, 0.0f, 8.0f}, 0.9f),
        CCursorLocatorTrigger::CreateByName(CrcStringConst("nowhere"), 2, 1.5f),
        CTrigger(new CFacingDirectionTrigger(nullptr, Vector3{0.0f, 0.0f, 1.0f}, -1.0f)),
    };
    for (const CTrigger& wait : waits) script->ScheduleCallback(callback, wait, 1.0f);
    manager.Update(0.033f);
  }
  Save("script_manager_share", "pointing_and_point_triggers.bin", WriteScriptShare());

  // The unsafe-grenade and training-exit triggers waited on (no fields of
  // their own: the share is their class and base).
  SetUpScriptLevel();
  {
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    script->ScheduleCallback(callback, CUnsafeGrenadeTrigger::Create(), 0.0f);
    script->ScheduleCallback(callback, CTrainingExitTrigger::Create(), 2.0f);
    manager.Update(0.033f);
  }
  Save("script_manager_share", "interface_exit_triggers.bin", WriteScriptShare());

  // The explosion, player-team, boarding, casualty, cinematic, screen,
  // interface, animation and action triggers waited on, the point explosion
  // trigger having taken a record, over units and teams the level does not
  // hold.
  SetUpScriptLevel();
  {
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    ClearRecentExplosions();
    CRecentExplosion blast;
    blast.position = Vector3{1.0f, 0.0f, 1.0f};
    blast.radius_squared = 16.0f;
    blast.kind = 9;
    AddRecentExplosion(blast);
    const CTrigger waits[] = {
        CExplosionTrigger::CreateAtPoint(Vector3{1.5f, 0.0f, 1.0f}, 4.0f, 9),
        CExplosionTrigger::CreateForGroupFrom(CrcStringConst("Alpha"), 5.0f, CExplosionTrigger::kAnyKind, nullptr),
        CSpawningDoneTrigger::Create(0x12345),
        CCurrentTeamTrigger::Create(CrcStringConst("Alpha")),
        CCameraFocusTrigger::Create(CrcStringConst("Bravo")),
        CIssueCommandTrigger::Create(7, 0, true),
        CGrenadeDestinationTrigger::Create(CrcStringConst("yard_gps")),
        CEquippedTrigger::Create(nullptr, CrcStringConst("M4")),
        CCasevacTrigger::Create(nullptr),
        CPickUpTrigger::Create(5),
        CHumveeEnterTrigger::Create(nullptr, true),
        CM923ExitTrigger::Create(nullptr),
        CCinematicTrigger::Create(0x12345),
        CCinematicKilledTrigger::Create(7),
        CCinematicPausedTrigger::Create(0xFFFF),
        COngoingDialogTrigger::Create(2),
        CCinematicLoadedTrigger::Create(3),
        CBordersActiveTrigger::Create(),
        CFadingTrigger::Create(),
        CEventCameraMovingTrigger::Create(),
        CSpecialAssetTrigger::Create(),
        CFireSectorCursorTrigger::Create(),
        CM203CursorTrigger::Create(),
        CGrenadeCursorTrigger::Create(),
        CMovementCursorActiveTrigger::Create(),
        CGPSTrigger::Create(),
        CSoldierModeTrigger::Create(),
        CAnimationTrigger::Create(CrcStringConst("fan")),
        CActionTrigger::Create(CAIActionHandle{}),
    };
    for (const CTrigger& wait : waits) script->ScheduleCallback(callback, wait, 1.0f);
    manager.Update(0.033f);
    ClearRecentExplosions();
  }
  const Bytes presentation = WriteScriptShare();
  Save("script_manager_share", "event_and_presentation_triggers.bin", presentation);
  // The same share ending inside the triggers' last pass.
  Save("script_manager_share", "event_and_presentation_triggers_cut.bin",
       Bytes(presentation.begin(), presentation.begin() + static_cast<std::ptrdiff_t>(presentation.size() * 3 / 4)));

  // The unit and combat triggers, every one watched by the default script
  // and stepped three times (the line-of-sight countdown mid-way), over
  // groups and units the level does not hold.
  SetUpScriptLevel();
  {
    CScript* script = manager.FindScriptByName(CrcStringConst("Default"));
    const uint32_t alpha = CrcStringConst("Alpha");
    const uint32_t garrison = CrcStringConst("Garrison");
    const Vector3 door{-4.0f, 0.0f, 3.0f};
    const CTrigger triggers[] = {
        CSeeTrigger::CreateGroupToGroup(garrison, alpha, 30.0f, false),
        CSeeTrigger::CreateCoreToKind(nullptr, 3, -1.0f),
        CLDRTrigger::CreateGroupToGroup(alpha, garrison),
        CLDRTrigger::CreateAny(nullptr, 1),
        CProximityTrigger::Create(CrcStringConst("building_door"), 4.0f, alpha),
        CLocatorTrigger::CreateAtNamedPoint(CrcStringConst("east_room"), 2, 4.0f),
        CLocatorTrigger::Create(door, 1, 2.5f),
        CBulletSoundTrigger::CreateGroupToGroup(garrison, alpha, 30.0f),
        CBulletSoundTrigger::Create(door, nullptr, 10.0f),
        CGrenadeDetectTrigger::Create(door, 4.0f),
        CThreatTrigger::CreateForGroup(garrison),
        CPinnedTrigger::CreateForGroup(alpha),
        CEngagedTrigger::Create(nullptr),
        CDeathImminentTrigger::Create(nullptr, 5.0f),
        CDownTrigger::CreateForGroup(alpha),
        CDownTrigger::CreateForObject(CrcStringConst("jeep")),
        CVehicleDamageTrigger::Create(nullptr, -1, 10, -1),
        CSoldierDamageTrigger::Create(1),
        CNearDownedTrigger::Create(nullptr, 8.0f, 1),
        CCoverTrigger::Create(nullptr, 50.0f),
        CFlankedTrigger::Create(nullptr),
        CBusyTrigger::Create(nullptr, true),
        CIdleTrigger::Create(nullptr, true),
        CMovingTrigger::Create(nullptr),
        COutOfAmmoTrigger::Create(nullptr),
        CDetectedTrigger::Create(nullptr),
        CCoreActiveTrigger::Create(nullptr, false),
        CInRoleTrigger::Create(0, CrcStringConst("Medic")),
        CCasualitiesTrigger::Create(0, 1, alpha, false),
    };
    float delay = 0.0f;
    for (const CTrigger& trigger : triggers) {
      script->ScheduleCallback(callback, trigger, delay);
      delay += 0.25f;
    }
    for (int step = 0; step < 3; ++step) manager.Update(0.1f);
  }
  Save("script_manager_share", "unit_triggers.bin", WriteScriptShare());
}

// --- level_package: package files made by the package writer -----------------

Bytes TextBytes(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

LevelPackageWriter SamplePackageWriter() {
  LevelPackageWriter w;
  const uint32_t nodes = w.AddSection(package_section::kSceneNodes, 2);
  const uint32_t second = nodes + PackageSectionRecordSize(package_section::kSceneNodes);
  w.PutPointer(nodes + 20, second);  // first child
  w.PutPointer(second + 16, nodes);  // parent
  w.AddResidentFile("menu.ui", TextBytes("menu layout"));
  w.AddResidentFile("ui.ini", TextBytes("[HUD]\nScale = 1.0\n"));
  w.AddLoadingFile("cell.dat", Bytes(600, 0x5A));
  w.SetCollisionData(Bytes(64, 0x11));
  w.AddGraphics(Bytes(4096, 0x22));
  return w;
}

void PackageSeeds() {
  const Bytes stored = SamplePackageWriter().Build(false);
  const Bytes compressed = SamplePackageWriter().Build(true);
  Save("level_package", "stored.pak", stored);
  Save("level_package", "compressed.pak", compressed);
  Save("level_package", "truncated_stream.pak",
       Bytes(compressed.begin(), compressed.begin() + compressed.size() * 3 / 4));
  Save("level_package", "header_only.pak",
       Bytes(stored.begin(), stored.begin() + std::min<size_t>(stored.size(), 2048)));
  LevelPackageWriter bad = SamplePackageWriter();
  bad.AddRelocation(0x7FFFFFF0u);  // a listed word outside the image
  Save("level_package", "bad_relocation.pak", bad.Build(false));
  Save("level_package", "empty_dirs.pak", LevelPackageWriter().Build(true));
  // The sample levels' kind of geometry: a ground strip and an indexed box.
  LevelPackageWriter geometry = SamplePackageWriter();
  std::vector<SampleGeometryPiece> pieces(2);
  pieces[0].high[0] = pieces[0].high[2] = 4.0f;
  pieces[1].kind = SampleGeometryPiece::kBox;
  pieces[1].high[0] = pieces[1].high[1] = pieces[1].high[2] = 1.0f;
  AddSampleGeometryRecords(geometry, pieces);
  Save("level_package", "geometry.pak", geometry.Build(false));
}

// --- texture_pack: packs made by the texture-pack writer ---------------------

void TexturePackSeeds() {
  const Bytes three = BuildTexturePack({{11, Bytes(5000, 1)}, {22, Bytes(40000, 2)}, {33, Bytes(64, 3)}});
  Save("texture_pack", "three.tex", three);
  Save("texture_pack", "empty_pack.tex", BuildTexturePack({}));
  Save("texture_pack", "truncated.tex", Bytes(three.begin(), three.begin() + three.size() / 2));
  std::vector<TexturePackSource> many;
  for (uint32_t i = 0; i < 120; ++i) many.push_back({100 + i, Bytes(32, static_cast<uint8_t>(i))});
  Save("texture_pack", "table_two_sectors.tex", BuildTexturePack(many));
  Bytes huge = three;
  huge[4] = 0xFF;  // an entry count the file cannot hold
  huge[5] = 0xFF;
  huge[6] = 0xFF;
  Save("texture_pack", "huge_count.tex", huge);
}

// --- ini_reader and csv_table: tuning files in their text forms --------------

void TextSeeds() {
  Save("ini_reader", "text.ini", TextBytes("[Tank]\nSpeed = 12.5\nName = \"M1\"\n[Rules]\nSize = 3 4 5\n"));
  Save("ini_reader", "crlf.ini", TextBytes("[Tank]\r\nSpeed=7\r\n\r\n[Other]\r\nSpeed = 9\r\n"));
  Save("ini_reader", "long_token.ini", TextBytes(("[Tank]\n" + std::string(700, 'k') + " = 1\n").c_str()));
  Save("csv_table", "basic.csv", TextBytes("Side,Friend,Enemy\nAlpha,1,0\nBravo,0,1\n"));
  Save("csv_table", "odd.csv", TextBytes("a,,\"quoted, cell\"\r\n,,,\n\n"));
  Save("csv_table", "empty.csv", Bytes{});
}

// --- texture_codec: texture headers from the device's codec, then texels ----

void TextureCodecSeeds() {
  namespace f = platform::device_format;
  using platform::TextureKind;
  struct Seed {
    const char* name;
    platform::TextureDesc desc;
  };
  const Seed seeds[] = {
      {"linear.bin", {TextureKind::kFlat, 8, 4, 1, 1, f::kLinearA8R8G8B8, 0}},
      {"swizzled_chain.bin", {TextureKind::kFlat, 8, 8, 1, 4, f::kA8R8G8B8, 0}},
      {"palette.bin", {TextureKind::kFlat, 16, 16, 1, 1, f::kP8, 0}},
      {"dxt1_chain.bin", {TextureKind::kFlat, 8, 8, 1, 4, f::kDxt1, 0}},
      {"dxt5.bin", {TextureKind::kFlat, 4, 4, 1, 1, f::kDxt5, 0}},
      {"cube.bin", {TextureKind::kCube, 4, 4, 1, 1, f::kA4R4G4B4, 0}},
      {"volume.bin", {TextureKind::kVolume, 4, 4, 4, 2, f::kL8, 0}},
  };
  for (const Seed& seed : seeds) {
    platform::TextureHeader header;
    if (!platform::EncodeTextureHeader(seed.desc, &header, nullptr)) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot encode %s\n", seed.name);
      ++g_failures;
      continue;
    }
    Bytes bytes(platform::kTextureHeaderSize);
    platform::WriteTextureHeader(header, bytes.data());
    const uint64_t size = platform::TextureByteSize(seed.desc);
    for (uint64_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    Save("texture_codec", seed.name, bytes);
    if (std::string(seed.name) == "dxt1_chain.bin") {
      Save("texture_codec", "truncated.bin", Bytes(bytes.begin(), bytes.end() - 1));
      Save("texture_codec", "header_only.bin",
           Bytes(bytes.begin(), bytes.begin() + platform::kTextureHeaderSize));
      Bytes bad = bytes;
      bad[13] = 0x99;  // an unknown device format
      Save("texture_codec", "bad_format.bin", bad);
    }
  }
}

}  // namespace

// level_collision_data: u32 length, "level.mopp", the triangle section.
// A block of the records given, created at `turn` and due two turns later.
CGameMessageBlock NetBlock(uint32_t turn, const std::vector<Bytes>& records) {
  CGameMessageBlock block;
  block.Init(turn);
  for (const Bytes& record : records) block.AppendRecordBytes(record.size(), record.data());
  block.due_turn = turn + kTurnLead;
  return block;
}

Bytes NetRecord(uint8_t kind) {
  Bytes record(RecordSizeOfKind(kind), 0);
  record[0] = kind;
  return record;
}

// A datagram of one block (with its zero tail) or of two.
Bytes NetDatagram(const CGameMessageBlock& first, const CGameMessageBlock* second) {
  Bytes out(2 * (kGameMessageBlockHeaderBytes + kGameMessageBlockCapacity), 0);
  size_t size = WriteGameMessageBlockBytes(first, out.data());
  size += second != nullptr ? WriteGameMessageBlockBytes(*second, out.data() + size) : kGameMessageBlockHeaderBytes;
  out.resize(size);
  return out;
}

// net_block_datagram: datagrams as a member sends them at turn 100;
// net_recording_blocks: recorded blocks as the recordings keep them.
void NetSeeds() {
  Bytes cover = NetRecord(kMsgTeamTakeCover);
  wire::PutU32(cover.data() + 1, CrcString(0, "Alpha"));
  Bytes face = NetRecord(kMsgTeamFace);
  wire::PutF32(face.data() + 5, 1.0f);
  const CGameMessageBlock empty = MakeEmptyTurnBlock(0, 100, 0x1234);
  const CGameMessageBlock orders = NetBlock(100, {cover, face});
  const CGameMessageBlock next = NetBlock(101, {NetRecord(kMsgVehicleMove), NetRecord(kMsgPosseMove)});
  Save("net_block_datagram", "empty_turn_block.bin", NetDatagram(empty, nullptr));
  Save("net_block_datagram", "orders.bin", NetDatagram(orders, nullptr));
  Save("net_block_datagram", "pair.bin", NetDatagram(next, &orders));
  std::vector<Bytes> many(6, NetRecord(kMsgFireOrder));
  many.push_back(NetRecord(kMsgTeamMove));
  many.push_back(NetRecord(kMsgTeamMove));
  many.push_back(NetRecord(kMsgTeamFace));
  many.push_back(NetRecord(kMsgTeamTakeCover));
  Save("net_block_datagram", "lone_full_block.bin", NetDatagram(NetBlock(100, many), nullptr));
  uint8_t removed[37];
  const uint32_t ids[3] = {1, 2, 3};
  BuildPlayersRemovedRecord(3, ids, removed);
  Save("net_block_datagram", "member_players_removed.bin",
       NetDatagram(NetBlock(100, {Bytes(removed, removed + 37), NetRecord(kMsgGameCommand)}), nullptr));
  Bytes bad = NetDatagram(orders, nullptr);
  wire::PutU16(bad.data(), 1300);
  Save("net_block_datagram", "length_overrun.bin", bad);
  bad = NetDatagram(orders, nullptr);
  bad[18] = 40;
  Save("net_block_datagram", "record_count_overrun.bin", bad);
  Save("net_block_datagram", "far_future.bin", NetDatagram(NetBlock(140, {cover}), nullptr));
  // The grenade throw (kind 8: team, slot, release point, launch, target)
  // and the aim (kind 38: unit, direction), as the grenade cursor sends
  // them, and the same with launch and aim that are no numbers (the apply
  // gate drops both).
  Bytes grenade_throw = NetRecord(kMsgGrenadeThrow);
  wire::PutU32(grenade_throw.data() + 1, CrcString(0, "Alpha"));
  wire::PutU32(grenade_throw.data() + 5, 4);
  const float throw_fields[9] = {-8.0f, 1.4f, -10.0f, 3.0f, 5.6f, 4.2f, -2.0f, 0.0f, -4.0f};
  for (int i = 0; i < 9; ++i) wire::PutF32(grenade_throw.data() + 9 + 4 * i, throw_fields[i]);
  wire::PutU32(grenade_throw.data() + 45, 2u << 3);
  Bytes grenade_aim = NetRecord(kMsgGrenadeAim);
  wire::PutF32(grenade_aim.data() + 5, 0.6f);
  wire::PutF32(grenade_aim.data() + 13, 0.8f);
  Save("net_block_datagram", "grenade_throw_and_aim.bin",
       NetDatagram(NetBlock(100, {grenade_aim, grenade_throw}), nullptr));
  wire::PutF32(grenade_throw.data() + 25, std::numeric_limits<float>::quiet_NaN());
  wire::PutF32(grenade_aim.data() + 9, std::numeric_limits<float>::infinity());
  Save("net_block_datagram", "grenade_not_finite.bin",
       NetDatagram(NetBlock(100, {grenade_aim, grenade_throw}), nullptr));

  CBitBuffer stream(16 * 1024);
  RecordGameMessageBlock(stream, NetBlock(3, {cover}));
  RecordGameMessageBlock(stream, NetBlock(3, {face, cover}));
  RecordGameMessageBlock(stream, NetBlock(4, {NetRecord(kMsgStartQueuedCinematic)}));
  stream.WriteBits(1, kRecordKindBits);
  const Bytes recording(stream.Data(), stream.Data() + (stream.GetPosition() + 7) / 8);
  Save("net_recording_blocks", "three_blocks.bin", recording);
  Bytes damaged = recording;
  damaged[0] = static_cast<uint8_t>(damaged[0] ^ 0x01);  // the total no longer matches
  Save("net_recording_blocks", "wrong_total.bin", damaged);
  Save("net_recording_blocks", "cut_short.bin", Bytes(recording.begin(), recording.begin() + 12));
  CBitBuffer overlong(64);
  overlong.WriteBits(kRecordKindMessageBlock, kRecordKindBits);
  overlong.WriteBits(1300 + 19, 16);
  uint8_t header[19] = {};
  wire::PutU16(header, 1300);
  overlong.WriteBytes(header, sizeof header);
  Save("net_recording_blocks", "length_overrun.bin",
       Bytes(overlong.Data(), overlong.Data() + (overlong.GetPosition() + 7) / 8));
}

// A control packet of `type` at its size, with the u32 at offset 5 (when the
// packet has one) set to `id`.
Bytes ControlPacket(uint8_t type, uint32_t sequence, uint32_t id) {
  Bytes packet(ControlPacketSizeOfType(type), 0);
  packet[0] = type;
  wire::PutU32(packet.data() + 1, sequence);
  if (packet.size() >= 9) wire::PutU32(packet.data() + 5, id);
  return packet;
}

// A datagram as the session fuzz targets read it: the source byte, a 16-bit
// little-endian length and the packet's bytes.
void FrameDatagram(Bytes* out, uint8_t source, const Bytes& packet) {
  out->push_back(source);
  out->push_back(static_cast<uint8_t>(packet.size()));
  out->push_back(static_cast<uint8_t>(packet.size() >> 8));
  out->insert(out->end(), packet.begin(), packet.end());
}

// The table of a three-player session: the host 10.0.0.1 (id 1), 10.0.0.2
// (id 2) and 10.0.0.3 (id 3).
Bytes ThreePlayerImage() {
  CNetSlotTable table;
  NetPlayerSlot record;
  for (uint8_t last = 1; last <= 3; ++last) {
    record.address.bytes[0] = 10;
    record.address.bytes[3] = last;
    if (last == 1)
      table.AddHostPlayer(record, false);
    else
      table.AddPlayer(record, false);
  }
  table.max_players = 4;
  Bytes image(CNetSlotTable::kBytes, 0);
  table.WriteImage(image.data());
  return image;
}

// net_lobby_state: 369-byte lobby states (source byte first) to the host of
// a three-player session: the host's own with seed and spawn block, player
// 2's ready state, a state naming another player's id, selections out of
// range, spawn bytes past 196, a stranger's, a short tail. net_transfer_chunks:
// a receiver's run of size packet, chunks with good and broken checksums,
// a repeat, a stranger's chunk, offers and answers, steps and time.
void NetSessionReaderSeeds() {
  Bytes lobby;
  auto state = [&lobby](uint8_t source, const LobbyState& value, size_t keep = LobbyState::kBytes) {
    uint8_t bytes[LobbyState::kBytes];
    value.Encode(bytes);
    lobby.push_back(source);
    lobby.insert(lobby.end(), bytes, bytes + keep);
  };
  LobbyState host;
  host.player_id = 1;
  host.seed = 0x12345678u;
  for (size_t i = 0; i < LobbyState::kSpawnUsedBytes; ++i) host.spawn[i] = static_cast<uint8_t>(i);
  for (uint8_t& selection : host.selections_a) selection = LobbyState::kNoSelection;
  for (uint8_t& selection : host.selections_b) selection = LobbyState::kNoSelection;
  host.selections_a[0] = 1;
  host.flags = LobbyState::kReady | LobbyState::kStart;
  state(0, host);
  LobbyState ready;
  ready.player_id = 2;
  for (uint8_t& selection : ready.selections_a) selection = LobbyState::kNoSelection;
  for (uint8_t& selection : ready.selections_b) selection = LobbyState::kNoSelection;
  ready.selections_a[0] = 2;
  ready.flags = LobbyState::kReady;
  state(1, ready);
  LobbyState other_id = ready;
  other_id.player_id = 3;
  state(1, other_id);
  LobbyState bad_selection = ready;
  bad_selection.selections_b[2] = 9;
  state(1, bad_selection);
  LobbyState spawn_past = ready;
  spawn_past.spawn[200] = 1;
  state(2, spawn_past);
  state(3, ready);
  state(1, ready, 100);
  Save("net_lobby_state", "host_players_and_faults.bin", lobby);

  Bytes chunks;
  auto inject = [&chunks](bool stranger, const Bytes& packet) {
    FrameDatagram(&chunks, stranger ? 4 : 0, packet);
  };
  auto chunk = [](uint32_t sequence, uint32_t n, uint32_t length, bool good) {
    Bytes packet = ControlPacket(kPacketChunk, sequence, 0);
    wire::PutU32(packet.data() + 5, n);
    wire::PutU16(packet.data() + 9, static_cast<uint16_t>(length));
    for (uint32_t i = 0; i < length && 11 + i < packet.size(); ++i) packet[11 + i] = static_cast<uint8_t>(n + i);
    wire::PutU32(packet.data() + kChunkChecksumAt, ChunkChecksum(packet.data()) ^ (good ? 0u : 1u));
    return packet;
  };
  Bytes size_packet = ControlPacket(kPacketTransferSize, 300, 0);
  wire::PutU32(size_packet.data() + 9, 500);
  Bytes cut_chunk = ControlPacket(kPacketChunk, 299, 0);
  cut_chunk.resize(100);
  inject(false, cut_chunk);
  inject(false, size_packet);
  chunks.push_back(3);
  // Chunks 0 and 2 (its last, 8 bytes) good, chunk 1 with a broken
  // checksum; then a repeat, a stranger's chunk, one past the size.
  for (uint32_t n = 0; n < 3; ++n) inject(false, chunk(301 + n, n, n == 2 ? 8 : 246, n != 1));
  inject(false, chunk(301, 0, 246, true));
  inject(true, chunk(310, 0, 246, true));
  inject(false, chunk(311, 9, 300, true));
  inject(false, ControlPacket(kPacketSenderChecksum, 312, 0));
  chunks.push_back(3);
  for (uint8_t type = 0; type < 4; ++type) {
    chunks.push_back(static_cast<uint8_t>(1 | (type << 2) | (type == 0 ? 0x10 : 0)));
    for (int i = 0; i < 8; ++i) chunks.push_back(static_cast<uint8_t>(type == 0 && i == 0 ? 100 : 0));
    chunks.push_back(3);
  }
  for (int i = 0; i < 40; ++i) {
    chunks.push_back(static_cast<uint8_t>(2 | (63u << 2)));
    chunks.push_back(3);
  }
  Save("net_transfer_chunks", "size_chunks_offers.bin", chunks);
}

// net_control_packet: framed datagrams (source byte, u16 length, bytes) to a
// client of a three-player session; net_slot_table_image: table images;
// net_endpoint: endpoint runs; net_join_datagram: join exchanges.
void NetControlSeeds() {
  const auto frame = FrameDatagram;
  Bytes all;
  for (uint8_t type = 0; type < kControlPacketTypes; ++type) {
    Bytes one;
    frame(&one, type == 11 || type == 15 || type == 9 ? 1 : 0, ControlPacket(type, 100 + type, 3));
    char name[32];
    std::snprintf(name, sizeof name, "type_%02u.bin", type);
    Save("net_control_packet", name, one);
    frame(&all, 0, ControlPacket(type, 1000 + type, 1));
  }
  Save("net_control_packet", "every_type_from_the_host.bin", all);
  Bytes forged;
  frame(&forged, 2, ControlPacket(kPacketKick, 5, 0));
  frame(&forged, 1, ControlPacket(kPacketKick, 6, 0));
  frame(&forged, 1, ControlPacket(kPacketLeave, 7, 1));
  frame(&forged, 1, ControlPacket(kPacketDropPlayer, 8, 2));
  frame(&forged, 1, ControlPacket(kPacketContact, 9, 2));
  frame(&forged, 2, ControlPacket(kPacketLobbyState, 10, 1));
  frame(&forged, 3, ControlPacket(kPacketLeave, 11, 2));
  frame(&forged, 0, ControlPacket(kPacketDropPlayer, 12, 2));
  Save("net_control_packet", "forged_senders.bin", forged);
  Bytes sizes;
  Bytes chunk = ControlPacket(kPacketChunk, 20, 0);
  chunk.pop_back();
  frame(&sizes, 0, chunk);
  Bytes announce(13, 0);
  announce[0] = kPacketAnnounce;
  frame(&sizes, 0, announce);
  frame(&sizes, 0, Bytes(2000, kPacketAccept));
  frame(&sizes, 0, Bytes{1, 2});
  Save("net_control_packet", "bad_sizes.bin", sizes);
  Bytes repeats;
  for (int i = 0; i < 3; ++i) frame(&repeats, 1, ControlPacket(kPacketText, 77, 3));
  Save("net_control_packet", "repeats.bin", repeats);

  const Bytes image = ThreePlayerImage();
  Save("net_slot_table_image", "three_players.bin", image);
  Save("net_slot_table_image", "empty.bin", Bytes(CNetSlotTable::kBytes, 0));
  Bytes bad = image;
  wire::PutU32(bad.data() + 872, (wire::GetU32(bad.data() + 872) & ~0xFu) | 9u);
  Save("net_slot_table_image", "host_index_9.bin", bad);
  bad = image;
  wire::PutU32(bad.data() + 872, wire::GetU32(bad.data() + 872) + 0x50u);
  Save("net_slot_table_image", "count_too_high.bin", bad);
  bad = image;
  std::memset(bad.data() + 64 + 92 + 64, 'A', 16);
  Save("net_slot_table_image", "name_unterminated.bin", bad);
  bad = image;
  bad[64 + 92 + 88] |= kSlotLocal;
  Save("net_slot_table_image", "local_slot.bin", bad);
  bad = image;
  wire::PutI32(bad.data() + 64 + 2 * 92 + 80, 7);
  Save("net_slot_table_image", "index_not_position.bin", bad);
  bad = image;
  wire::PutU32(bad.data() + 864, 1);
  Save("net_slot_table_image", "id_counter_low.bin", bad);

  // Endpoint runs: sends, an acknowledgement run, duplicates, time.
  Bytes run;
  for (int i = 0; i < 5; ++i) run.push_back(static_cast<uint8_t>(4 * (i + 1)));  // sends
  for (int i = 0; i < 4; ++i) {
    const Bytes ack = ControlPacket(kPacketAck, 4u * (i + 1) * (i + 2) / 2, 0);
    run.push_back(1);
    run.push_back(static_cast<uint8_t>(ack.size()));
    run.insert(run.end(), ack.begin(), ack.end());
  }
  const Bytes leave = ControlPacket(kPacketLeave, 900, 2);
  for (int i = 0; i < 2; ++i) {
    run.push_back(1);
    run.push_back(static_cast<uint8_t>(leave.size()));
    run.insert(run.end(), leave.begin(), leave.end());
  }
  for (int i = 0; i < 30; ++i) run.push_back(static_cast<uint8_t>(2 | (255u << 2)));  // time passes
  run.push_back(3);
  Save("net_endpoint", "sends_acks_repeats.bin", run);

  // Transfer endpoint runs: chunks to the host, its acknowledgements, a
  // repeated chunk, a short chunk, a stranger's acknowledgement, time.
  Bytes transfer;
  for (int i = 0; i < 3; ++i) transfer.push_back(static_cast<uint8_t>(8 * (i + 1)));  // sends
  auto inject = [&transfer](bool stranger, const Bytes& packet) {
    transfer.push_back(stranger ? 5 : 1);
    transfer.push_back(static_cast<uint8_t>(packet.size() > 255 ? 255 : packet.size()));
    transfer.insert(transfer.end(), packet.begin(), packet.begin() + (packet.size() > 255 ? 255 : packet.size()));
  };
  inject(false, ControlPacket(kPacketAck, 8, 0));
  inject(true, ControlPacket(kPacketAck, 24, 0));
  for (int i = 0; i < 2; ++i) inject(false, ControlPacket(kPacketSenderChecksum, 500, 0));
  inject(false, ControlPacket(kPacketTransferSize, 501, 0));
  inject(false, ControlPacket(kPacketChunk, 502, 0));  // cut to 255 bytes
  for (int i = 0; i < 12; ++i) transfer.push_back(static_cast<uint8_t>(2 | (63u << 2)));  // time passes
  transfer.push_back(3);
  Save("net_transfer_endpoint", "chunks_acks_repeats.bin", transfer);

  // Quality datagrams: a probe to the host, a short one, a reply from the
  // probed peer (19 data bytes), one that claims more data than it holds.
  Bytes quality;
  auto datagram = [&quality](uint8_t op, const Bytes& bytes) {
    quality.push_back(op);
    quality.push_back(static_cast<uint8_t>(bytes.size()));
    quality.insert(quality.end(), bytes.begin(), bytes.end());
  };
  Bytes probe(platform::kProbeBytes, 0);
  probe[0] = platform::kQualityProbe;
  datagram(1 | (4u << 2), probe);
  datagram(1, Bytes(probe.begin(), probe.begin() + 20));
  Bytes reply(platform::kReplyHeaderBytes + 19, 0);
  reply[0] = platform::kQualityReply;
  reply[2] = 19;
  datagram(3 | (2u << 2), reply);
  reply[2] = 24;
  datagram(3, reply);
  for (int i = 0; i < 40; ++i) datagram(static_cast<uint8_t>(63u << 2), Bytes{});  // time passes
  Save("net_quality_datagram", "probe_and_replies.bin", quality);

  // Search datagrams: a query with the marker to the host, one without, an
  // announcementment of the three-player table from its host (another search's
  // nonce: the client's is random) and from a stranger, a short one.
  Bytes search;
  Bytes query = ControlPacket(kPacketSearch, 60, 0);
  wire::PutU32(query.data() + 9, kControlMarker);
  frame(&search, 0, query);
  frame(&search, 0, ControlPacket(kPacketSearch, 61, 0));
  Bytes announcement = ControlPacket(kPacketAnnounce, 62, 0);
  const Bytes table_image = ThreePlayerImage();
  std::copy(table_image.begin(), table_image.end(), announcement.begin() + 9);
  frame(&search, 3, announcement);
  frame(&search, 1, announcement);
  frame(&search, 3, Bytes(announcement.begin(), announcement.begin() + 13));
  Save("net_search_datagram", "queries_and_announcements.bin", search);

  // Voice datagrams from each source, a full payload, one too long.
  Bytes voice;
  for (uint8_t op = 0; op < 8; ++op) frame(&voice, op, Bytes(40, op));
  frame(&voice, 0, Bytes(1304, 7));
  frame(&voice, 0, Bytes(1400, 8));
  Save("net_voice_datagram", "each_source.bin", voice);

  // Join exchanges: the host's side (even first byte) gets a join request
  // and then a joined report.
  Bytes join = {0};
  const Bytes request = ControlPacket(kPacketJoin, 40, 0);
  join.push_back(static_cast<uint8_t>(request.size()));
  join.insert(join.end(), request.begin(), request.end());
  const Bytes joined = ControlPacket(kPacketJoined, 41, 0);
  join.push_back(static_cast<uint8_t>(joined.size()));
  join.insert(join.end(), joined.begin(), joined.end());
  Save("net_join_datagram", "host_request_then_joined.bin", join);
}

// net_session_dispatch: whole sequences reaching the host of a three-player
// session while it gathers players (source byte 0 the first joiner, 1 the
// second, 2 a stranger, 3 the host's own address, 4 and above a frame;
// a datagram is a u16 length and its bytes): both joiners join, the second
// reports its contact with the first and both report ready; then the same
// with forged and out-of-turn packets among them.
void NetSessionDispatchSeeds() {
  const auto send = FrameDatagram;
  auto frames = [](Bytes* out, int n) {
    for (int i = 0; i < n; ++i) out->push_back(4);
  };
  auto contact = [](uint32_t sequence, uint32_t reporter, uint32_t reached) {
    Bytes packet = ControlPacket(kPacketContact, sequence, reporter);
    wire::PutU32(packet.data() + 9, reached);
    return packet;
  };
  auto lobby = [](uint32_t sequence, uint32_t player, uint8_t flags) {
    Bytes packet = ControlPacket(kPacketLobbyState, sequence, 0);
    LobbyState state;
    state.player_id = player;
    for (uint8_t& selection : state.selections_a) selection = LobbyState::kNoSelection;
    for (uint8_t& selection : state.selections_b) selection = LobbyState::kNoSelection;
    for (uint32_t& id : state.table_ids) id = 0xFFFFFFFFu;
    state.flags = flags;
    state.Encode(packet.data() + 5);
    return packet;
  };
  Bytes good;
  send(&good, 0, ControlPacket(kPacketJoin, 40, 0));
  frames(&good, 2);
  send(&good, 0, ControlPacket(kPacketJoined, 41, 0));
  frames(&good, 2);
  send(&good, 1, ControlPacket(kPacketJoin, 50, 0));
  frames(&good, 2);
  send(&good, 1, ControlPacket(kPacketJoined, 51, 0));
  send(&good, 1, contact(52, 3, 2));
  frames(&good, 2);
  send(&good, 0, lobby(42, 2, LobbyState::kReady));
  send(&good, 1, lobby(53, 3, LobbyState::kReady));
  send(&good, 0, ControlPacket(kPacketKeepalive, 43, 2));
  frames(&good, 4);
  Save("net_session_dispatch", "two_joiners_mesh_and_lobby.bin", good);

  Bytes forged;
  send(&forged, 0, ControlPacket(kPacketJoin, 40, 0));
  // A second request while the first joiner is still being announced.
  send(&forged, 1, ControlPacket(kPacketJoin, 50, 0));
  frames(&forged, 1);
  send(&forged, 2, ControlPacket(kPacketJoin, 60, 0));
  send(&forged, 3, ControlPacket(kPacketJoin, 61, 0));
  frames(&forged, 2);
  send(&forged, 1, ControlPacket(kPacketJoin, 54, 0));
  frames(&forged, 2);
  // Contacts from a stranger, naming nobody, naming the host's own player.
  send(&forged, 2, contact(62, 3, 2));
  send(&forged, 1, contact(55, 3, 9));
  send(&forged, 1, contact(56, 2, 1));
  // Announcements and introductions to the host, a drop and a kick from a
  // client, a leave naming the host, a lobby state naming another player
  // and one with the host's start bit.
  send(&forged, 0, ControlPacket(kPacketNewPlayer, 44, 3));
  send(&forged, 0, ControlPacket(kPacketIntroduce, 45, 3));
  send(&forged, 0, ControlPacket(kPacketDropPlayer, 46, 1));
  send(&forged, 0, ControlPacket(kPacketKick, 47, 1));
  send(&forged, 1, ControlPacket(kPacketLeave, 57, 1));
  send(&forged, 0, lobby(48, 3, LobbyState::kReady));
  send(&forged, 0, lobby(49, 2, static_cast<uint8_t>(LobbyState::kReady | LobbyState::kStart)));
  // Repeats, a cut packet and one past the largest.
  send(&forged, 0, ControlPacket(kPacketJoined, 41, 0));
  send(&forged, 0, ControlPacket(kPacketJoined, 41, 0));
  Bytes cut = ControlPacket(kPacketLobbyState, 70, 0);
  cut.resize(40);
  send(&forged, 0, cut);
  send(&forged, 1, Bytes(1500, kPacketContact));
  frames(&forged, 6);
  // The first joiner leaves; the second asks again.
  send(&forged, 0, ControlPacket(kPacketLeave, 71, 2));
  frames(&forged, 2);
  send(&forged, 1, ControlPacket(kPacketJoin, 58, 0));
  frames(&forged, 4);
  Save("net_session_dispatch", "forged_and_out_of_turn.bin", forged);
}

void CollisionSeeds() {
  auto seed = [](const char* name, const Bytes& mopp, const Bytes& section) {
    Bytes b;
    PutU32(b, static_cast<uint32_t>(mopp.size()));
    b.insert(b.end(), mopp.begin(), mopp.end());
    b.insert(b.end(), section.begin(), section.end());
    Save("level_collision_data", name, b);
  };
  const char* text =
      "object ground\nmaterial 12\ngrid -10 -10 10 10 0 4\nobject hut\nmaterial 10\nbox 0 0 0 2 2 2\n"
      "mesh 2\nmaterial 11\nquad 0 0 0  0 1 0  0 1 1  0 0 1\n"
      "mesh 3\nmaterial 14\ntriangle 5 0 5  5 1 5  5 0 6\n";
  LevelCollisionSource source;
  std::string error;
  if (!ParseLevelCollisionSource(text, "seed", &source, &error)) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++g_failures;
    return;
  }
  const Bytes section = LevelCollisionSection(source);
  const Bytes mopp = LevelCollisionMoppFile(source);
  seed("three_meshes.bin", mopp, section);
  Bytes two = mopp;  // the two-mesh magic before a three-block section
  two[0] = 0x50;
  two.erase(two.begin() + 6);
  seed("two_mesh_magic.bin", two, section);
  Bytes skipped = mopp;  // flags 1, 0, 1 with mesh 2's code dropped
  skipped[5] = 0;
  skipped.erase(skipped.begin() + 7 + 12, skipped.begin() + 7 + 24);
  seed("flags_1_0_1.bin", skipped, section);
  Bytes badIndex = section;
  badIndex[4 + 8 + 8 + 4] = 0xFF;  // a vertex coordinate byte
  badIndex[section.size() - 8] = 0xFF;  // mesh 3's first index
  badIndex[section.size() - 7] = 0x7F;
  seed("bad_index.bin", mopp, badIndex);
  Bytes wrongCount = mopp;
  wrongCount[7 + 8] ^= 1;  // mesh 1's code made for another mesh
  seed("wrong_count.bin", wrongCount, section);
  Bytes cut = section;
  cut.resize(section.size() / 2);
  seed("cut_section.bin", mopp, cut);
  Bytes hugeCounts = section;
  hugeCounts[6] = 0xFF;
  hugeCounts[7] = 0xFF;
  seed("huge_vertex_count.bin", mopp, hugeCounts);
  seed("no_mopp.bin", {}, section);
}

// --- nav_cell_file, nav_outline_table, nav_snapshot -------------------------

// A small level in the navigation source form: a yard and a room with a
// doorway (flag 0x1, a passage walks cross) and a window (a wall cell one
// sees through), a stair portal to a landing, and a crate's outline.
constexpr const char* kNavSource = R"(
region Yard
  corner -10 -10
  corner 10 -10 flags 0x101
  corner 10 0
  corner 4 0 flags 0x40 height 12 wall
  corner 2 0 flags 0x20 height 1 wall
  corner 0 0 flags 0x40 height 12 wall
  corner -2 0 flags 0x1
  corner -4 0 flags 0x40 height 12 wall
  corner -10 0 flags 0x40 height 0.9
end
region Room flags 0x2
  corner -4 0 flags 0x1
  corner -2 0 flags 0x40 height 12 wall
  corner 0 0 flags 0x20 height 1 wall
  corner 2 0 flags 0x40 height 12 wall
  corner 4 0 flags 0x40 height 12
  corner 4 6 flags 0x40 height 12
  corner -4 6 flags 0x40 height 12
end
region Landing height 1.5
  corner 10 -10
  corner 14 -10
  corner 14 0
  corner 10 0 flags 0x101
end
outline crate
  corner -1 -1
  corner 1 -1 flags 0x4400
  corner 1 1
  corner -1 1
end
)";

// physics_records: kind bytes and records, then the arrays; physics_temp:
// offset, length and the archive; physics_snapshot: pass-4 streams for the
// target's four bodies.
void PhysicsSeeds() {
  const auto le32 = [](Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto record = [](Bytes& out, uint8_t kind, const uint8_t* bytes, size_t size) {
    out.push_back(kind);
    out.insert(out.end(), bytes, bytes + size);
  };
  uint8_t buffer[kPhysicsConstraintRecordSize];
  PhysicsShapeRecord box;
  box.nameHash = 0x11;
  box.templateKey = 7;
  box.halfExtents[0] = box.halfExtents[1] = box.halfExtents[2] = 0.5f;
  box.material = 3;
  PhysicsShapeRecord ball = box;
  ball.nameHash = 0x12;
  ball.kind = 1;
  ball.radius = 0.4f;
  ball.translation[1] = 1.0f;
  PhysicsBodyDescription body;
  body.templateKey = 7;
  body.mass = 12.123f;
  body.friction = 0.5f;
  body.shapeHashes = {0x11, 0x12};
  PhysicsConstraintDescription joint;
  joint.templateKey = 7;
  joint.kind = 0;
  joint.limited = true;
  joint.breakable = true;
  joint.threshold = 10.0f;
  joint.v[1][1] = joint.v[4][1] = 1.0f;
  Bytes records;
  WritePhysicsShapeRecord(box, buffer);
  record(records, 1, buffer, kPhysicsShapeRecordSize);
  WritePhysicsShapeRecord(ball, buffer);
  record(records, 1, buffer, kPhysicsShapeRecordSize);
  for (uint32_t node : {0x21u, 0x22u}) {
    body.nodeHash = node;
    WritePhysicsBodyDescription(body, buffer);
    record(records, 0, buffer, kPhysicsBodyRecordSize);
  }
  WritePhysicsConstraintDescription(joint, buffer);
  record(records, 2, buffer, kPhysicsConstraintRecordSize);
  le32(records, 0x11);
  le32(records, 0x12);
  Save("physics_records", "bodies_and_joint.bin", records);
  // A hull whose vertices are the arrays; a body listing more shapes than
  // the arrays hold.
  PhysicsShapeRecord hull = box;
  hull.kind = 3;
  hull.vertexCount = 8;
  for (int i = 0; i < 8; ++i)
    hull.hullVertices.insert(hull.hullVertices.end(), {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                       (i & 4) ? 0.5f : -0.5f});
  Bytes hulls;
  WritePhysicsShapeRecord(hull, buffer);
  record(hulls, 1, buffer, kPhysicsShapeRecordSize);
  body.shapeHashes.assign(200, 0x11);
  WritePhysicsBodyDescription(body, buffer);
  record(hulls, 0, buffer, kPhysicsBodyRecordSize);
  for (float f : hull.hullVertices) le32(hulls, std::bit_cast<uint32_t>(f));
  Save("physics_records", "hull_and_short_list.bin", hulls);

  Bytes archive;
  le32(archive, 4);
  le32(archive, 24);
  archive.insert(archive.end(), {0, 0, 0, 0});
  static constexpr char kMarker[] = "mopparchive";
  archive.insert(archive.end(), kMarker, kMarker + sizeof(kMarker));
  kit::AppendTreeCode(archive, 12);
  Save("physics_temp", "entry.bin", archive);
  Bytes wrong = archive;
  wrong[8 + 4] = 'M';
  Save("physics_temp", "wrong_marker.bin", wrong);
  Bytes past = archive;
  past[4] = 200;
  Save("physics_temp", "past_the_end.bin", past);

  const auto snapshot = [](uint32_t activeId, bool awake, uint32_t pendingId) {
    CBitBuffer stream(256);
    stream.WriteBits(5, 16);
    stream.WriteBits(3, 16);
    stream.WriteBits(1, 16);
    stream.WriteBits(activeId, 16);
    stream.WriteBits(2, 32);
    stream.WriteBool(false);
    stream.WriteBool(true);
    stream.WriteBool(false);
    stream.WriteBool(false);
    for (float f : {1.0f, 3.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) stream.WriteFloat(f);
    stream.WriteBool(awake);
    if (awake)
      for (float f : {0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) stream.WriteFloat(f);
    stream.WriteBool(false);
    stream.WriteBits(1, 16);
    stream.WriteBits(pendingId, 16);
    if (pendingId != 0) stream.WriteFloat(3.5f);
    return StreamBytes(stream);
  };
  Save("physics_snapshot", "awake_body.bin", snapshot(1, true, 2));
  Save("physics_snapshot", "asleep_body.bin", snapshot(2, false, 0));
  Save("physics_snapshot", "unknown_id.bin", snapshot(9, false, 0));
}

void NavSeeds() {
  Bytes cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  if (!CompileNavSource(kNavSource, "seed", &cells, &outlines, &error)) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++g_failures;
    return;
  }
  Save("nav_cell_file", "yard_and_room.cell", cells);
  Bytes truncated = cells;
  truncated.resize(truncated.size() - 5);
  Save("nav_cell_file", "truncated.cell", truncated);
  Bytes far_neighbour = cells;
  // The first cell record's neighbour: past the three regions.
  StoreLE16(far_neighbour.data() + kCellFileHeaderBytes + 3 * kCellFileRegionBytes + 1, 3);
  Save("nav_cell_file", "far_neighbour.cell", far_neighbour);
  Bytes few_cells = cells;
  StoreLE16(few_cells.data() + 6, 4);
  Save("nav_cell_file", "counts_past_total.cell", few_cells);
  Bytes no_terminator = cells;
  std::fill(no_terminator.begin() + kCellFileHeaderBytes, no_terminator.begin() + kCellFileHeaderBytes + 32, 'N');
  Save("nav_cell_file", "name_without_end.cell", no_terminator);

  // The outline table in a package image: the target's header words, then
  // the image.
  LevelPackageWriter writer;
  AddNavOutlinesToPackage(writer, outlines);
  const Bytes file = writer.Build(false);
  const LevelPackageHeader& header = writer.BuiltHeader();
  auto table_input = [&](int32_t count, const Bytes& image) {
    Bytes b;
    PutU32(b, header.SectionOffset(package_section::kNavOutlines));
    PutU32(b, static_cast<uint32_t>(count));
    PutU32(b, header.RelocationTable());
    PutU32(b, static_cast<uint32_t>(header.RelocationCount()));
    b.insert(b.end(), image.begin(), image.end());
    return b;
  };
  const Bytes image(file.begin() + kPackageSectorSize, file.begin() + kPackageSectorSize + header.ImageSize());
  Save("nav_outline_table", "crate.bin", table_input(1, image));
  Bytes many_edges = image;
  StoreLE32(many_edges.data() + header.SectionOffset(package_section::kNavOutlines) + 4, 256);
  Save("nav_outline_table", "too_many_edges.bin", table_input(1, many_edges));
  Save("nav_outline_table", "table_past_image.bin", table_input(1000, image));

  // Region claims as the world writes them.
  CNavWorld* world = CNavWorld::Get();
  if (world->LoadCellFileFromMemory(cells.data(), cells.size()) == CNavWorld::kLoaded) {
    CAITeam& alpha = *CAIManager::Get().CreateTeam(0, CrcString(0, "Alpha"), 0, 0, nullptr);
    CAITeam& bravo = *CAIManager::Get().CreateTeam(0, CrcString(0, "Bravo"), 0, 0, nullptr);
    world->SetRegionTeam(CNavWorld::FindRegionById(world, CrcString(0, "Room")), &alpha);
    world->SetRegionTeam(CNavWorld::FindRegionById(world, CrcString(0, "Landing")), &bravo);
    CBitBuffer stream(64);
    world->Serialize(stream, 4);
    Save("nav_snapshot", "two_claims.bin", StreamBytes(stream));
    Bytes huge = StreamBytes(stream);
    huge[0] = 0x7F;  // a count far past the pairs that follow
    Save("nav_snapshot", "count_past_end.bin", huge);
  }
  // The teams go with the level, and the world with them.
  CAIManager::Get().TeardownLevel();
}

// --- nav_path_records ---------------------------------------------------
// A kind byte, then what the path records' own writers put in a stream: a
// saved path (passes 2 and 4), a graph node (WriteNode) and a zone list
// (passes 2 and 4).
void NavPathRecordSeeds() {
  auto with_kind = [](uint8_t kind, const CBitBuffer& stream) {
    Bytes out{kind};
    const Bytes bits = StreamBytes(stream);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
  };
  {
    CNavPath path;
    path.points.PushBack(CNavPathPoint{Vector3{1, 0, 2}, 0});
    path.points.PushBack(CNavPathPoint{Vector3{3, 0, 4}, nav_path_flag::kPinned});
    CBitBuffer stream(256);
    CNavPath::Serialize(&path, stream, 2);
    CNavPath::Serialize(&path, stream, 4);
    Save("nav_path_records", "path_two.bin", with_kind(0, stream));
    CNavPath::Release(&path);
  }
  {
    CAIGraphPools& pools = CAIGraphPools::Get();
    pools.nodes.Create(4, 0);
    pools.edges.Create(8, 0);
    pools.points.Create(4, 0);
    const Vector4 a{0, 0, 0, 1}, b{1, 0, 0, 1};
    const uint16_t first = CNavGraph::NewPointNode(&a, nullptr, nullptr);
    const uint16_t second = CNavGraph::NewPointNode(&b, nullptr, nullptr);
    CNavGraph::CreateEdgePair(first, second);
    CBitBuffer stream(64);
    CNavGraph::WriteNode(stream, first);
    Bytes node = with_kind(1, stream);
    Save("nav_path_records", "node.bin", node);
    node[1] = 0xFF;
    node[2] = 0xFF;  // more edges than follow
    Save("nav_path_records", "node_count_past_end.bin", node);
    pools.Release();
  }
  {
    CList<CNavAvoidZone> zones;
    CNavAvoidZone sphere;
    sphere.position = Vector3{1, 0, 1};
    sphere.radius = 2.0f;
    zones.PushBack(sphere);
    CNavAvoidZone capsule = sphere;
    capsule.kind = CNavAvoidZone::kCapsule;
    capsule.direction = Vector3{3, 0, 0};
    capsule.flags = nav_zone_flag::kHandled;
    zones.PushBack(capsule);
    zones.Head()->value.linked = &zones.Tail()->value;
    CBitBuffer stream(512);
    CNavAvoidZone::SerializeList(zones, stream, 2);
    CNavAvoidZone::SerializeList(zones, stream, 4);
    Save("nav_path_records", "zones.bin", with_kind(2, stream));
  }
}

// --- face_bank: a speech bank with a two-take line and its texts -----------

void FaceBankSeeds() {
  const Bytes bank = BuildFaceBankImage(0,
                                        {{CrcString(0, "radio.outpost.contact"), {0x10, 0x31, 0x52, 0x13, 0x64, 0x25, 0x10}},
                                         {CrcString(0, "radio.outpost.relief.1"), {0x10, 0x21, 0x43}},
                                         {CrcString(0, "radio.outpost.relief.2"), {0x10, 0x38, 0x5F, 0x26}}},
                                        {{CrcString(0, "radio.outpost.relief"), 2}});
  Bytes texts;
  for (const char* text : {"Contact!", "Relief on the way.", "Hold on."}) {
    for (const char* c = text; *c != '\0'; ++c) PutU16(texts, static_cast<uint8_t>(*c));
    PutU16(texts, 0);
  }
  auto input = [](const Bytes& image, const Bytes& text) {
    Bytes in;
    PutU32(in, static_cast<uint32_t>(image.size()));
    in.insert(in.end(), image.begin(), image.end());
    in.insert(in.end(), text.begin(), text.end());
    return in;
  };
  Save("face_bank", "speech.bin", input(bank, texts));
  Save("face_bank", "no_texts.bin", input(bank, {}));
  Save("face_bank", "short_texts.bin", input(bank, Bytes(texts.begin(), texts.begin() + 7)));
  Save("face_bank", "truncated.bin", input(Bytes(bank.begin(), bank.end() - 3), texts));
  Bytes negative = bank;
  negative[16 + 12 * 3 + 8] = 0xFE;  // the first track skips -2 pairs
  Save("face_bank", "negative_pairs.bin", input(negative, texts));
}

// --- anim_set and human_state: the sample soldier set and saved soldiers -----

void AnimationSeeds() {
  SampleAnimSet set;
  std::string error;
  if (!LoadSampleAnimSet(fs::path(GAME_SOURCE_DATA_DIR) / "levels" / "outpost", "soldier", &set, &error)) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++g_failures;
    return;
  }
  Bytes image;
  if (!BuildSampleAnimSetImage(set, &image, &error)) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++g_failures;
    return;
  }
  Save("anim_set", "soldier.bin", image);
  Save("anim_set", "truncated.bin", Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() - 40)));
  Bytes flipped = image;
  for (size_t i = image.size() - 200; i < image.size() - 100; ++i) flipped[i] ^= 0x33;
  Save("anim_set", "corrupt_stream.bin", flipped);
  Bytes huge = image;
  huge[4] = 0xFF;  // bone count far beyond the image
  Save("anim_set", "bone_count.bin", huge);

  // A soldier's saved state on the fuzz target's three-bone set.
  SampleAnimSet small;
  small.name = "soldier";
  ParseSampleSkeleton("bone root - 0 0 0\nbone hips root 0 1 0\nbone arm hips 0.2 0.3 0\n", "seed", &small, &error);
  ParseSampleClips("clip sld1_std_idle0 2.0 5\nturn arm z 0.5\nclip walk 1.0 3\nmove hips z 0 1\n", "seed", &small,
                   &error);
  Bytes smallImage;
  BuildSampleAnimSetImage(small, &smallImage, &error);
  CSerializableIdsOff ids_off;
  CAnimPageCache::Get().Construct();
  AddAnimSetImage(smallImage.data(), smallImage.size(), "seed.pak");
  auto* soldier = new CSoldier;
  soldier->InitSkeleton(0, 0);
  soldier->SetHead(CrcStringConst("fuzz_head"));
  soldier->QueueAnimation(anim_kind::kTransition, 1, 1.0f, 0.0f, soldier->FindClip(CrcStringConst("walk")), 0.0f,
                          1.0f, 1.0f, ClipHandle{});
  const float path[7] = {1, 2, 3, 4, 5, 6, 7};
  soldier->AppendPathRecord(path);
  soldier->UpdateAnimation(0.3f);
  CBitBuffer buffer(16384);
  soldier->Serialize(buffer, 4);
  const Bytes state(buffer.Data(), buffer.Data() + (buffer.GetPosition() + 7) / 8);
  Save("human_state", "soldier.bin", state);
  Save("human_state", "cut_short.bin", Bytes(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(state.size() / 2)));
  soldier->Release();
  ReleaseAnimSets();
  CAnimPageCache::Get().Shutdown();
}

// soldier_state: a soldier's own record (its weapon's index, then its
// values) on the fuzz target's small set: armed and wounded, unarmed, a
// weapon index outside the records and one cut short.
void SoldierStateSeeds() {
  SampleAnimSet small;
  small.name = "soldier";
  std::string error;
  ParseSampleSkeleton("bone root - 0 0 0\nbone sld1_ct_cog root 0 1 0\nbone arm sld1_ct_cog 0.2 0.3 0\n", "seed",
                      &small, &error);
  ParseSampleClips("clip sld1_std_idle0 2.0 5\nturn arm z 0.5\nclip sld1_HeadRolling 1.0 3\nmove sld1_ct_cog z 0 1\n",
                   "seed", &small, &error);
  Bytes smallImage;
  BuildSampleAnimSetImage(small, &smallImage, &error);
  CSerializableIdsOff ids_off;
  CAnimPageCache::Get().Construct();
  AddAnimSetImage(smallImage.data(), smallImage.size(), "seed.pak");
  auto record = [](CSoldier* soldier) {
    CBitBuffer buffer(16384);
    soldier->Serialize(buffer, 2);
    soldier->Serialize(buffer, 4);
    return Bytes(buffer.Data(), buffer.Data() + (buffer.GetPosition() + 7) / 8);
  };
  auto* soldier = new CSoldier;
  soldier->InitSkeleton(0, 0);
  const Bytes unarmed = record(soldier);
  Save("soldier_state", "unarmed.bin", unarmed);
  soldier->GiveWeapon(CrcStringConst("M4"));
  soldier->SetHealthState(2);
  soldier->UpdateWoundStage(0.5f);
  const Bytes armed = record(soldier);
  Save("soldier_state", "armed_wounded.bin", armed);
  Save("soldier_state", "cut_short.bin", Bytes(armed.begin(), armed.begin() + static_cast<std::ptrdiff_t>(armed.size() / 2)));
  CBitBuffer index(8);
  index.WriteBits(99, 32);  // a weapon index beyond the records
  Bytes bad(index.Data(), index.Data() + 4);
  bad.insert(bad.end(), armed.begin() + 4, armed.end());
  Save("soldier_state", "weapon_index_99.bin", bad);
  // A launcher's index: the read makes the weapon, whose round is its own.
  CBitBuffer launcher(8);
  launcher.WriteBits(static_cast<uint32_t>(FindWeaponIdByName(CrcStringConst("BRADLEY_CANNON"))), 32);
  Bytes loaded(launcher.Data(), launcher.Data() + 4);
  loaded.insert(loaded.end(), armed.begin() + 4, armed.end());
  Save("soldier_state", "launcher_made_by_the_read.bin", loaded);
  soldier->Release();
  TakeSoldierLoadFault();
  ReleaseAnimSets();
  CAnimPageCache::Get().Shutdown();
}

// Particle effects: the template section (whole, with a period of 0, with a
// count past the image, cut short), placed-effect records (the camp fire, a
// world-colliding burst, one cut short) and the snapshot share of a smoke
// cloud and of a chained pair (whole and cut short).
void ParticleSeeds() {
  const CompiledParticleTemplates compiled = CompileParticleFuzzImage();
  auto templates = [&](const CompiledParticleTemplates& image, int32_t count) {
    Bytes out;
    PutU32(out, image.section);
    PutU32(out, static_cast<uint32_t>(count));
    PutU32(out, image.relocationTable);
    PutU32(out, static_cast<uint32_t>(image.relocationCount));
    out.insert(out.end(), image.image.begin(), image.image.end());
    return out;
  };
  Save("particle_templates", "fuzz_set.bin", templates(compiled, compiled.count));
  Save("particle_templates", "count_past_image.bin", templates(compiled, 0x10000));
  CompiledParticleTemplates zero = compiled;
  std::fill_n(zero.image.begin() + zero.section + kParticleTemplateSize + 0x0C, 4, 0);
  Save("particle_templates", "period_zero.bin", templates(zero, zero.count));
  const Bytes whole = templates(compiled, compiled.count);
  Save("particle_templates", "cut_short.bin", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));

  PlacedEffectRecord fire;
  fire.matrix = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 8, 1}};
  fire.nameHash = CrcString(0, "campfire_node");
  fire.templateId = CrcString(0, "campfire");
  fire.collisionMode = 1;
  fire.forceScale = 1.0f;
  fire.forceMask = 0xFFFFFFFFu;
  Save("placed_effect_record", "campfire.bin", WritePlacedEffectRecord(fire));
  PlacedEffectRecord pair = fire;
  pair.templateId = CrcString(0, "pair");
  pair.collisionMode = 2;
  pair.separation = 2.0f;
  Save("placed_effect_record", "pair_world.bin", WritePlacedEffectRecord(pair));
  const Bytes record = WritePlacedEffectRecord(fire);
  Save("placed_effect_record", "cut_short.bin", Bytes(record.begin(), record.begin() + 40));

  CParticleEffectManager& manager = CParticleEffectManager::Get();
  RegisterParticleFuzzTemplates();
  manager.SpawnReplicatedEffect(CrcString(0, "smoke_grenade"), Vector3{0, 0, -12});
  manager.SpawnReplicatedEffect(CrcString(0, "pair"), Vector3{3, 1, -12});
  // The level wind and a blast wind follow the clouds in the share.
  CAmbientWind::CreateLevelWind(manager, 1.0f, 0.1f, 0.5f, 4.0f, 15.0f, CAmbientWind::kGustInterval);
  CAmbientWind::AddBlastSource(manager, Vector3{0, 1, -10}, 9.0f, 5.0f);
  for (int i = 0; i < 40; ++i) manager.Update(0.033333335f);
  CBitBuffer buffer(1 << 16);
  if (!manager.Serialize(buffer, 4)) ++g_failures;
  const Bytes share(buffer.Data(), buffer.Data() + (buffer.GetPosition() + 7) / 8);
  Save("particle_snapshot", "two_clouds.bin", share);
  Save("particle_snapshot", "cut_short.bin", Bytes(share.begin(), share.begin() + static_cast<std::ptrdiff_t>(share.size() / 2)));
  Save("particle_snapshot", "empty.bin", Bytes{0x00});
  // The wind settings: the outpost's six values, a calm level and a maximum
  // that is not a number, each followed by one blast (centre, radius,
  // lifetime).
  const auto wind_seed = [](std::initializer_list<float> values) {
    Bytes bytes;
    for (float v : values) {
      uint32_t word = 0;
      std::memcpy(&word, &v, 4);
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return bytes;
  };
  Save("wind_settings", "outpost.bin", wind_seed({1.570796f, 0.05f, 0.5f, 4.0f, 12.0f, 15.0f, 10, 0, 8, 9, 0.5f}));
  Save("wind_settings", "calm.bin", wind_seed({0, 0, 0, 0, 0, 15.0f, 0, 0, 0, 0, 0}));
  Save("wind_settings", "nan_max.bin", wind_seed({0, 0.1f, 0, std::nanf(""), 15.0f, 15.0f, 1, 2, 3, 4, 5}));
  manager.Reset();
  manager.ClearLists();
}

// The audio engine's banks: a sound bank with PCM and ADPCM waves, its wave
// bank alone, one ADPCM block, a bank whose sound has a volume curve.
void EngineBankSeeds() {
  SoundBankCueSource beep;
  beep.name = "beep";
  beep.entry.length_ms = 20;
  SoundBankCueSource hum = beep;
  hum.name = "hum";
  Bytes image = BuildSoundBankImage("seed", {beep, hum}, false);
  SoundDescription a = DefaultSoundDescription("beep", 20);
  SoundDescription b = DefaultSoundDescription("hum", 20);
  b.adpcm = true;
  b.rate = 8000;
  AddSoundDefinitions(&image, {a, b});
  Save("engine_bank", "bank.bin", image);
  WaveSource wave;
  wave.entry.format = engine_bank::kImaAdpcm;
  wave.entry.block_size = 36;
  wave.entry.rate = 8000;
  wave.samples = SynthesiseSound(b);
  wave.samples.resize(200);
  Save("engine_bank", "waves.bin", BuildWaveBank({wave}));
  Save("engine_bank", "block.bin", EncodeIma(std::vector<int16_t>(65, 1000), 36));
  SoundCurve distance;
  std::string why;
  if (ParseSoundCurve("hum", {"distance", "0", "0", "0.5", "-1500", "1", "-10000"}, &distance, &why)) {
    b.curves = {distance};
    Bytes curved = BuildSoundBankImage("curves", {hum}, false);
    AddSoundDefinitions(&curved, {b});
    Save("engine_bank", "curves.bin", curved);
  }
}

// Streamed wave banks: a short Vorbis wave at two rates, and one wave of
// each stored format.
void VorbisWaveSeeds() {
  std::string why;
  for (const char* rate : {"8000", "22050"}) {
    SoundDescription tone;
    if (!ParseSoundDescription("tone", {"tone", "440", "ms", "120", "rate", rate, "vorbis"}, &tone, &why)) return;
    Bytes bank;
    if (!BuildDescribedWaveBank({tone}, &bank, &why)) return;
    Save("vorbis_wave", (std::string("tone_") + rate + ".bin").c_str(), bank);
  }
  SoundDescription pcm, adpcm, vorbis;
  if (ParseSoundDescription("pcm", {"noise", "ms", "40"}, &pcm, &why) &&
      ParseSoundDescription("adpcm", {"sweep", "200", "900", "ms", "40", "adpcm"}, &adpcm, &why) &&
      ParseSoundDescription("vorbis", {"chord", "220", "330", "ms", "60", "vorbis"}, &vorbis, &why)) {
    Bytes bank;
    if (BuildDescribedWaveBank({pcm, adpcm, vorbis}, &bank, &why)) Save("vorbis_wave", "formats.bin", bank);
  }
}

// --- prop_records: the saved passes of a prop, an animated prop and a gate --

// [selector][stream], the selector the fuzz target's: 3 a prop's pass 5,
// 4 an animated prop's animation state, 5 a gate's passes 3 and 5. Each
// stream is the game's own pass 4 (and pass 2 for the gate) of an object
// without a level.
void PropSeeds() {
  CSerializableIdsOff ids_off;
  auto with = [](uint8_t selector, const CBitBuffer& stream) {
    Bytes out{selector};
    const Bytes body = StreamBytes(stream);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  // A prop with a door mid-swing and a tinted one with none. The fuzz
  // target's prop has no door: the record is read past all the same.
  auto* prop = new CProp;
  auto* door = new VornObject(CrcStringConst("shed_door"));
  door->AttachTo(prop);
  door->Release();
  prop->OpenPart(2.0f, 1.5f, CrcStringConst("shed_door"), Vector3{0.0f, 1.0f, 0.0f});
  prop->UpdatePartSwings(0.25f);
  CBitBuffer swinging(4096);
  prop->Serialize(swinging, 4);
  const Bytes swing = with(3, swinging);
  Save("prop_records", "prop_pass_swing.bin", swing);
  Save("prop_records", "prop_pass_swing_cut.bin", Bytes(swing.begin(), swing.begin() + static_cast<std::ptrdiff_t>(swing.size() / 2)));
  // Two records of the same door: the second replaces the first.
  prop->ClosePart(CrcStringConst("shed_door"), 0.0f);
  CBitBuffer closing(4096);
  prop->Serialize(closing, 4);
  Save("prop_records", "prop_pass_closing.bin", with(3, closing));
  prop->Release();
  CWorldRegistry::Get().Clear();
  // An animated prop's animation state: playing "loop" at half speed.
  CBitBuffer anim(256);
  anim.WriteBool(true);
  anim.WriteBool(true);
  anim.WriteBool(true);
  anim.WriteFloat(0.5f);
  anim.WriteFloat(0.5f);
  anim.WriteBits(CrcStringConst("loop"), 32);
  Save("prop_records", "anim_state_loop.bin", with(4, anim));
  // A gate's passes 2 and 4 as a game without a level writes them.
  auto* gate = new CAnimGate;
  CBitBuffer passes(4096);
  gate->Serialize(passes, 2);
  gate->Serialize(passes, 4);
  Save("prop_records", "gate_passes.bin", with(5, passes));
  gate->Release();
  CWorldRegistry::Get().Clear();
}

// --- formation_records: a formation's values and a signal queue, whose
// first bytes also give the placement's point, facing and options ----------
void FormationSeeds() {
  auto record = [](int32_t kind, const Vector3& anchor, int signals, uint32_t state) {
    CAIFormation formation;
    formation.Setup(false, false, 0, kind, Vector3{1.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f});
    formation.anchor = anchor;
    CAIHandSignalQueue queue(nullptr);
    for (int i = 0; i < signals; ++i) queue.entries.PushBack(CAIHandSignalEntry{4 + i % 4, 0});
    queue.state = static_cast<int32_t>(state);
    CBitBuffer stream(4096);
    formation.Serialize(stream, 4);
    queue.Serialize(stream, 2);
    queue.Serialize(stream, 4);
    queue.Reset();
    return StreamBytes(stream);
  };
  Save("formation_records", "wedge_two_signals.bin", record(4, Vector3{5.0f, 0.0f, 5.0f}, 2, 1));
  Save("formation_records", "file_playing.bin", record(2, Vector3{9.5f, 0.0f, 5.0f}, 1, 3));
  Save("formation_records", "room_no_signals.bin", record(9, Vector3{15.0f, 0.0f, 5.0f}, 0, 0));
  Bytes bad_kind = record(4, Vector3{5.0f, 0.0f, 5.0f}, 1, 0);
  bad_kind[0] = 10;  // kind 10
  Save("formation_records", "bad_kind.bin", bad_kind);
  // Placement bytes: point, facing, standoff, options, kind.
  auto placement = [](const Vector3& point, const Vector3& facing, float standoff, uint8_t options, int8_t kind) {
    Bytes out(30, 0);
    const float values[7] = {point.x, point.y, point.z, facing.x, facing.y, facing.z, standoff};
    std::memcpy(out.data(), values, sizeof values);
    out[28] = options;
    out[29] = static_cast<uint8_t>(kind);
    return out;
  };
  Save("formation_records", "at_the_doorway.bin",
       placement(Vector3{9.0f, 0.0f, 5.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0.5f, 0x3F, 3));
  Save("formation_records", "at_the_wall.bin",
       placement(Vector3{9.6f, 0.0f, 2.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0.5f, 0x1D, 2));
  Save("formation_records", "in_the_open.bin",
       placement(Vector3{4.0f, 0.0f, 5.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0.0f, 0x0C, 7));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Save("formation_records", "not_finite.bin",
       placement(Vector3{nan, 0.0f, inf}, Vector3{inf, nan, 0.0f}, nan, 0x3F, 9));
  Save("formation_records", "far_away.bin",
       placement(Vector3{1e30f, 0.0f, -1e30f}, Vector3{0.0f, 0.0f, 0.0f}, -1.0f, 0x1F, -3));
  Save("formation_records", "truncated.bin", Bytes{0x04, 0x00});
}

// --- weapon_override: a weapon chunk's 108-byte payload --------------------

// A record as a level's weapon chunk carries it.
Bytes WeaponChunk(const CWeaponRecord& r) {
  Bytes b;
  auto f32 = [&b](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
  };
  PutU32(b, r.nameHash);
  PutU32(b, 0);
  PutU32(b, static_cast<uint32_t>(r.magazineSize));
  PutU32(b, r.modelHash);
  PutU32(b, r.hudNameHash);
  b.push_back(r.hasLaser);
  b.push_back(r.noAmmoUse);
  PutU16(b, 0);
  PutU32(b, static_cast<uint32_t>(r.aimLimitYaw));
  PutU32(b, static_cast<uint32_t>(r.aimLimitPitch));
  PutU32(b, r.randomTracers & 0xFFu);
  for (uint32_t v : {r.singleShotSound, r.loopSound, r.endSound, r.muzzleFlashEffect}) PutU32(b, v);
  for (int32_t v : {r.burstMin, r.burstMax, r.burstMinMode1, r.burstMaxMode1})
    PutU32(b, static_cast<uint32_t>(v));
  for (float v : {r.pauseMin, r.pauseMax, r.shotInterval, r.damageRating, r.cycleTime}) f32(v);
  PutU32(b, r.scopeOverlayHash);
  f32(r.hudScopeValue);
  PutU32(b, r.projectileModelHash);
  f32(r.launchSpeed);
  PutU32(b, r.launchSound);
  return b;
}

void WeaponSeeds() {
  for (const char* name : {"M4", "SAW", "RPG7", "SMOKE_LAUNCHER", "BRADLEY_CANNON"}) {
    const CWeaponRecord* record = GetBuiltInWeaponRecord(FindWeaponIdByName(CrcString(0, name)));
    if (record == nullptr) {
      std::fprintf(stderr, "make_fuzz_seeds: no weapon %s\n", name);
      ++g_failures;
      continue;
    }
    Save("weapon_override", (std::string(name) + ".bin").c_str(), WeaponChunk(*record));
  }
  // Bounds and values a level must not be able to give a weapon.
  CWeaponRecord rifle = *GetBuiltInWeaponRecord(1);
  rifle.burstMin = INT32_MIN;
  rifle.burstMax = INT32_MAX;
  Save("weapon_override", "burst_whole_range.bin", WeaponChunk(rifle));
  rifle.burstMin = 1;
  Save("weapon_override", "burst_to_int_max.bin", WeaponChunk(rifle));
  CWeaponRecord rocket = *GetBuiltInWeaponRecord(FindWeaponIdByName(CrcString(0, "RPG7")));
  rocket.launchSpeed = std::numeric_limits<float>::quiet_NaN();
  Save("weapon_override", "launch_speed_nan.bin", WeaponChunk(rocket));
}

namespace {

// --- score_keeper_share and stat_counters_packed ---------------------------

// The keeper's value and reference passes with two targets (a player and a
// faction) and a kill and a reinforcement between them.
Bytes ScoreShareSeed() {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.Reset();
  const uint32_t allies = CrcStringConst("Allies");
  keeper.AddFactionRow(allies);
  keeper.AddStat(kStatKilledEnemy, 2, allies);
  keeper.winning_faction = allies;
  keeper.SetRibbon(3, CrcStringConst("ribbon.desc"));
  ScorePlayerKey key;
  key.player_id = 0;
  CScoreTarget* player = keeper.AdoptTarget(std::make_unique<CPlayerScoreTarget>(keeper.TakeTargetId(), allies, key));
  CScoreTarget* faction =
      keeper.AdoptTarget(std::make_unique<CScoreTarget>(static_cast<int32_t>(allies + 10000u), kTargetFaction, allies));
  auto kill = std::make_unique<CKillScoreAction>(kScoreKill, 12.5f);
  kill->acting = player;
  kill->affected = faction;
  kill->weapon = kWeaponGrenade;
  keeper.AdoptAction(std::move(kill));
  auto reinforcement = std::make_unique<CLocatedScoreAction>(kScoreReinforcement, 20.0f);
  reinforcement->acting = player;
  keeper.AdoptAction(std::move(reinforcement));
  keeper.mission_time = 30.0f;
  CBitBuffer stream(64 * 1024);
  keeper.Serialize(stream, 0);
  keeper.Serialize(stream, 2);
  keeper.Reset();
  return StreamBytes(stream);
}

Bytes PackedWords(std::initializer_list<uint64_t> list) {
  Bytes bytes;
  for (uint64_t word : list)
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
  return bytes;
}

void ScoreSeeds() {
  const Bytes share = ScoreShareSeed();
  Save("score_keeper_share", "two_targets_two_actions.bin", share);
  Save("score_keeper_share", "cut_in_the_targets.bin", Bytes(share.begin(), share.begin() + 60));
  Save("score_keeper_share", "cut_in_the_statistics.bin", Bytes(share.begin(), share.begin() + 400));
  // A byte of the first target's kind (after the flags, winner, ribbons and
  // count) changed to a kind no build reads; the count made huge.
  Bytes unknown = share;
  unknown[45] ^= 0x10;
  Save("score_keeper_share", "unknown_target_kind.bin", unknown);
  Bytes many = share;
  many[41] = 0xFF;
  Save("score_keeper_share", "huge_target_count.bin", many);
  Save("score_keeper_share", "empty.bin", Bytes());

  Save("stat_counters_packed", "eight_words.bin",
       PackedWords({0x0001000200030004ull, 0, 0x03E7000000000001ull, 0, 0, 0, 0, 0x0000000000000009ull}));
  Save("stat_counters_packed", "all_fields_ffff.bin", PackedWords({~0ull, ~0ull}));
  Save("stat_counters_packed", "nine_words.bin", PackedWords({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  Save("stat_counters_packed", "one_word.bin", PackedWords({0x0000000003E80001ull}));
  Save("stat_counters_packed", "empty.bin", Bytes());
}

}  // namespace

// A whole camera share as a game mid-flight writes it: the soldier and
// follow cameras placed, the bone camera riding a frame with its zoom goal
// and flip, a flight between views under way in slot 2 and the replay view
// in slot 5 (the share writes slots 1 and 2 as 0).
void CameraSeeds() {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.ResetControllers();
  cameras.Init();
  for (CCamera* camera : cameras.table) camera->Reset();
  Matrix44 riding = *Mat4Identity();
  Matrix44 view = *Mat4Identity();
  view.m[12] = -12.5f;
  view.m[13] = 2.25f;
  view.m[14] = 4.0f;
  cameras.soldier.SetMatrix(view);
  cameras.follow.SetMatrix(view);
  cameras.bone.Attach(&riding, 1000.0f, 1000.0f, true, view);
  cameras.bone.SetFlag(CCamera::kActive, true);
  cameras.bone.SetZoomBlend(2.0f, 1.0f, 0.5f);
  CFixedCamera from;
  from.SetMatrix(*Mat4Identity());
  cameras.fly_to.Start(&cameras.soldier, from, 0, 2, CFlyToCamera::kModeFly);
  cameras.fly_to.Update(0.05f);
  cameras.SetSlot(CCameraSystem::kReplay, 5);
  CBitBuffer stream(4096);
  if (!cameras.Serialize(stream, 4)) {
    std::fprintf(stderr, "make_fuzz_seeds: the camera share was not written\n");
    ++g_failures;
  }
  cameras.bone.source = nullptr;
  Save("camera_snapshot", "whole_share_mid_flight.bin", StreamBytes(stream));
  cameras.ResetControllers();
  cameras.Init();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUT\n");
    return 2;
  }
  g_out = argv[1];
  PackageSeeds();
  TexturePackSeeds();
  TextSeeds();
  LanguageSeeds();
  PrioritySeeds();
  SavedGameSeeds();
  ReferenceSeeds();
  CollisionSeeds();
  PhysicsSeeds();
  NavSeeds();
  NavPathRecordSeeds();
  AIActionTableSeeds();
  BodyMovingActionSeeds();
  AISnapshotShareSeeds();
  WorldSnapshotSeeds();
  FactionSeeds();
  ScriptShareSeeds();
  NetSeeds();
  NetControlSeeds();
  NetSessionReaderSeeds();
  NetSessionDispatchSeeds();
  TextureCodecSeeds();
  AnimationSeeds();
  FaceBankSeeds();
  SoldierStateSeeds();
  PropSeeds();
  ParticleSeeds();
  EngineBankSeeds();
  VorbisWaveSeeds();
  FormationSeeds();
  WeaponSeeds();
  ScoreSeeds();
  CameraSeeds();
  if (g_failures) std::fprintf(stderr, "make_fuzz_seeds: %d seeds failed\n", g_failures);
  return g_failures ? 1 : 0;
}
