// Debug console commands of voice chat and voice messages: Voice.Status,
// Voice.Start, Voice.Record SECONDS, Voice.Play, Voice.Stop, and the
// headless device's script: Voice.Headset on|off, Voice.Talk SECONDS.
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "platform/voice/audio_voice.h"
#include "platform/voice/headless_voice.h"
#include "ui/ui_manager.h"

namespace {

CVoiceChat& Chat() { return CNetSession::Get().voice_chat; }

// The scripted device while the headless library is in use, or the sound
// output's library with the scripted microphone; else null.
platform::HeadlessVoiceDevice* HeadlessDevice(CConsole& console, const char* command) {
  const bool scripted = &platform::VoiceLibrary() == &platform::HeadlessVoice() ||
                        (&platform::VoiceLibrary() == &platform::ProgramAudioVoice() &&
                         !platform::ProgramAudioVoice().Device().UsesMicrophone());
  if (!scripted) {
    console.Print("%s: only a scripted microphone is scripted", command);
    return nullptr;
  }
  // The same device in both cases, also when the sound output's library is the one in use.
  return &platform::HeadlessVoice().Device();
}

// The details go to the log; the console gets one short line with the state and the number of
// talkers.
void RunStatus(CConsole& console, uint32_t) {
  Chat().LogStatus();
  // The front end's talking flags, one per used slot, as the lobby and the
  // HUD show them.
  const CUIManager& ui = CUIManager::Get();
  // Each slot takes a digit and a separator. With 3 slots the array would have 7 bytes and read
  // like 1 0 1: the last separator is a terminator, and the last byte stays zero.
  char flags[2 * CUIManager::kTalkingSlots + 1] = {};
  for (int slot = 0; slot < CUIManager::kTalkingSlots; ++slot) {
    flags[2 * slot] = ui.IsTalking(slot) ? '1' : '0';
    flags[2 * slot + 1] = slot + 1 < CUIManager::kTalkingSlots ? ' ' : '\0';
  }
  LOG_INFO("voice", "talking flags of the used slots: %s%s", flags, ui.IsAnyoneTalking() ? " (someone talks)" : "");
  platform::AudioVoiceLibrary& audio = platform::ProgramAudioVoice();
  // The two libraries are compared by address, so the counts appear only while the sound output's
  // library is the one in use.
  if (&platform::VoiceLibrary() == &audio) {
    const platform::AudioVoiceDevice& device = audio.Device();
    uint64_t headsets = 0;
    for (uint32_t port = 0; port < platform::kVoicePorts; ++port) headsets += device.FramesPlayed(port);
    LOG_INFO("voice", "sound output: %llu frame(s) played on the speakers, %llu on headsets, %llu refused",
             static_cast<unsigned long long>(device.FramesPlayed(platform::kVoiceSpeakersOutput)),
             static_cast<unsigned long long>(headsets), static_cast<unsigned long long>(device.FramesRefused()));
  }
  console.Print("Voice.Status: %s, %u talker(s)", Chat().started != 0 ? "started" : "stopped",
                Chat().engine.talker_count);
}

void RunStart(CConsole& console, uint32_t) {
  // As a sign-in does: voice chat starts again, with its engine; on a
  // network not started yet (no multiplayer screen was reached), the
  // network starts first, as those screens start it.
  CNetSession& session = CNetSession::Get();
  if (session.network_started == 0) session.StartNetwork();
  CVoiceChat& chat = Chat();
  // Start returns true at once when voice chat already runs, with or without an engine, so it must
  // be stopped first to get a new engine.
  chat.Stop();
  // Start tests network_started itself, so a network that did not come up ends here as a refusal.
  const bool started = chat.Start(true);
  console.Print("Voice.Start: %s", started ? "started" : "refused");
  if (!started) LOG_INFO("voice", "Voice.Start: voice chat did not start (the network is not started?)");
}

void RunRecord(CConsole& console, uint32_t) {
  int seconds = 0;
  // The argument at index 1 needs a count of at least 2. GetArgInt fills seconds before its range
  // is tested, which is why the tests stand in this order.
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, seconds) || seconds < 1 || seconds > 15) {
    console.Print("Voice.Record: SECONDS (1 to 15)");
    return;
  }
  // RecordVoice gets milliseconds: 15 seconds become 15000.
  const bool recording = COnlineManager::Get().messages.RecordVoice(static_cast<uint32_t>(seconds) * 1000u);
  console.Print("Voice.Record: %s", recording ? "recording" : "refused");
}

void RunPlay(CConsole& console, uint32_t) {
  CMessageList& list = COnlineManager::Get().messages;
  if (list.voice_buffer == nullptr) {
    console.Print("Voice.Play: no voice message");
    LOG_INFO("voice", "Voice.Play: no voice message to play");
    return;
  }
  list.PlayVoice();
  // The outcome is read from the engine's playing flag, not from the call.
  console.Print("Voice.Play: %s", Chat().engine.playing != 0 ? "playing" : "refused");
}

// Prints stopped whether or not a message was being recorded or played.
void RunStop(CConsole& console, uint32_t) {
  COnlineManager::Get().messages.StopVoice();
  console.Print("Voice.Stop: stopped");
}

void RunHeadset(CConsole& console, uint32_t) {
  std::string state;
  int port = 0;
  // The port is optional and stays 0 when it is not given; a given one that is no number or lies
  // outside 0 to 3 refuses the whole command before any device is touched.
  if (console.GetArgCount() < 2 || !console.GetArgString(1, state) || (state != "on" && state != "off") ||
      (console.GetArgCount() > 2 && (!console.GetArgInt(2, port) || port < 0 || port > 3))) {
    console.Print("Voice.Headset: on|off [PORT]");
    return;
  }
  platform::HeadlessVoiceDevice* device = HeadlessDevice(console, "Voice.Headset");
  if (device == nullptr) return;
  device->SetCommunicator(static_cast<uint32_t>(port), state == "on");
  LOG_INFO("voice", "headless communicator %s at port %d", state == "on" ? "plugged in" : "pulled out", port);
}

void RunTalk(CConsole& console, uint32_t) {
  int seconds = 0;
  int port = 0;
  // Unlike Voice.Record, 0 seconds is allowed here and asks for 0 frames.
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, seconds) || seconds < 0 || seconds > 60 ||
      (console.GetArgCount() > 2 && (!console.GetArgInt(2, port) || port < 0 || port > 3))) {
    console.Print("Voice.Talk: SECONDS [PORT]");
    return;
  }
  platform::HeadlessVoiceDevice* device = HeadlessDevice(console, "Voice.Talk");
  if (device == nullptr) return;
  // Converts whole seconds to frames, rounding down: if a frame lasted 20 ms, 3 seconds would be
  // 3000 / 20 = 150. The upper bound of 60 keeps the product at 60000 or less.
  device->Talk(static_cast<uint32_t>(port), static_cast<uint32_t>(seconds) * 1000u / platform::kVoiceFrameMs);
  LOG_INFO("voice", "the headless microphone at port %d speaks the tone fixture for %d s", port, seconds);
}

// The lambda runs while the program's static objects are set up, so the commands are registered
// without a call from elsewhere; the constant only holds its result.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Voice.Status", "logs the voice engine, talkers, routing and talking", console, &RunStatus);
  CConsole::RegisterCommand("Voice.Start", "starts voice chat with its engine", console, &RunStart);
  CConsole::RegisterCommand("Voice.Record", "records a voice message: SECONDS", console, &RunRecord);
  CConsole::RegisterCommand("Voice.Play", "plays the voice message", console, &RunPlay);
  CConsole::RegisterCommand("Voice.Stop", "stops recording or playing the voice message", console, &RunStop);
  CConsole::RegisterCommand("Voice.Headset", "plugs the headless communicator in or out: on|off [PORT]", console,
                            &RunHeadset);
  CConsole::RegisterCommand("Voice.Talk", "the headless microphone speaks for SECONDS [PORT]", console, &RunTalk);
  return true;
}();

}  // namespace
