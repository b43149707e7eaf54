// The level draw of each drawn frame: level of detail, entry lighting and
// light sets, the drawn entries queued with the renderer, the water
// reflection queue, and the fixed schedule of the level's 25 passes over the
// renderer's draw lists (not while a movie plays); then the built-in light
// set and the deferred releases.
#include <cstring>

#include "app/game_setup.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "effects/effects_services.h"
#include "effects/level_draw_effects.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "platform/graphics/graphics_device.h"
#include "render/level_render.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/state_tables.h"
#include "render/view_frustum.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"
#include "shell/shell_services.h"
#include "world/cursor_target_pick.h"
#include "world/hud_presentation_pass.h"
#include "world/lod_object.h"

namespace {

using namespace render_state;

constexpr uint32_t kRgb = 0x10101;
constexpr uint32_t kRgba = 0x1010101;
constexpr uint32_t kFlagsSort = 0x1;
constexpr uint32_t kFlagsNoLights = 0x8;
constexpr uint32_t kFlagsClipped = 0x18;
constexpr uint32_t kStencilMaskBit = 0x2000000;
constexpr uint32_t kAllChannelsFlag = 0x100000;
constexpr float kNearForOwnUnit = 0.25f;
constexpr int kReflectionList = 15;

// Vertex-shader constant cN is load slot N + 96.
void SetVertexConstant(uint32_t reg, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  platform::GraphicsDevice().SetVertexConstants(reg + 96, values, 1);
}

// c95: a surface's size over the screen's.
void SetScreenScale(const CRenderer& renderer, const CRenderSurface* surface) {
  if (surface == nullptr) return;
  const uint32_t sw = renderer.ScreenWidth(), sh = renderer.ScreenHeight();
  if (sw == 0 || sh == 0) return;
  SetVertexConstant(95, static_cast<float>(surface->width) / static_cast<float>(sw),
                    static_cast<float>(surface->height) / static_cast<float>(sh), 0.0f, 0.0f);
}

bool ListEmpty(const CRenderer& renderer, int list) { return renderer.GetDrawList(list).count <= 0; }

// The mesh subset's material of a queued entry, or null.
const CMaterial* EntryMaterial(const DrawEntry& e) {
  const VornMesh* mesh = e.node != nullptr ? e.node->Renderable() : nullptr;
  return mesh != nullptr ? mesh->GetMaterial(e.subset) : nullptr;
}

uint32_t LightCount(const CRenderer& renderer, const DrawEntry& e) { return renderer.GetLightSet(e.lightSet).count; }

// A level-of-detail object with an owner that carries none of the exclusion
// bits, while the object itself carries one, is left out of the light pass.
bool LeftOutByLevelOfDetail(const DrawEntry& e) {
  const VornObject* node = e.node;
  if (node == nullptr || !node->IsType(kTypeCLODObject)) return false;
  const VornObject* owner = static_cast<const CLODObject*>(node)->Companion();
  return owner != nullptr && (node->flags & VornObject::kExclusionMask) != 0 &&
         (owner->flags & VornObject::kExclusionMask) == 0;
}

bool FallbackTarget(CRenderer& renderer, const CRenderSurface* target) {
  return target == nullptr || (renderer.DefaultTexture() != 0 && target->NameHash() == renderer.DefaultTexture());
}

}  // namespace

void CLevelRender::QueueReflections() {
  CWater& water = CWater::Get();
  CRenderer* renderer = GetRenderer();
  // The water's reflection needs a reflection camera, which the level's
  // water does not set up yet; without one nothing is mirrored.
  if (renderer == nullptr || !water.enabled || water.waterObjectCount <= 0 || reflection_camera == nullptr) return;
  for (uint32_t i = 0; i < entry_count_; ++i) {
    VornObject* object = entries_[i].object;
    if (object == nullptr) continue;
    if (object->IsType(kTypeCLODObject) && static_cast<CLODObject*>(object)->Companion() != nullptr)
      object = static_cast<CLODObject*>(object)->Companion();
    if ((object->flags & kWaterNodeFlag) == 0 ||
        (object->flags & (VornObject::kFlagExcluded | VornObject::kFlagExcludedOther)) == 0)
      continue;
    // The mirror is drawn from a copy: the object's own matrix stays.
    Matrix44 mirrored = object->world;
    mirrored.m[13] = 2.0f * water.waterHeight - mirrored.m[13];
    if (IsBoxInViewFrustum(&mirrored, &object->box, reflection_camera) < 0) continue;
    const Matrix44 kept = object->world;
    object->world = mirrored;
    renderer->SetLightSetIndex(1);
    object->Render(0x10);
    object->world = kept;
  }
  renderer->SetLightSetIndex(water_light_set);
}

void CLevelRender::DrawFrame(float step_seconds) {
  TraceCall("CLevelRender::DrawFrame");
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || entries_ == nullptr) return;
  // 1.-2.
  UpdateLODObjects(1);
  UpdateEntryLighting(step_seconds);
  AssignLightSets(step_seconds);
  // The entries pick their light sets while they queue; the frame's own
  // count of sets is kept for the sets made after them.
  const uint16_t made = renderer->LightSetIndex();
  DrawVisibleEntries();
  // 3.
  renderer->SetForcedList(true, kReflectionList);
  QueueReflections();
  renderer->SetForcedList(false, kReflectionList);
  renderer->SetLightSetIndex(made);
  // 4. The passes, unless a movie plays.
  ++frames_drawn;
  pass_steps.clear();
  if (CMovieManager::Get().used == 0) {
    VornCamera* camera = renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
    const CHUDController& hud = CHUDController::Get();
    const bool own_unit = camera != nullptr && hud.ControlledUnit() != nullptr &&
                          hud.spectator_state == CHUDController::kPlaying;
    // A restore the last frame left undone comes first, or the near
    // distance saved here would be the passes' own.
    RestoreCameraProjection();
    const float saved_near = camera != nullptr ? camera->near_plane : 0.0f;
    if (own_unit) camera->SetProjection(camera->field_of_view, kNearForOwnUnit, camera->far_plane, camera->zoom);
    DrawPasses();
    if (auto* console = dynamic_cast<CConsoleRenderer*>(renderer))
      console->SetRenderTarget(console->BackBuffer(), console->DepthBuffer());
    // The saved near distance comes back once the frame's depth-tested
    // draws are done (RestoreCameraProjection): a nearer plane maps every
    // depth further back, and what the screen passes draw into the world
    // would then lie behind the scene's own depths everywhere.
    if (own_unit) {
      near_to_restore = saved_near;
      camera_to_restore = camera;
    }
  }
  // 5.
  renderer->SetRenderMode(0);
  renderer->AddLightSet(renderer->DefaultRig());
  UpdateDeferredReleases();
}

void CLevelRender::RestoreCameraProjection() {
  if (near_to_restore < 0.0f) return;
  const float near_distance = near_to_restore;
  near_to_restore = -1.0f;
  VornCamera* camera = camera_to_restore;
  camera_to_restore = nullptr;
  // The camera the passes drew through, while the renderer still holds it
  // (a screen pass may have made another one current meanwhile).
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || camera == nullptr ||
      (camera != renderer->CurrentCamera() && camera != renderer->MainCamera()))
    return;
  camera->SetProjection(camera->field_of_view, near_distance, camera->far_plane, camera->zoom);
}

void CLevelRender::DrawPasses() {
  CRenderer& r = *GetRenderer();
  auto* console = dynamic_cast<CConsoleRenderer*>(&r);
  bool end_level = false, hb_level = false;
  if (CNetSession::IsNetworkedType(CNetSession::Get().mode)) {
    const CGameSetup* setup = CGameSetup::Get();
    const uint32_t level = setup != nullptr ? setup->LevelId() : 0;
    end_level = level == CrcStringConst("levels.mo_end") || level == CrcStringConst("campaigns.mo_mp");
    hb_level = level == CrcStringConst("levels.hb");
  }
  auto step = [&](int n) {
    pass_steps.push_back(StepRecord{static_cast<uint8_t>(n), static_cast<uint8_t>(r.RenderMode()), LockedStates(r)});
  };
  CRenderSurface* back = console != nullptr ? console->GetBackBuffer() : nullptr;
  CRenderSurface* blur = r.GetBlurTexture();

  // 1.-5. The depth and colour of the opaque lists, fog held off.
  r.SetRenderMode(1);
  r.LockState(kFog, 0);
  r.LockState(kColourWrite, kRgb);
  r.DrawList(5, kFlagsSort);
  r.UnlockState(kColourWrite);
  step(1);
  r.LockState(kColourWrite, kRgb);
  r.LockState(kSpecular, 1);
  r.DrawList(14, kFlagsSort);
  r.UnlockState(kSpecular);
  r.UnlockState(kColourWrite);
  step(2);
  r.LockState(kColourWrite, kRgb);
  r.LockState(kSpecular, 1);
  r.DrawList(13, kFlagsSort);
  r.UnlockState(kSpecular);
  r.DrawList(1, kFlagsSort);
  r.DrawList(11, kFlagsSort);
  r.UnlockState(kColourWrite);
  step(3);
  {
    // Every channel replaced by a constant, then all four kept again.
    r.SetChannelMask(255, 255, 255, 128);
    r.LockState(kSpecular, 1);
    r.DrawList(0, kFlagsSort);
    r.DrawList(12, kFlagsSort);
    r.UnlockState(kSpecular);
    constexpr uint32_t kKept = CRenderer::kChannelKept;
    r.SetChannelMask(kKept, kKept, kKept, kKept);
  }
  step(4);
  r.UnlockState(kFog);
  step(5);
  // 6. Shadow volumes and the stencil shade.
  if (!ListEmpty(r, 2)) {
    r.SetRenderMode(5);
    r.DrawList(2, kFlagsSort);
    CParticleEffectManager::Get().PrepareForCamera();
    r.SetRenderMode(0);
    DrawStencilShadeQuad();
  } else {
    CParticleEffectManager::Get().PrepareForCamera();
  }
  step(6);
  // 7. The light pass.
  r.SetRenderMode(2);
  if (!end_level) {
    r.LockState(kColourWrite, kRgb);
    r.DrawList(0, 0);
    r.UnlockState(kColourWrite);
  }
  step(7);
  // 8.-10. Colour writes and depth writes held off the colour lists; the
  //        stencil marks of lists 11 and 1.
  r.SetRenderMode(4);
  SetScreenScale(r, back);
  r.LockState(kColourWrite, kRgb);
  r.LockState(kDepthWrite, 0);
  r.LockState(kSpecular, 1);
  r.DrawList(13, 0);
  r.UnlockState(kSpecular);
  step(8);
  r.LockState(kStencilFunction, 0x207);
  r.LockState(kStencilPass, 0x1E02);
  r.LockState(kStencilFail, 0x1E00);
  r.LockState(kStencilDepthFail, 0x1E00);
  r.LockState(kStencil, 1);
  for (int16_t i = 0; i < r.GetDrawList(11).count; ++i)
    if (const DrawEntry* e = r.ListEntry(11, i)) r.DrawEntry(*e, LightCount(r, *e));
  r.UnlockState(kStencil);
  for (int16_t i = 0; i < r.GetDrawList(1).count; ++i) {
    const DrawEntry* e = r.ListEntry(1, i);
    if (e == nullptr) continue;
    const CMaterial* material = EntryMaterial(*e);
    const bool marks = material != nullptr && (material->options & kStencilMaskBit) != 0;
    if (marks) r.LockState(kStencil, 1);
    r.DrawEntry(*e, LightCount(r, *e));
    if (marks) r.UnlockState(kStencil);
  }
  r.UnlockState(kStencilDepthFail);
  r.UnlockState(kStencilFail);
  r.UnlockState(kStencilPass);
  r.UnlockState(kStencilFunction);
  step(9);
  r.UnlockState(kDepthWrite);
  r.UnlockState(kColourWrite);
  step(10);
  // 11. The back buffer into the blur surface.
  r.SetRenderMode(0);
  r.CopySurface(back, blur, 1.0f, 0);
  step(11);
  // 12.
  r.SetRenderMode(3);
  r.LockState(kDepthWrite, 0);
  r.LockState(kSpecular, 1);
  r.DrawList(12, 0);
  r.UnlockState(kSpecular);
  r.DrawList(0, 0);
  r.UnlockState(kDepthWrite);
  step(12);
  // 13.
  r.SetRenderMode(0);
  DrawBackBufferQuad();
  step(13);
  // 14. The glow pass.
  r.SetRenderMode(6);
  if (!end_level) {
    for (int list : {0, 1}) {
      for (int16_t i = 0; i < r.GetDrawList(list).count; ++i) {
        const DrawEntry* e = r.ListEntry(list, i);
        if (e == nullptr || LeftOutByLevelOfDetail(*e)) continue;
        const bool all = e->node != nullptr && (e->node->flags & kAllChannelsFlag) != 0;
        if (all) r.LockState(kColourWrite, kRgba);
        r.DrawEntry(*e, 0);
        if (all) r.UnlockState(kColourWrite);
      }
    }
    r.LockState(kColourWrite, kRgb);
    for (int16_t i = 0; i < r.GetDrawList(11).count; ++i) {
      const DrawEntry* e = r.ListEntry(11, i);
      if (e != nullptr && !LeftOutByLevelOfDetail(*e)) r.DrawEntry(*e, 0);
    }
    r.UnlockState(kColourWrite);
  }
  step(14);
  // 15.-16.
  r.SetRenderMode(0);
  CSky::Get().Render();
  step(15);
  r.LockState(kColourWrite, kRgb);
  r.DrawList(8, kFlagsSort);
  r.DrawList(3, kFlagsSort);
  r.UnlockState(kColourWrite);
  step(16);
  // 17.
  if (!ListEmpty(r, 9)) DrawWater(end_level, hb_level);
  step(17);
  // 18.-21. Colour writes held over the translucent lists, decals and marks.
  r.SetRenderMode(4);
  r.LockState(kColourWrite, kRgb);
  SetScreenScale(r, blur);
  r.DrawList(4, kFlagsSort);
  SetScreenScale(r, back);
  step(18);
  CSky::Get().SetShaderConstants();
  r.LockState(kSpecular, 1);
  r.DrawList(14, 0);
  r.UnlockState(kSpecular);
  r.DrawList(5, 0);
  step(19);
  r.SetRenderMode(0);
  r.LockState(kCullMode, 0);
  r.LockState(kDepthBias, 2);
  SetVertexConstant(0, 0.03125f, 0.5f, 0.0f, 0.0f);
  DrawDecals();
  r.UnlockState(kDepthBias);
  r.UnlockState(kCullMode);
  step(20);
  r.SetRenderMode(4);
  CImpactManager::Get().DrawMarks(r.CurrentCamera());
  r.UnlockState(kColourWrite);
  step(21);
  // 22. The cursor's pick, then the whole-node and overlay lists.
  r.SetRenderMode(0);
  r.SetRenderFlags(0);
  PickCursorTarget(r.CurrentCamera());
  r.SetRenderFlags(0xA);
  r.LockState(kColourWrite, kRgb);
  SetScreenScale(r, blur);
  SetVertexConstant(0, 0, 0, 0, 0);
  SetVertexConstant(1, 0, 0, 0, 0);
  r.DrawList(6, kFlagsSort);
  r.UnlockState(kColourWrite);
  r.LockState(kColourWrite, kRgb);
  r.DrawList(7, kFlagsSort);
  r.UnlockState(kColourWrite);
  GrenadeCursorPass(r.CurrentCamera());
  step(22);
  // 23.-25.
  CScreenBloom::Get().Render();
  step(23);
  r.SetRenderMode(0);
  if (!ListEmpty(r, 10)) DrawRenderToTextureViews();
  step(24);
  r.KickDevice();
  step(25);
}

void CLevelRender::DrawWater(bool end_level, bool hb_level) {
  CRenderer& r = *GetRenderer();
  auto* console = dynamic_cast<CConsoleRenderer*>(&r);
  CWater& water = CWater::Get();
  if (water.enabled && !end_level && console != nullptr) {
    CRenderSurface* target = r.EffectTarget();
    CRenderSurface* depth = r.EffectDepthTarget();
    // Without the pack's "mrinc" pair the reflection is left out rather
    // than drawn into the shared default texture.
    if (!FallbackTarget(r, target) && !FallbackTarget(r, depth)) {
      r.SetRenderMode(0);
      console->PushRenderTarget();
      r.SetRenderTarget(target, depth);
      r.ClearColor(0);
      r.ClearDepthStencil();
      if (reflection_camera != nullptr && !hb_level) {
        r.SetRenderMode(0);
        r.LockState(kAlphaBlend, 0);
        r.LockState(kCullMode, 0x901);
        for (int list : {0, 15, 5, 1}) r.DrawList(list, kFlagsClipped);
        r.UnlockState(kCullMode);
        r.UnlockState(kAlphaBlend);
      }
      CSky& sky = CSky::Get();
      sky.flags |= CSky::kReflectionFlag;
      r.LockState(kColourWrite, kRgb);
      sky.Render();
      r.UnlockState(kColourWrite);
      sky.flags &= ~CSky::kReflectionFlag;
      console->PopRenderTarget();
      SetScreenScale(r, target);
    }
  }
  water.SetTimeFromClock();
  water.SetUploadAll(true);
  r.SetRenderMode(0);
  if (console != nullptr) r.CopySurface(console->GetBackBuffer(), console->TempTexture(), 1.0f, 0);
  r.DrawList(9, kFlagsNoLights);
}

void CLevelRender::DrawRenderToTextureViews() {
  // Each view needs its record in the render-view table (a projection and
  // a settings object); the level's effects do not make such records yet,
  // so every list-10 entry is left undrawn, as an entry without a record
  // is.
  NoteStandIn("CLevelRender::DrawRenderToTextureViews");
  CVoxelEffect::Get().SetUploadAll(true);
}

uint64_t CLevelRender::LockedStates(const CRenderer& renderer) { return renderer.States().lockedBits; }
