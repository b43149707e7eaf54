#pragma once
// The program's choice of audio engine from its options:
//
//   "openal"    the default output device (fails when none opens)
//   "loopback"  OpenAL rendering headless on the main thread, into `out_path`
//               as a 48 kHz 16-bit stereo WAV when one is given
//   "record"    the call recorder (its calls to `call_log`)
//   "null"      silence
//   ""          the default device in a window, else the recorder
//
// A backend asked for by name that cannot start is an error (the caller
// exits non-zero); the default falls back to the recorder with a log line.
#include <cstdio>
#include <string>

namespace platform {

bool SelectProgramAudio(const std::string& name, bool windowed, const std::string& out_path, std::FILE* call_log,
                        std::string* chosen, std::string* error);
// Completes the output file and closes the OpenAL device, if either is open.
bool FinishProgramAudio(std::string* error);

}  // namespace platform
