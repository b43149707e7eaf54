// Feeds arbitrary text to the in-engine cinematic's command-table reader:
// whatever the rows, every track that is kept can be found by its key from
// the roots, each of its targets is a kept track, and nothing is left
// behind when the cinematic goes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cinematics/cinematic.h"
#include "cinematics/cinematic_track.h"
#include "core/debug/log.h"

namespace {

void CheckCommandTrackForest(const CCinematic& cinematic, const CCinematicTrack* track) {
  if (cinematic.FindTrack(track->command->key) == nullptr) __builtin_trap();
  for (const CCinematicTrack::WaitEntry& entry : track->wait_list)
    if (cinematic.FindTrack(entry.track->command->key) != entry.track) __builtin_trap();
  for (const CCinematicTrack* dependent : track->dependents) {
    if (dependent->parent != track) __builtin_trap();
    CheckCommandTrackForest(cinematic, dependent);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  auto* cinematic = new CCinematic(nullptr);
  cinematic->leaves_record = false;
  cinematic->ReadCommandTable(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const CCinematicTrack* root : cinematic->Roots()) {
    if (root->parent != nullptr || !root->command->targets.IsEmpty()) __builtin_trap();
    CheckCommandTrackForest(*cinematic, root);
  }
  (void)cinematic->TrackLines();
  delete cinematic;
  return 0;
}
