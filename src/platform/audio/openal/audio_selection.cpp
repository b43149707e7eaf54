/*
 * Chooses the program's audio backend and shuts the OpenAL one down at the end. The OpenAL device
 * is installed only once it has opened and taken its output file; otherwise the choice ends in an
 * error or in the recorder.
 */
#include "platform/audio/openal/audio_selection.h"

#include "core/debug/log.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal/openal_device.h"

namespace platform {

bool SelectProgramAudio(const std::string& name, bool windowed, const std::string& out_path, std::FILE* call_log,
                        std::string* chosen, std::string* error) {
  if (!out_path.empty() && name != "loopback") {
    *error = "--audio-out needs --audio loopback";
    return false;
  }
  if (name == "record" || name == "null") {
    *chosen = name;
    return SelectAudioBackend(name, call_log);
  }
  if (name == "openal" || name == "loopback" || (name.empty() && windowed)) {
    OpenAlAudioDevice& device = ProgramOpenAlDevice();
    const bool loopback = name == "loopback";
    std::string why;
    if (device.Open(loopback ? OpenAlAudioDevice::Output::kLoopback : OpenAlAudioDevice::Output::kDevice, &why) &&
        (out_path.empty() || device.SetOutputFile(out_path, &why))) {
      SetAudioDevice(&device);
      *chosen = loopback ? "loopback" : "openal";
      LOG_INFO(logcat::kAudio, "audio output: %s (OpenAL %s)%s%s", device.DeviceName().c_str(),
               device.Version().c_str(), out_path.empty() ? "" : " into ", out_path.c_str());
      return true;
    }
    device.Close();
    // Only the unnamed default goes on to the recorder; a backend asked for by name reports `why`.
    if (!name.empty()) {
      *error = why;
      return false;
    }
    LOG_INFO(logcat::kAudio, "no audio device (%s); the call recorder stands in", why.c_str());
  }
  *chosen = "record";
  return SelectAudioBackend("record", call_log);
}

bool FinishProgramAudio(std::string* error) {
  OpenAlAudioDevice& device = ProgramOpenAlDevice();
  // The recorder takes over before the device closes, so later audio calls do not reach a closed
  // device. Another installed backend is left in place.
  if (&AudioDevice() == &device) SetAudioDevice(&ProgramAudioRecorder());
  const bool ok = device.FinishOutputFile(error);
  device.Close();
  return ok;
}

}  // namespace platform
