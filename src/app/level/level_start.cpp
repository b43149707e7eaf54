#include "app/level/level_start.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ai/ai_services.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/game_setup.h"
#include "foundation/level/level_object_file.h"
#include "app/level/level_package.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
#include "audio/audio_services.h"
#include "core/debug/call_trace.h"
#include "app/cheat_codes.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/effects_services.h"
#include "effects/settings_slot_table.h"
#include "effects/sky/shell_volume_instance.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "script/level_triggers.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "world/prop_record.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

uint8_t LevelLoaded = 0;

namespace {

struct LevelState {
  CBuilding* world = nullptr;
  uint32_t template_key = 0;
  const CFont* console_font = nullptr;
  uint8_t unlimited_ammo = 0;
  uint8_t unlimited_grenades = 0;
  uint8_t flag = 0;
  float time_scales[kTimeScaleSlots] = {};
  int32_t time_scale_depth = 0;
};

LevelState& State() {
  static LevelState state;
  return state;
}

// Flags of world nodes the level start collects.
constexpr uint32_t kWorldChildDrawn = 0x200;
constexpr uint32_t kSpawnNodeFlag = 0x4000;
constexpr uint32_t kPortalNodeFlag = 0x2000;
constexpr uint32_t kSkippedChildType = 0x31BB6FAFu;
// The main camera's near distance at level start (the float whose bits are
// 0x3CDFF258); its far distance, field of view and zoom follow.
constexpr uint32_t kCameraFirstParamBits = 0x3CDFF258u;
constexpr float kCameraFarDistance = 500.0f;
constexpr float kCameraFieldOfView = 1.0f;
constexpr float kCameraZoom = 1.0f;
constexpr float kLevelLightLifetime = -1.0f;
constexpr size_t kPlacedObjectBytes = 44;

float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Colour word (bytes blue, green, red, alpha) as floats red, green, blue,
// alpha, each byte divided by 255.
void ColourToFloats(uint32_t colour, float out[4]) {
  out[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
}

void SetUpMainCamera() {
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return;
  // The four projection values in the level start's order (near, far, field
  // of view, zoom); setting them sets the viewport to the camera's centre
  // -+ its half size, which rebuilds the projection.
  camera->SetProjection(kCameraFieldOfView, FloatFromBits(kCameraFirstParamBits), kCameraFarDistance,
                        kCameraZoom);
  camera->UpdateView();
}

const uint8_t* MountedFile(const char* name, uint32_t* size) {
  const PackageEntry* entry = FindMountedEntry(CrcString(0, name));
  *size = entry != nullptr ? entry->size : 0;
  return entry != nullptr ? entry->data : nullptr;
}

// A building chunk is not built in the networked game types on the two
// levels that place their buildings themselves.
bool SkipBuildingChunk() {
  if (!CNetSession::IsNetworkedType(CNetSession::Get().mode)) return false;
  const CGameSetup* setup = CGameSetup::Get();
  const uint32_t level = setup != nullptr ? setup->LevelId() : 0;
  return level == CrcStringConst("levels.mo_end") || level == CrcStringConst("campaigns.mo_mp");
}

void StartWorld(const uint8_t* p, uint32_t length) {
  LevelState& s = State();
  // A second world chunk replaces the first; the first is released.
  if (s.world != nullptr) {
    CLevelRender::Get().SetWorld(nullptr);
    s.world->Release();
    s.world->Release();
    s.world = nullptr;
  }
  s.world = new CBuilding;
  CBuilding::LoadWorld(s.world, p, length);
  s.template_key = PayloadU32(p, 4);
  CFactionManager::Get().default_name = PayloadU32(p, 8);
  CSky& sky = CSky::Get();
  sky.LoadSkyFile("level.sky");
  sky.Rebuild();
  float wind[6];
  sky.LevelWindValues(wind);
  CParticleEffectManager::Get().CreateAmbientWind(wind);
}

// A light record: position, colour, radius, kind (0 steady and lighting the
// placed objects only; else a level light of that kind), alternate colour
// and the name of the animated prop that carries it.
void AddLight(const uint8_t* p) {
  float position[3];
  for (uint32_t i = 0; i < 3; ++i) position[i] = PayloadF32(p, 4 * i);
  float colour[4];
  ColourToFloats(PayloadU32(p, level_chunk_field::kLightColour), colour);
  const float radius = PayloadF32(p, 0x10);
  const uint32_t kind = PayloadU32(p, 0x14);
  if (kind == 0) {
    CLevelRender::Get().AddStaticLight(radius, position, colour);
    return;
  }
  float alternate[4];
  ColourToFloats(PayloadU32(p, 0x18), alternate);
  CLevelRender::Get().AddLevelLight(PayloadU32(p, 0x1C), kind, position, radius, kLevelLightLifetime, colour,
                                    alternate);
}

void AddOccluderBox(const uint8_t* p) {
  LevelOccluder occluder;
  for (uint32_t i = 0; i < 16; ++i) occluder.matrix[i] = PayloadF32(p, 4 * i);
  occluder.matrix[13] = occluder.matrix[13] * 0.5f;
  float x = PayloadF32(p, 0x44);
  if (PayloadU32(p, level_chunk_field::kOccluderType) == level_chunk_field::kOccluderTypeFixed) x = 1.0f;
  const float y = occluder.matrix[13];
  const float z = PayloadF32(p, 0x48);
  occluder.half_extents[0] = x;
  occluder.half_extents[1] = y;
  occluder.half_extents[2] = z;
  const float sum = x * x + y * y + z * z;
  occluder.radius = std::sqrt(sum);
  CLevelRender::Get().AddOccluder(occluder);
}


const char* LevelFileName();

void DefineGroup(const uint8_t* p, uint32_t length) {
  std::string why;
  if (!CGroupManager::Get().ReadGroupChunk(p, length, &why))
    LOG_WARN("world", "%s: %s", LevelFileName(), why.c_str());
}

void PlaceSoldier(const uint8_t* p, uint32_t length) {
  // The record is handed on as a copy, so the file itself stays as loaded.
  std::vector<uint8_t> record(p, p + length);
  const uint32_t at = level_chunk_field::kSoldierOverride;
  if (PayloadU32(record.data(), at) != 0) {
    std::memcpy(record.data() + level_chunk_field::kSoldierTarget, record.data() + at, 8);
    std::memset(record.data() + at, 0, 8);
  }
  CSpawnManager::Get().PlaceSoldier(record.data(), length);
}

// The name the messages about the level object file give it.
char g_level_file_name[48] = "level object file";
const char* LevelFileName() { return g_level_file_name; }

// A prop record shorter than its tag's minimum is skipped, naming the level
// and the record.
// Every value of a record's placement: finite and within the world's reach.
constexpr float kMaxPlacementValue = 1.0e6f;

bool PlacementInRange(const uint8_t* p, std::initializer_list<uint32_t> offsets, uint32_t matrix_floats) {
  for (uint32_t i = 0; i < matrix_floats; ++i) {
    const float v = PayloadF32(p, 4 * i);
    if (!(v >= -kMaxPlacementValue && v <= kMaxPlacementValue)) return false;
  }
  for (uint32_t offset : offsets) {
    const float v = PayloadF32(p, offset);
    if (!(v >= -kMaxPlacementValue && v <= kMaxPlacementValue)) return false;
  }
  return true;
}

void RefuseRecord(const LevelObjectChunk& chunk, const char* why) {
  LOG_WARN("world", "%s: '%s' record at offset %u refused: %s", LevelFileName(),
           LevelChunkTagText(chunk.tag).c_str(), chunk.offset, why);
}

bool PropRecordFits(const LevelObjectChunk& chunk) {
  const uint32_t minimum = PropRecordMinimum(chunk.tag);
  if (chunk.length < minimum) {
    LOG_WARN("world", "%s: '%s' record at offset %u refused: %u bytes, it needs %u", LevelFileName(),
             LevelChunkTagText(chunk.tag).c_str(), chunk.offset, chunk.length, minimum);
    return false;
  }
  // The record's placement, a matrix at its start.
  if (!PlacementInRange(chunk.payload, {}, 16)) {
    RefuseRecord(chunk, "its placement is not finite numbers in range");
    return false;
  }
  return true;
}

void Dispatch(const LevelObjectChunk& chunk) {
  using namespace level_chunk;
  const uint8_t* p = chunk.payload;
  const uint32_t n = chunk.length;
  switch (chunk.tag) {
    case kAnimatedProp: {
      if (!PropRecordFits(chunk)) break;
      // An unknown type creates nothing.
      CAnimProp* prop = CreatePropFromRecord(p, n);
      if (prop == nullptr) {
        LOG_WARN("world", "%s: animated prop record at offset %u refused: type %08X is unknown", LevelFileName(),
                 chunk.offset, PayloadU32(p, 64));
        break;
      }
      prop->Release();
      break;
    }
    case kScriptRecord: CScriptManager::Get().LoadScriptRecord(p, n); break;
    case kBoxTrigger:
      if (PayloadU32(p, level_chunk_field::kBoxTriggerGpsWord) == level_chunk_field::kBoxTriggerGpsValue)
        CGPSMap::Get().AddBoxTrigger(p, n);
      CScriptManager::Get().LoadLevelBox(p, n);
      break;
    case kCivilian: CSpawnManager::Get().PlaceCivilian(p, n); break;
    case kEmitter: CEffectsManager::Get().CreateEnvironmentEmitter(p, n, LevelFileName(), chunk.offset); break;
    case kFaction: CFactionManager::Get().CreateFactionFromRecord(p, n); break;
    case kBuilding:
      if (!PropRecordFits(chunk)) break;
      if (!SkipBuildingChunk()) CBuilding::BuildFromRecord(p, n);
      break;
    case kGroup: DefineGroup(p, n); break;
    case kMusic: CInteractiveMusic::Get().SetMusic(p, n); break;
    case kLight:
      // Its position and radius: finite numbers within the world's reach,
      // the radius not below 0.
      if (!PlacementInRange(p, {0, 4, 8, 0x10}, 0) || !(PayloadF32(p, 0x10) >= 0.0f)) {
        RefuseRecord(chunk, "its position or radius is not a finite number in range");
        break;
      }
      AddLight(p);
      break;
    case kPath: {
      CreatePathWaypoints(p, n);
      const uint32_t path = PayloadU32(p, 0);
      if (CScriptManager::Get().FindPath(path)) CSpawnManager::Get().AddPath(path);
      break;
    }
    case kOccluderSetting: CLevelRender::Get().occluder_setting = PayloadU32(p, 0); break;
    case kProp: {
      if (!PropRecordFits(chunk)) break;
      if (CProp* prop = BuildPropFromRecord(p, n)) prop->Release();
      break;
    }
    case kParticles: CParticleEffectManager::Get().CreateLevelEffect(p, n); break;
    case kSoldier: PlaceSoldier(p, n); break;
    case kSlot: CFactionManager::Get().CreateSlotFromRecord(p, n); break;
    case kSound2D: CreateSoundEmitter2DFromRecord(p, n); break;
    case kSound3D: CreateSoundEmitter3DFromRecord(p, n); break;
    case kOccluderBox:
      if (!PlacementInRange(p, {0x44, 0x48}, 16)) {
        RefuseRecord(chunk, "its box is not finite numbers in range");
        break;
      }
      AddOccluderBox(p);
      break;
    case kSpawnPoint: CScriptManager::Get().AddSpawnPoint(p, n, PayloadU32(p, 0x40), PayloadU32(p, 0x44)); break;
    case kControlZones: CGroupManager::Get().AddControlZones(p, n); break;
    case kWeaponProp: {
      if (!PropRecordFits(chunk)) break;
      CProp* prop = BuildStationaryWeaponFromRecord(p, n);
      if (prop == nullptr) break;
      CPlacedWeaponHolder& holder = GetPlacedWeaponHolder();
      if (prop->GetMountedWeapon() != nullptr && holder.Accepts(prop)) holder.Hold(prop);
      prop->Release();
      break;
    }
    case kEventTrigger: CScriptManager::Get().LoadLevelTrigger(p, n); break;
    case kTriggerNames: CScriptManager::Get().LoadTriggerNames(p, n); break;
    case kVehicle: CSpawnManager::Get().PlaceVehicle(p, n); break;
    case kWeapon: PlaceWeapon(p, n, WeaponChunkSource{LevelFileName(), chunk.offset}); break;
    case kWorld: StartWorld(p, n); break;
    default: break;  // unknown tags are skipped by their length
  }
}

void ReportProgress(float fraction) { LoadingScreenUpdate(fraction, -1.0f); }

}  // namespace

void CBuilding::LoadWorld(CBuilding* world, const uint8_t* payload, uint32_t length) {
  TraceCall("CBuilding::LoadWorld");
  if (world == nullptr || payload == nullptr || length < 8) return;
  const uint32_t key = PayloadU32(payload, 4);
  // 1. The world scene.
  AttachNamedTemplate(world, key, true);
  // 2. Navigation cells, occlusion data and the sound map; then their memory
  //    goes back.
  CNavWorld::Get()->LoadCellFile("level.cell");
  uint32_t size = 0;
  const uint8_t* occlusion = MountedFile("level.occ", &size);
  CLevelRender::Get().LoadOccluderMesh(occlusion, size);
  LoadLevelSoundMap("level.smp");
  for (const char* name : {"level.cell", "level.occ", "level.smp"}) LevelPackageForget(CrcString(0, name));
  LevelPackageTrim();
  // 3. The world's drawn parts, their spawn nodes and rigid bodies.
  for (VornBaseNode* node = world->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (!node->IsType(kTypeVornObject)) continue;
    auto* child = static_cast<VornObject*>(node);
    if ((child->flags & kWorldChildDrawn) == 0 || child->GetType() == kSkippedChildType) continue;
    CLevelRender::Get().AddObject(child, 2);
    // Quads of volumetric materials become shell volumes once the sky file
    // has given their settings.
    RecordShellVolumes(child);
    std::vector<VornObject*> spawn_nodes;
    CLevelRender::CollectNodesWithFlags(child, kSpawnNodeFlag, spawn_nodes);
    for (VornObject* spawn : spawn_nodes) CSpawnManager::Get().AddNode(spawn);
    CPhysicsManager::Get().CreateBodiesForObject(child, key);
  }
  // 4. Portals.
  std::vector<VornObject*> portals;
  CLevelRender::CollectNodesWithFlags(world, kPortalNodeFlag, portals);
  for (VornObject* portal : portals) CLevelRender::Get().AddOccluderNode(portal);
  // 5. The world is the level renderer's, which holds a reference.
  world->type_hash = key;
  CLevelRender::Get().SetWorld(world);
  world->AddRef();
}

bool StartLevel(const uint8_t* data, uint32_t size) {
  TraceCall("StartLevel");
  LevelObjectFileReader reader;
  if (!reader.Open(data, size) || !reader.CheckAll()) {
    LOG_ERROR(logcat::kFiles, "level object file refused: %s", reader.ErrorMessage().c_str());
    return false;
  }
  SetUpMainCamera();
  // The level's weapon chunks change the built-in weapon records, never
  // those a level before it left.
  ResetWeaponRecords();
  LevelObjectChunk chunk;
  uint32_t chunks = 0;
  for (;;) {
    ReportProgress(reader.Progress());
    if (!reader.Next(&chunk)) break;
    Dispatch(chunk);
    ++chunks;
  }
  LOG_INFO(logcat::kApp, "level object file: %u bytes, %u names, %u chunks", size, reader.NameCount(), chunks);
  CParticleEffectManager::Get().ReportLevelEffects();
  return true;
}

bool LoadLevelObjects(uint32_t levelNameHash) {
  TraceCall("LoadLevelObjects");
  LevelState& s = State();
  const LevelPackageState& package = GetLevelPackageState();
  const PackageImage& image = package.image;
  // 1. The package's effect templates.
  {
    const int section = package_section::kEffectTemplates;
    CParticleEffectManager::Get().RegisterTemplates(image, package.header.SectionOffset(section),
                                                    package.header.SectionCount(section), package.name.c_str());
  }
  // 2. The level object file.
  PackageEntry* entry = levelNameHash != 0 ? FindMountedEntry(levelNameHash) : nullptr;
  if (entry == nullptr || entry->data == nullptr) {
    LOG_ERROR(logcat::kFiles, "level object file 0x%08X is not in the mounted packages", levelNameHash);
    return false;
  }
  // 3. The navigation outlines (12-byte records) for the placement code; a
  //    damaged table is refused and the objects get no obstacle regions.
  {
    const int section = package_section::kNavOutlines;
    SetNavOutlines(image, package.header.SectionOffset(section), package.header.SectionCount(section));
  }
  // 4. The objects.
  std::snprintf(g_level_file_name, sizeof g_level_file_name, "level object file 0x%08X", levelNameHash);
  const bool started = StartLevel(entry->data, entry->size);
  std::snprintf(g_level_file_name, sizeof g_level_file_name, "level object file");
  if (!started) return false;
  // 5. The placed objects of the package, on the world template's registry.
  {
    const int section = package_section::kPlacedObjects;
    const int32_t count = package.header.SectionCount(section);
    const uint8_t* records =
        count > 0 ? image.At(package.header.SectionOffset(section), kPlacedObjectBytes * static_cast<uint32_t>(count))
                  : nullptr;
    CWorldRegistry::Get().FillFromLevel(records != nullptr ? count : 0, records, s.template_key);
  }
  // The shell volumes recorded since the sky file was read are built now
  // (the settings slots' apply at level load).
  CSettingsSlotTable::Get().ApplyAll();
  // 6. The file's memory goes back with the next trim.
  LevelPackageForget(levelNameHash);
  return true;
}

CBuilding* GetLevelWorldObject() { return State().world; }
uint32_t GetWorldTemplateKey() { return State().template_key; }
void SetConsoleFont(const CFont* font) { State().console_font = font; }
const CFont* GetConsoleFont() { return State().console_font; }
void SetUnlimitedAmmo(bool on) { State().unlimited_ammo = on ? 1 : 0; }
// The two debug bytes are off in network games, as the cheats are.
bool UnlimitedAmmo() {
  const bool local = !CNetSession::IsNetworkedType(CNetSession::Get().GameType());
  return (local && State().unlimited_ammo != 0) || CCheatCodeManager::Get().IsCheatActive(kCheatUnlimitedAmmo);
}
void SetUnlimitedGrenades(bool on) { State().unlimited_grenades = on ? 1 : 0; }
bool UnlimitedGrenades() {
  const bool local = !CNetSession::IsNetworkedType(CNetSession::Get().GameType());
  return (local && State().unlimited_grenades != 0) ||
         CCheatCodeManager::Get().IsCheatActive(kCheatUnlimitedGrenades);
}
void SetLevelStateFlag(uint8_t value) { State().flag = value; }
uint8_t GetLevelStateFlag() { return State().flag; }
CRenderer* GetLevelRenderer() { return GetRenderer(); }
VornCamera* GetLevelCamera() {
  CRenderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->MainCamera() : nullptr;
}
CClock& GetLevelRealClock() { return CClock::GetRealClock(); }
CClock& GetLevelGameClock() { return CClock::GetGameClock(); }

namespace {
void SetGameClockScale(float scale) {
  CClock& clock = CClock::GetGameClock();
  clock.SetRate(static_cast<uint32_t>(std::lround(scale * 1000.0f)));
  clock.SetScale(scale);
}
}  // namespace

float PushTimeScale(float scale) {
  LevelState& s = State();
  if (s.time_scale_depth >= kTimeScaleSlots) {
    ++s.time_scale_depth;
    return s.time_scales[kTimeScaleSlots - 1];
  }
  const int32_t at = s.time_scale_depth < 0 ? 0 : s.time_scale_depth;
  s.time_scales[at] = scale;
  SetGameClockScale(scale);
  s.time_scale_depth = at + 1;
  return at > 0 ? s.time_scales[at - 1] : 1.0f;
}

void PopTimeScale() {
  LevelState& s = State();
  // More pops than pushes leave the depth at 0, so a later push never
  // writes before the stack.
  if (s.time_scale_depth > 0) --s.time_scale_depth;
  const int32_t depth = s.time_scale_depth;
  SetGameClockScale(depth >= 1 && depth <= kTimeScaleSlots ? s.time_scales[depth - 1] : 1.0f);
}

int32_t GetTimeScaleDepth() { return State().time_scale_depth; }
void ResetTimeScaleDepth() { State().time_scale_depth = 0; }

void ReleaseLevelState() {
  TraceCall("ReleaseLevelState");
  LevelState& s = State();
  LevelLoaded = 0;
  if (s.world != nullptr) {
    s.world->Release();
    s.world = nullptr;
  }
  CClock::GetGameClock().Init(0);
  SetGameClockScale(1.0f);
  CClock::GetRealClock().SetRate(1000);
  CClock::GetRealClock().SetScale(1.0f);
}

bool LevelStateParamRecord::Append(uint32_t value) {
  if (count < 0 || count >= kMaxValues) return false;
  values[count++] = value;
  return true;
}
