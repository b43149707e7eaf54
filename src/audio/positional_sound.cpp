#include "audio/positional_sound.h"

#include "core/debug/stand_in.h"

namespace {
std::vector<CSoundSource::Cue>& Cues() {
  static std::vector<CSoundSource::Cue> cues;
  return cues;
}
int g_live_sources = 0;
uint32_t g_next_handle = 1;
// The list keeps the newest cues only.
constexpr size_t kKeptCues = 256;

void Note(uint32_t cue, const Vector3& position, bool loop) {
  auto& cues = Cues();
  if (cues.size() >= kKeptCues) cues.erase(cues.begin());
  cues.push_back(CSoundSource::Cue{cue, position, loop});
}
}  // namespace

CSoundSource* CSoundSource::Take(int kind, const Vector3& position) {
  NoteStandIn("CSoundSource::Take");
  auto* source = new CSoundSource;
  source->kind = kind;
  source->position = position;
  ++g_live_sources;
  return source;
}

void CSoundSource::Release() {
  if (--refs_ > 0) return;
  --g_live_sources;
  delete this;
}

void CSoundSource::Place(const Vector3& at, const Vector3& moving) {
  position = at;
  velocity = moving;
}

void CSoundSource::Stop() { loop_handle_ = 0; }

void CSoundSource::Play(uint32_t cue) {
  NoteStandIn("CSoundSource::Play");
  if (cue != 0) Note(cue, position, false);
}

void CSoundSource::PlayWithVariable(uint32_t cue, const char*, float) { Play(cue); }

uint32_t CSoundSource::StartLoop(uint32_t cue) {
  NoteStandIn("CSoundSource::StartLoop");
  if (cue == 0) return 0;
  Note(cue, position, true);
  loop_handle_ = g_next_handle++;
  if (g_next_handle == 0) g_next_handle = 1;
  return loop_handle_;
}

void CSoundSource::StopLoop(uint32_t handle) {
  if (handle == loop_handle_) loop_handle_ = 0;
}

const std::vector<CSoundSource::Cue>& CSoundSource::CuesPlayed() { return Cues(); }
void CSoundSource::ClearCuesPlayed() { Cues().clear(); }
int CSoundSource::LiveCount() { return g_live_sources; }
