#include "audio/sound_listener.h"

#include "audio/sound_system.h"
#include "core/debug/log.h"

namespace {
SoundListenerState g_listener;
}  // namespace

const SoundListenerState& CurrentSoundListener() { return g_listener; }

void CSoundSystem::SetListener(const Matrix44& view, const Vector3& velocity) {
  g_listener.matrix = view;
  g_listener.velocity = velocity;
  ++g_listener.sets;
  if (g_listener.sets == 1)
    LOG_INFO("audio", "listener first placed at (%.2f, %.2f, %.2f)", static_cast<double>(view.m[12]),
             static_cast<double>(view.m[13]), static_cast<double>(view.m[14]));
}
