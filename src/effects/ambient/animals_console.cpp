// Debug-console commands of the ambient animals.
//
//   Effects.Animals               the bird emitters by kind, the live animals
//                                 per model against their caps, each
//                                 emitter's animals and limit, and the units
//                                 that scare animals this frame, then the
//                                 live gnats and flies and their sources
//   Effects.Scare X Y Z explosion|impact|hit
//                                 notes a disturbance at the point, as the
//                                 explosion, the bullet impact or the hit
//                                 with its sound would
#include <cmath>
#include <cstring>

#include "core/debug/console.h"
#include "effects/ambient/bird.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/bird_scare.h"
#include "effects/ambient/insects.h"

namespace {

// Only the low four bits are compared, so flags above them do not matter. The masked value must
// equal one kind exactly; anything else, zero included, reads "none".
const char* AnimalKindName(uint8_t kind) {
  switch (kind & 15) {
    case CBirdEmitter::kBuzzards: return "Buzzards";
    case CBirdEmitter::kRavens: return "Ravens";
    case CBirdEmitter::kChickens: return "Chickens";
    case CBirdEmitter::kRats: return "Rats";
    default: return "none";
  }
}

// Goes over the emitters twice, because the totals by kind are printed before the line of each
// emitter.
void PrintAmbientAnimals(CConsole& console, uint32_t) {
  int by_kind[4] = {0, 0, 0, 0};
  for (const CBirdEmitter* emitter : CBirdEmitter::Emitters()) {
    const uint8_t kind = emitter->Kind() & 15;
    // Each of the four low bits is tallied separately, so an emitter with a kind of 5 adds to both
    // the first and third figures, and the four together can exceed the emitter count.
    for (int bit = 0; bit < 4; ++bit)
      if ((kind & (1 << bit)) != 0) ++by_kind[bit];
  }
  console.Print("[Animals] emitters %d: buzzards %d, ravens %d, chickens %d, rats %d",
                CBirdEmitter::Emitters().Count(), by_kind[0], by_kind[1], by_kind[2], by_kind[3]);
  console.Print("[Animals] live: buzzards %d/%d, ravens %d/%d, chickens %d/%d",
                CBirdEmitter::LiveCount(CBirdEmitter::BuzzardModel()), CBirdEmitter::kMaxBuzzards,
                CBirdEmitter::LiveCount(CBirdEmitter::RavenModel()), CBirdEmitter::kMaxRavens,
                CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), CBirdEmitter::kMaxChickens);
  int index = 0;
  for (const CBirdEmitter* emitter : CBirdEmitter::Emitters()) {
    // Both tallies start afresh for each emitter. Taking off and flying away both count as flying,
    // while running takes a chicken whose run timer is still above 0.
    int flying = 0, running = 0;
    for (const CBird* bird : emitter->Birds()) {
      const CBird::State s = bird->GetState();
      flying += s == CBird::kTakingOff || s == CBird::kFlyingAway ? 1 : 0;
      running += bird->IsChicken() && bird->RunTimer() > 0.0f ? 1 : 0;
    }
    const Vector3 o = emitter->Origin();
    // The leading number is just the place in the list during this printout, not a lasting
    // identity. The hidden flag is shown separately because the kind's name ignores it.
    console.Print("[Animals] %d %s%s at (%.1f, %.1f, %.1f): %d alive (limit %d), %d flying, %d running", index++,
                  AnimalKindName(emitter->Kind()), (emitter->Kind() & CBirdEmitter::kHiddenFlock) != 0 ? " hidden" : "",
                  static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.z),
                  emitter->Birds().Count(), emitter->Limit(), flying, running);
  }
  // Counts the scarers that UnitCounts accepts, so the figure in brackets never exceeds the one
  // before it.
  int counting = 0;
  for (int32_t i = 0; i < CBirdEmitter::ScarerCount(); ++i)
    counting += CBirdEmitter::UnitCounts(CBirdEmitter::Scarers()[i], nullptr) ? 1 : 0;
  console.Print("[Animals] scarers this frame %d (%d that count)", CBirdEmitter::ScarerCount(), counting);
  // Gnats and flies each keep their own lists of live insects and of ready and cooling sources,
  // but both are shown against the same cap.
  const auto& gnats = CGnat::Kind();
  const auto& flies = CFly::Kind();
  console.Print("[Animals] gnats %d/%d (%d sources ready, %d cooling), flies %d/%d (%d sources ready, %d cooling)",
                gnats.live.Count(), kMaxInsects, gnats.ready.Count(), gnats.cooling.Count(), flies.live.Count(),
                kMaxInsects, flies.ready.Count(), flies.cooling.Count());
}

void ScareAmbientAnimals(CConsole& console, uint32_t) {
  Vector3 at{0.0f, 0.0f, 0.0f};
  // Argument 0 is the command's own name, so "Effects.Scare 10 0 -5 impact" makes five. A null
  // kind stands for too few arguments and stops the check below before any coordinate is read.
  const char* kind = console.GetArgCount() >= 5 ? console.GetArg(4) : nullptr;
  if (kind == nullptr || !console.GetArgFloat(1, at.x) || !console.GetArgFloat(2, at.y) ||
      !console.GetArgFloat(3, at.z) || !std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) {
    console.Print("usage: Effects.Scare X Y Z explosion|impact|hit");
    return;
  }
  // The words must match exactly, capitals included; any other word prints the usage and notes
  // nothing.
  if (std::strcmp(kind, "explosion") == 0) {
    ScareBirdsAtExplosion(at);
  } else if (std::strcmp(kind, "impact") == 0) {
    ScareBirdsAtImpact(at);
  } else if (std::strcmp(kind, "hit") == 0) {
    ScareBirdsAtHit(at);
  } else {
    console.Print("usage: Effects.Scare X Y Z explosion|impact|hit");
    return;
  }
  int noted = 0;
  // The first letter is enough here, since the kind has already matched one of three words that
  // begin differently.
  const BirdScare which = kind[0] == 'e' ? BirdScare::kExplosion : kind[0] == 'i' ? BirdScare::kImpact : BirdScare::kHit;
  // Asked only after the scare call above, so that the emitters have had the chance to note it.
  for (const CBirdEmitter* emitter : CBirdEmitter::Emitters()) noted += emitter->Noted(which) ? 1 : 0;
  console.Print("[Animals] %s at (%.1f, %.1f, %.1f) noted by %d emitters", kind, static_cast<double>(at.x),
                static_cast<double>(at.y), static_cast<double>(at.z), noted);
}

// Registration happens as a side effect of initialising this constant at program start. The two
// handlers have no outside linkage, so the pointers passed here are how the console reaches them.
const bool g_animals_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Effects.Animals", "prints the ambient animal emitters, live animals and scarers", console,
                            &PrintAmbientAnimals);
  CConsole::RegisterCommand("Effects.Scare", "notes an explosion, impact or hit at a point for the ambient animals",
                            console, &ScareAmbientAnimals);
  return true;
}();

}  // namespace
