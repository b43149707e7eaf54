// Animated props: building from 'APRP' records, playing, drawing, hiding,
// saving; the list of prop types.
#include "world/anim_prop.h"

#include <cmath>

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_store.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "world/prop_record.h"
#include "world/world_services.h"

namespace {

// Turns placed-prop records into animated scene objects, then plays, draws, hides and saves them.
// Descriptors constructed at program start link themselves into a list; a record is decoded,
// matched to a descriptor by type hash, and that descriptor's create function allocates the object
// and builds it. Building binds model and skeleton first, because the choice of render root, track
// lookup and physics bodies all depend on them. After that, each update moves the current track's
// time, samples it into the bone arrays of the base class, writes the bones to their nodes and
// carries bodies along. The animation flags, current track and time are the state shared by
// building, playback and saving.
CPropTypeDescriptor* g_prop_types = nullptr;
bool g_grass_shader = false;

// Nodes that are not game objects yield null and are simply walked through, so a body deeper in
// the model is still found.
bool SubtreeHasBody(VornBaseNode* node) {
  if (CGameObject* object = CGameObject::FromNode(node); object != nullptr && object->GetBody() != nullptr)
    return true;
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (SubtreeHasBody(child)) return true;
  return false;
}

template <class Visit>
void ForEachGameObject(VornBaseNode* node, Visit&& visit) {
  if (CGameObject* object = CGameObject::FromNode(node)) visit(object);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    ForEachGameObject(child, visit);
}

}  // namespace

// The old head is read into next before the body makes this descriptor the head. The head pointer
// is constant-initialized to null, so it is valid before any descriptor's constructor runs.
CPropTypeDescriptor::CPropTypeDescriptor(const char* name, CAnimProp* (*creator)(const AnimPropRecord&))
    : create(creator), name_hash(CrcString(0, name)), next(g_prop_types) {
  g_prop_types = this;
}

CPropTypeDescriptor* PropTypeList() { return g_prop_types; }

// A function-local static, so the list exists from its first use, whichever prop asks first.
CList<CAnimProp*>& CAnimProp::GetInstanceList() {
  static CList<CAnimProp*> list;
  return list;
}

CAnimProp::CAnimProp() {
  // A random start time puts props that share a track at different phases. Each prop built takes
  // one draw from the AI generator, so the number of props affects the later draws from it.
  time_ = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat();
  GetInstanceList().PushBack(this);
}

CAnimProp::~CAnimProp() { GetInstanceList().Remove(this); }

const TrackRt* CAnimProp::TrackAt(int32_t index) const {
  const AnimSet* set = GetAnimSet();
  if (set == nullptr || index < 0 || index >= set->track_count || set->tracks == nullptr) return nullptr;
  return set->tracks[index].missing ? nullptr : &set->tracks[index];
}

// Picks the node that is handed to the level render: bone 0 when nothing else would be lost by
// starting there, otherwise the prop. For prop > A > bone 0, with A an only child that draws
// nothing, the result is bone 0; a sibling beside A or a renderable on A keeps the prop.
void CAnimProp::ChooseRenderRoot() {
  render_root_ = this;
  VornObject* bone = BoneNode(0);
  if (bone == nullptr || bone == this) return;
  // Nodes strictly between the bone and the prop must carry nothing drawn;
  // the way up must be a chain of only children.
  for (VornBaseNode* node = bone; node != nullptr && node != this; node = node->Parent()) {
    // This catches later siblings; the FirstChild test below catches earlier ones.
    if (node->NextSibling() != nullptr) return;
    VornBaseNode* parent = node->Parent();
    if (parent == nullptr || parent->FirstChild() != node) return;
    // The bone itself may carry a renderable, since it is still drawn when it becomes the root.
    if (node != bone && node->IsType(kTypeVornObject) && static_cast<VornObject*>(node)->Renderable() != nullptr) return;
  }
  render_root_ = bone;
}

void CAnimProp::Build(const AnimPropRecord& record) {
  // 1.-2. Model, set and place.
  Init(record.name_hash, record.model_hash, 0);
  Local() = record.transform;
  UpdateWorldMatrix(true);
  if ((record.display_flags & 1) != 0) SetFlagsRecursive(0, 0x80000u);
  if ((record.display_flags & 2) != 0) SetFlagsRecursive(0, 0x100000u);
  // 3.-4. Level render and registry.
  ChooseRenderRoot();
  // With display bit 4 set and gore off, the prop is not given to the level render, but it is
  // still registered, animated and given its region and bodies.
  if (!((record.display_flags & 4) != 0 && WorldGoreEnabled == 0)) CLevelRender::Get().AddObject(render_root_, 6);
  CWorldRegistry::Get().AddAnimProp(this);
  // 5. Tracks.
  if (const AnimSet* set = GetAnimSet()) {
    // The first name the set has wins, so "slow" counts only when "default" is absent.
    for (const char* name : {"default", "slow", "main"}) {
      main_ = AnimSet::FindTrack(set, CrcString(0, name));
      if (main_ != nullptr) break;
    }
    loop_ = AnimSet::FindTrack(set, CrcStringConst("loop"));
    current_ = main_;
    // With a loop track the main track plays once and Update then moves on to the loop; without
    // one the main track itself repeats.
    anim_flags_ = loop_ == nullptr ? (anim_flags_ | kLooping) : (anim_flags_ & ~kLooping);
  }
  // 6. Ambient and camera rigs.
  if (record.type_hash == kPropTypeAmbient) anim_flags_ |= kAmbient;
  if (record.type_hash == kPropTypeCinemaCam) anim_flags_ &= ~kPlaying;
  // 7. Region; an index outside the outline table is none.
  int32_t index = record.region_index;
  // -1 means no region and passes silently. With a table of 12, index 11 is the last valid one; 12
  // or -2 is logged and becomes -1.
  if (index >= NavOutlineCount() || index < -1) {
    LOG_WARN("world", "animated prop %08X: navigation outline %d is outside the table of %d; no region",
             record.name_hash, index, NavOutlineCount());
    index = -1;
  }
  if (index >= 0) {
    region_ = CNavWorld::AddObjectRegion(CNavWorld::Get(), NavOutlineAt(index), &record.transform, record.name_hash,
                                         0.0f);
    if (region_ != nullptr) region_->SetOwner(CSerializable::GetId(this));
  }
  // 8. Tint.
  tint_ = record.tint;
  // 9. Bodies.
  if ((anim_flags_ & kAmbient) == 0) {
    CPhysicsManager::Get().CreateBodiesForObject(this, record.model_hash, 0);
    // The flag is taken from the bodies actually found, and spares Update the walk over the
    // subtree when there are none.
    if (SubtreeHasBody(this)) anim_flags_ |= kHasBodies;
  }
}

void CAnimProp::BuildGrass(const AnimPropRecord& record) {
  Build(record);
  if (g_grass_shader) return;
  CShaderManager& shaders = CShaderManager::Get();
  CShader* shader = shaders.CreateShader(CShaderManager::kOnDemandFlags, CShaderManager::kCustomVertexSlot,
                                         CShaderManager::kCustomPixelSlot,
                                         shaders.VertexEntry(CShaderManager::kCustomVertexSlot),
                                         shaders.PixelDefinitionAt(CShaderManager::kCustomPixelSlot));
  // Set only on success, so after a failure the next grass prop tries again.
  g_grass_shader = shader != nullptr;
}

bool GrassShaderCreated() { return g_grass_shader; }

// Time and track are kept, so a stopped prop resumes where it stood.
bool CAnimProp::SetPlaying(bool playing) {
  if (((anim_flags_ & kPlaying) != 0) == playing) return false;
  anim_flags_ = playing ? (anim_flags_ | kPlaying) : (anim_flags_ & ~kPlaying);
  return true;
}

// On a miss the current track is already cleared, while time, speed and looping keep their values;
// Update then answers false while playing. The playing flag is not touched, so a stopped prop also
// needs SetPlaying(true).
bool CAnimProp::PlayTrack(uint32_t trackHash, bool loop, float startTime, float speed) {
  current_ = GetAnimSet() != nullptr ? AnimSet::FindTrack(GetAnimSet(), trackHash) : nullptr;
  if (current_ == nullptr) return false;
  time_ = startTime;
  anim_flags_ = loop ? (anim_flags_ | kLooping) : (anim_flags_ & ~kLooping);
  speed_ = speed;
  return true;
}

// Plays the track once at normal speed; at its end Update goes to the loop track if there is one,
// else holds the last frame. Null only clears the current track.
void CAnimProp::StartTrack(const TrackRt* track) {
  current_ = track;
  if (track == nullptr) return;
  time_ = 0.0f;
  anim_flags_ &= ~kLooping;
  speed_ = 1.0f;
}

bool CAnimProp::Update(float dt) {
  if ((anim_flags_ & kPlaying) == 0) return true;
  const AnimSet* set = GetAnimSet();
  if (set == nullptr || current_ == nullptr) return false;
  time_ += speed_ * dt;
  bool wrap = true;
  if ((anim_flags_ & kLooping) == 0 && time_ >= current_->length) {
    if (loop_ != nullptr) {
      // The overshoot carries into the loop: at time 2.1 on a track of length 2.0, the loop starts
      // at 0.1.
      time_ -= current_->length;
      current_ = loop_;
      anim_flags_ |= kLooping;
    } else {
      // Time may run on past the length; the fraction is then capped at 1, which holds the final
      // pose.
      wrap = false;
    }
  }
  // A track of no length keeps time 0.
  const float length = current_->length;
  if (!(length > 0.0f)) {
    time_ = 0.0f;
  } else if (wrap) {
    // current_ may have just become the loop track, so the length used here is the new one. For
    // length 2, time 5 becomes 1.
    time_ = std::fmod(time_, length);
  }
  float fraction = length > 0.0f ? time_ / length : 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  auto* track = const_cast<TrackRt*>(current_);
  CAnimPageCache::Get().MapBlock(track);
  const int32_t bones = BoneCount();
  // Tested after MapBlock. Without resident data the bones keep their last pose while time still
  // advances.
  if (track->resident != nullptr) {
    for (int32_t i = 0; i < bones; ++i) {
      // Channel i belongs to bone i of the set; the rest pose is passed along as the sampler's
      // reference.
      const uint8_t* channel = AnimTrack::GetChannel(track, i);
      BoneRotations()[i] = AnimTrack::SampleRotation(channel, fraction, set->bones[i].rest_rotation);
      BonePositions()[i] = AnimTrack::SamplePosition(channel, fraction, set->bones[i].rest_position);
    }
  }
  UpdateBones();
  if ((anim_flags_ & kHasBodies) != 0) {
    // Must follow UpdateBones, which refreshes the world matrices that are copied into the bodies
    // here.
    ForEachGameObject(this, [](CGameObject* object) {
      if (CPhysicsBody* body = object->GetBody()) body->SetTransformFromMatrix(object->world);
    });
  }
  return true;
}

void CAnimProp::Render(uint32_t mode) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) {
    VornObject::Render(mode);
    return;
  }
  // The tint is renderer state, so the previous value is put back for whatever is drawn next.
  const uint32_t saved = renderer->ObjectTint();
  renderer->SetObjectTint(tint_);
  VornObject::Render(mode);
  renderer->SetObjectTint(saved);
}

void CAnimProp::SetHidden(bool hidden) {
  // The level render may hold a bone instead of the prop, so that node needs the hidden state as
  // well.
  if (render_root_ != nullptr && render_root_ != this) render_root_->SetHidden(hidden);
  VornObject::SetHidden(hidden);
}

void CAnimProp::Serialize(CBitStream& stream, int pass) {
  CGameObject::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(IsHidden());
  } else if (pass == 5) {
    SetHidden(stream.ReadBool());
  }
  // The clip under way and its time: a prop a cinematic set turning goes on
  // from where it was.
  SerializeAnimation(stream, pass);
}

// Reading must mirror the writing order exactly: playing, whether a track exists, and only then
// looping, time, speed and track id.
void CAnimProp::SerializeAnimation(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBool((anim_flags_ & kPlaying) != 0);
    stream.WriteBool(current_ != nullptr);
    if (current_ != nullptr) {
      stream.WriteBool((anim_flags_ & kLooping) != 0);
      stream.WriteFloat(time_);
      stream.WriteFloat(speed_);
      stream.WriteBits(current_->id, 32);
    }
    return;
  }
  if (pass != 5) return;
  const bool playing = stream.ReadBool();
  anim_flags_ = playing ? (anim_flags_ | kPlaying) : (anim_flags_ & ~kPlaying);
  if (!stream.ReadBool()) return;
  const bool looping = stream.ReadBool();
  anim_flags_ = looping ? (anim_flags_ | kLooping) : (anim_flags_ & ~kLooping);
  time_ = stream.ReadFloat();
  speed_ = stream.ReadFloat();
  const uint32_t id = stream.ReadBits(32);
  // The track is saved by id and looked up again, so the set must be bound before pass 5; an id
  // the set lacks leaves no current track.
  current_ = GetAnimSet() != nullptr ? AnimSet::FindTrack(GetAnimSet(), id) : nullptr;
}

namespace {

template <class T>
T* NewBuilt(const AnimPropRecord& record) {
  auto* prop = new T;
  prop->Build(record);
  return prop;
}

// BuildGrass is not virtual, so grass needs its own create function instead of NewBuilt.
CAnimProp* CreateGrass(const AnimPropRecord& record) {
  auto* prop = new CAnimProp;
  prop->BuildGrass(record);
  return prop;
}
CAnimProp* CreateGate(const AnimPropRecord& record) { return NewBuilt<CAnimGate>(record); }
CAnimProp* CreateAnimProp(const AnimPropRecord& record) { return NewBuilt<CAnimProp>(record); }

// Registered in this order, so the list reads "cinema_cam" first.
CPropTypeDescriptor g_grass_type("grass", CreateGrass);
CPropTypeDescriptor g_gate_type("anim_gate", CreateGate);
CPropTypeDescriptor g_anim_prop_type("animprop", CreateAnimProp);
// Ambient props and camera rigs share the plain create function; Build tells them apart by the
// record's type hash.
CPropTypeDescriptor g_ambient_type("ambientanimprop", CreateAnimProp);
CPropTypeDescriptor g_cinema_cam_type("cinema_cam", CreateAnimProp);

}  // namespace

CAnimProp* CreatePropFromRecord(const uint8_t* body, uint32_t length) {
  AnimPropRecord record;
  if (!DecodeAnimPropRecord(body, length, &record)) return nullptr;
  // The first match wins, so of two descriptors with the same name the one registered later would
  // be used.
  for (CPropTypeDescriptor* type = PropTypeList(); type != nullptr; type = type->next) {
    if (type->name_hash != record.type_hash) continue;
    CAnimProp* prop = type->create(record);
    LOG_INFO("world", "animated prop %08X built: type %08X, set %s, %s", record.name_hash, record.type_hash,
             prop->GetAnimSet() != nullptr ? "bound" : "missing", prop->CurrentTrack() != nullptr ? "playing" : "still");
    return prop;
  }
  return nullptr;
}
