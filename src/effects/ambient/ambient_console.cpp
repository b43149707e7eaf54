// Debug-console command of the level's ambient effects.
//
//   Effects.Ambient   lists the tumbleweed emitters (live tumbleweeds, the
//                     most at once, whether the camera is near enough to
//                     spawn, the drift), the distant bird flocks (birds in
//                     flight, the most at once, born, drawn), the paper and
//                     leaves (pieces, capacity, near, drawn), their totals,
//                     and the level wind
//   Effects.Ambient off removes the level's tumbleweeds, distant bird flocks,
//                     paper and leaves (until the next level start), then
//                     lists what is left
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "effects/ambient/ambient_debris.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

// The run-time type decides, and the debris base class covers both paper and leaves. A null
// pointer fails all three casts and so counts as not ambient.
bool IsAmbientEffect(const CEnvironmentEffect* effect) {
  return dynamic_cast<const CTumbleweedEmitter*>(effect) != nullptr ||
         dynamic_cast<const CDistantBirdFlock*>(effect) != nullptr ||
         dynamic_cast<const CAmbientDebris*>(effect) != nullptr;
}

// Handles the optional word first and then runs on into the listing, so after "off" the same code
// reports what remains. Another word prints the usage and returns before anything is deleted or
// listed.
void AmbientCommand(CConsole& console, uint32_t) {
  if (console.GetArgCount() >= 2) {
    const char* word = console.GetArg(1);
    if (word == nullptr || std::strcmp(word, "off") != 0) {
      console.Print("usage: Effects.Ambient [off]");
      return;
    }
    CImpactManager& impacts = CImpactManager::Get();
    // Counted over both lists before the deletions, as the number removed is found by difference:
    // 12 effects before and 9 after print 3. Effects of other kinds stay in both counts and cancel
    // out.
    const int before = impacts.first_effects.Count() + impacts.second_effects.Count();
    impacts.first_effects.DeleteWhere(IsAmbientEffect);
    impacts.second_effects.DeleteWhere(IsAmbientEffect);
    console.Print("ambient effects off: %d removed",
                  before - impacts.first_effects.Count() - impacts.second_effects.Count());
  }
  int emitters = 0, alive = 0;
  // Tumbleweeds and bird flocks are looked for only in the first list, paper and leaves only in
  // the second, whereas the removal above goes through both. A new ambient kind needs its own loop
  // over the list that holds it, and a cast in IsAmbientEffect.
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects()) {
    const auto* emitter = dynamic_cast<CTumbleweedEmitter*>(effect);
    if (emitter == nullptr) continue;
    const Vector3& o = emitter->Origin();
    const bool near = emitter->CameraNear();
    const Vector3& drift = emitter->Drift();
    console.Print("tumbleweeds at (%.1f, %.1f, %.1f): %d of %d, %u spawned, %s, drift (%.2f, %.2f, %.2f)",
                  static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.z), emitter->Count(),
                  emitter->MaxCount(), emitter->Spawned(), near ? "near" : "far", static_cast<double>(drift.x),
                  static_cast<double>(drift.y), static_cast<double>(drift.z));
    ++emitters;
    alive += emitter->Count();
  }
  console.Print("%d tumbleweed emitters, %d tumbleweeds", emitters, alive);
  int flocks = 0, birds = 0;
  // A second pass over the same list keeps the flocks together below the tumbleweed totals,
  // however the two kinds are mixed in the list.
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects()) {
    const auto* flock = dynamic_cast<CDistantBirdFlock*>(effect);
    if (flock == nullptr) continue;
    const Vector3& o = flock->Origin();
    console.Print("distant birds at (%.1f, %.1f, %.1f): %d of %d, %u born, %d drawn", static_cast<double>(o.x),
                  static_cast<double>(o.y), static_cast<double>(o.z), flock->Count(), flock->Maximum(), flock->Born(),
                  flock->LastDrawn());
    ++flocks;
    birds += flock->Count();
  }
  console.Print("%d distant bird flocks, %d birds", flocks, birds);
  int papers = 0, sheets = 0, crowns = 0, leaves = 0;
  for (CEnvironmentEffect* effect : CImpactManager::Get().second_effects.Effects()) {
    const auto* debris = dynamic_cast<CAmbientDebris*>(effect);
    if (debris == nullptr) continue;
    // Debris that is not paper is reported as leaves, so a third kind of debris would be counted
    // under leaves until this test is extended.
    const bool paper = dynamic_cast<const CAmbientPaper*>(debris) != nullptr;
    const Vector3& c = debris->BoundsCentre();
    // The near flag and the drawn count are those left by the last Draw, not worked out here. The
    // started figure also includes pieces since removed, so it can exceed the capacity.
    console.Print("%s at (%.1f, %.1f, %.1f): %d of %d, %u started, %s, %d drawn", paper ? "paper" : "leaves",
                  static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z), debris->Count(),
                  debris->Capacity(), debris->Started(), debris->Near() ? "near" : "far", debris->LastDrawn());
    (paper ? papers : crowns) += 1;
    (paper ? sheets : leaves) += debris->Count();
  }
  console.Print("%d paper emitters, %d sheets; %d leaf emitters, %d leaves", papers, sheets, crowns, leaves);
  if (const CAmbientWind* wind = CParticleEffectManager::Get().LevelWind()) {
    // Each line is passed as an argument and not as the format, so a percent sign in it prints as
    // it stands.
    for (const std::string& line : wind->DebugLines()) console.Print("%s", line.c_str());
  } else {
    console.Print("[AmbientWind] none");
  }
}

// The initialiser registers the command during static initialisation, with no call from elsewhere;
// the constant exists only to make the lambda run.
const bool g_ambient_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Ambient", "lists the level's ambient effects with their counts and the wind; off removes them",
                            console, &AmbientCommand);
  return true;
}();

}  // namespace
