/*
 * Runs voice in 20 ms frames: ProcessStep works out how many are due and StepFrame handles one,
 * first chat capture, then the voice message, then the remote talkers. Received frames wait in a
 * ring for each talker between SubmitFrame and PlayTalker, and encoded chat leaves through the
 * notify object. A port has to be registered, and a mode other than idle enabled, before
 * SetPortMode accepts it. Recording and playing a message share one codec, one position and one
 * pending report, so one message runs at a time and its end is told in a later ProcessStep.
 */
#include "platform/voice/codec_voice_engine.h"

#include <cstring>

#include "platform/clock/clock.h"
#include "platform/voice/voice_message_format.h"

namespace platform {

uint32_t IVoiceDevice::NowMs() { return Clock().TickCount(); }

CodecVoiceEngine::CodecVoiceEngine(IVoiceDevice& device, uint32_t capacity)
    : device_(device), capacity_(capacity < kMaxTalkers ? capacity : kMaxTalkers) {}

CodecVoiceEngine::Talker* CodecVoiceEngine::Find(const VoiceTalkerId& id) {
  for (Talker& talker : talkers_)
    if (talker.used && talker.id == id) return &talker;
  return nullptr;
}

int32_t CodecVoiceEngine::RegisterNotify(IVoiceNotify* notify) {
  notify_ = notify;
  return kVoiceOk;
}

int32_t CodecVoiceEngine::EnableMode(uint32_t mode) {
  if (mode > kVoiceModeLoopback) return kVoiceInvalidArgument;
  modes_enabled_ |= 1u << mode;
  return kVoiceOk;
}

int32_t CodecVoiceEngine::RegisterLocalTalker(uint32_t port) {
  if (port >= kVoicePorts) return kVoiceInvalidArgument;
  if (!local_codec_.Ok()) return kVoiceFail;
  ports_[port].registered = true;
  ports_[port].reported_present = device_.CommunicatorPresent(port);
  return kVoiceOk;
}

int32_t CodecVoiceEngine::GetPortMode(uint32_t port, uint32_t* mode) {
  if (port >= kVoicePorts || mode == nullptr) return kVoiceInvalidArgument;
  *mode = ports_[port].mode;
  return kVoiceOk;
}

int32_t CodecVoiceEngine::SetPortMode(uint32_t port, uint32_t mode) {
  if (port >= kVoicePorts || mode > kVoiceModeLoopback) return kVoiceInvalidArgument;
  if (mode != kVoiceModeIdle && (modes_enabled_ & (1u << mode)) == 0) return kVoiceFail;
  if (!ports_[port].registered) return kVoiceFail;
  ports_[port].mode = mode;
  UpdateCapture();
  return kVoiceOk;
}

int32_t CodecVoiceEngine::SetVoiceMask(uint32_t port, const float mask[4]) {
  if (port >= kVoicePorts || mask == nullptr) return kVoiceInvalidArgument;
  std::memcpy(ports_[port].mask, mask, sizeof ports_[port].mask);
  return kVoiceOk;
}

int32_t CodecVoiceEngine::GetCommunicatorStatus(uint32_t port, VoiceCommunicatorStatus* status) {
  if (port >= kVoicePorts || status == nullptr) return kVoiceInvalidArgument;
  status->words[0] = device_.CommunicatorPresent(port) ? 0u : 1u;
  status->words[1] = 0;
  return kVoiceOk;
}

int32_t CodecVoiceEngine::Setting(uint32_t value) { return value == kVoiceSettingValue ? kVoiceOk : kVoiceFail; }

int32_t CodecVoiceEngine::RegisterRemoteTalker(const VoiceTalkerId& id) {
  if (Find(id) != nullptr) return kVoiceOk;
  for (uint32_t i = 0; i < capacity_; ++i) {
    Talker& talker = talkers_[i];
    if (talker.used) continue;
    if (!talker.codec.Ok()) return kVoiceFail;
    talker.used = true;
    talker.id = id;
    talker.codec.Reset();
    talker.head = talker.queued = 0;
    talker.playing = false;
    for (float& e : talker.energy) e = 0.0f;
    talker.energy_at = 0;
    for (uint32_t& p : talker.priority) p = kVoicePriorityMute;
    talker.stats = VoiceTalkerStats{};
    return kVoiceOk;
  }
  return kVoiceFail;
}

int32_t CodecVoiceEngine::UnregisterRemoteTalker(const VoiceTalkerId& id) {
  Talker* talker = Find(id);
  if (talker == nullptr) return kVoiceFail;
  talker->used = false;
  return kVoiceOk;
}

bool CodecVoiceEngine::IsTalking(const VoiceTalkerId& id) {
  Talker* talker = Find(id);
  if (talker == nullptr) return false;
  float sum = 0.0f;
  for (float e : talker->energy) sum = sum + e;
  return sum / static_cast<float>(kEnergyFrames) > kActivityEnergy;
}

int32_t CodecVoiceEngine::SetPlaybackPriority(const VoiceTalkerId& id, uint32_t output, uint32_t priority) {
  if (output >= kVoiceOutputs) return kVoiceInvalidArgument;
  Talker* talker = Find(id);
  if (talker == nullptr) return kVoiceFail;
  talker->priority[output] = priority;
  return kVoiceOk;
}

int32_t CodecVoiceEngine::SubmitFrame(const VoiceTalkerId& id, const uint8_t* frame, size_t size) {
  if (frame == nullptr || size < kVoiceCodecBytes) return kVoiceInvalidArgument;
  Talker* talker = Find(id);
  if (talker == nullptr) return kVoiceFail;
  ++talker->stats.frames_submitted;
  if (talker->queued == kJitterFrames) {
    // A full buffer drops its oldest frame: the talker stays current.
    talker->head = (talker->head + 1) % kJitterFrames;
    --talker->queued;
    ++talker->stats.frames_dropped;
  }
  std::memcpy(talker->queue[(talker->head + talker->queued) % kJitterFrames], frame, kVoiceCodecBytes);
  ++talker->queued;
  return kVoiceOk;
}

bool CodecVoiceEngine::TalkerStats(const VoiceTalkerId& id, VoiceTalkerStats* stats) {
  Talker* talker = Find(id);
  if (talker == nullptr) return false;
  if (stats != nullptr) *stats = talker->stats;
  return true;
}

bool CodecVoiceEngine::Capturing(uint32_t port) const {
  const Port& p = ports_[port];
  if (!p.registered) return false;
  if (operation_ == Operation::kRecord && message_port_ == port) return true;
  return p.mode == kVoiceModeChat;
}

void CodecVoiceEngine::UpdateCapture() {
  for (uint32_t port = 0; port < kVoicePorts; ++port) {
    const bool on = Capturing(port);
    if (on != capturing_[port]) {
      capturing_[port] = on;
      device_.SetCapturing(port, on);
    }
  }
}

int32_t CodecVoiceEngine::RecordMessage(uint32_t port, uint32_t longest_ms, uint32_t size, uint8_t* buffer) {
  if (port >= kVoicePorts || buffer == nullptr || !ports_[port].registered) return kVoiceInvalidArgument;
  if (operation_ != Operation::kNone || ports_[port].mode != kVoiceModeMessage) return kVoiceFail;
  uint32_t capacity = VoiceMessageCapacity(size);
  const uint32_t by_time = longest_ms / kVoiceFrameMs;
  if (by_time < capacity) capacity = by_time;
  if (capacity == 0) return kVoiceInvalidArgument;
  operation_ = Operation::kRecord;
  report_ = Report::kNone;
  message_port_ = port;
  message_capacity_ = capacity;
  message_frame_ = 0;
  record_buffer_ = buffer;
  play_buffer_ = nullptr;
  message_codec_.Reset();
  UpdateCapture();
  return kVoiceOk;
}

int32_t CodecVoiceEngine::PlayMessage(uint32_t port, uint32_t size, const uint8_t* buffer, uint32_t speakers) {
  if (port >= kVoicePorts || !ports_[port].registered) return kVoiceInvalidArgument;
  if (operation_ != Operation::kNone || ports_[port].mode != kVoiceModeMessage) return kVoiceFail;
  VoiceMessageHeader header;
  // The attachment came from the service: its header must fit its buffer.
  if (ReadVoiceMessageHeader(buffer, size, &header) != nullptr) return kVoiceInvalidArgument;
  operation_ = Operation::kPlay;
  report_ = Report::kNone;
  message_port_ = port;
  message_frames_ = header.frames;
  message_frame_ = 0;
  message_output_ = speakers != 0 ? kVoiceSpeakersOutput : port;
  play_buffer_ = buffer;
  record_buffer_ = nullptr;
  message_codec_.Reset();
  return kVoiceOk;
}

void CodecVoiceEngine::FinishMessage(Report report) {
  operation_ = Operation::kNone;
  record_buffer_ = nullptr;
  play_buffer_ = nullptr;
  report_ = report;
  UpdateCapture();
}

int32_t CodecVoiceEngine::StopMessage(uint32_t port) {
  if (port >= kVoicePorts) return kVoiceInvalidArgument;
  if (operation_ != Operation::kNone && port != message_port_) return kVoiceFail;
  // The stop is reported (slot 5) in the next processing step.
  FinishMessage(Report::kClear);
  return kVoiceOk;
}

void CodecVoiceEngine::CaptureChat(uint32_t port) {
  int16_t samples[kVoiceFrameSamples];
  if (!device_.CaptureFrame(port, samples)) return;
  if (FrameEnergy(samples, kVoiceFrameSamples) <= kActivityEnergy) return;
  uint8_t cell[kVoiceCellBytes] = {};
  if (!local_codec_.Encode(samples, cell)) return;
  cell[kVoiceCodecBytes] = sequence_++;
  ++local_frames_;
  if (notify_ != nullptr) notify_->OnLocalVoiceData(port, kVoiceCellBytes, cell);
}

void CodecVoiceEngine::RecordFrame() {
  int16_t samples[kVoiceFrameSamples] = {};
  // Silence is recorded as well: the message keeps its length.
  if (!device_.CommunicatorPresent(message_port_) || !device_.CaptureFrame(message_port_, samples))
    std::memset(samples, 0, sizeof samples);
  uint8_t* frame = record_buffer_ + kVoiceMessageHeaderBytes + static_cast<size_t>(message_frame_) * kVoiceCodecBytes;
  if (!message_codec_.Encode(samples, frame)) std::memset(frame, 0, kVoiceCodecBytes);
  ++message_frame_;
  VoiceMessageHeader header;
  header.frames = static_cast<uint16_t>(message_frame_);
  header.recorded_length = VoiceMessageLength(message_frame_);
  WriteVoiceMessageHeader(header, record_buffer_);
  if (message_frame_ >= message_capacity_) FinishMessage(Report::kStop);
}

void CodecVoiceEngine::PlayMessageFrame() {
  if (message_frame_ >= message_frames_) {
    FinishMessage(Report::kStop);
    return;
  }
  int16_t samples[kVoiceFrameSamples];
  const uint8_t* frame = play_buffer_ + kVoiceMessageHeaderBytes + static_cast<size_t>(message_frame_) * kVoiceCodecBytes;
  if (message_codec_.Decode(frame, samples)) device_.PlayFrame(message_output_, samples);
  ++message_frame_;
}

void CodecVoiceEngine::PlayTalker(Talker& talker) {
  float energy = 0.0f;
  if (talker.queued == 0) talker.playing = false;
  if (talker.queued > 0 && (talker.playing || talker.queued >= 2)) {
    talker.playing = true;
    int16_t samples[kVoiceFrameSamples];
    if (talker.codec.Decode(talker.queue[talker.head], samples)) {
      ++talker.stats.frames_decoded;
      energy = FrameEnergy(samples, kVoiceFrameSamples);
      for (uint32_t output = 0; output < kVoiceOutputs; ++output)
        if (talker.priority[output] == kVoicePriorityPlay) device_.PlayFrame(output, samples);
    }
    talker.head = (talker.head + 1) % kJitterFrames;
    --talker.queued;
  }
  talker.energy[talker.energy_at] = energy;
  talker.energy_at = (talker.energy_at + 1) % kEnergyFrames;
}

void CodecVoiceEngine::StepFrame() {
  for (uint32_t port = 0; port < kVoicePorts; ++port) {
    if (!ports_[port].registered || !device_.CommunicatorPresent(port)) continue;
    if (ports_[port].mode == kVoiceModeChat) CaptureChat(port);
  }
  if (operation_ == Operation::kRecord)
    RecordFrame();
  else if (operation_ == Operation::kPlay)
    PlayMessageFrame();
  for (Talker& talker : talkers_)
    if (talker.used) PlayTalker(talker);
}

int32_t CodecVoiceEngine::ProcessStep() {
  // Communicator changes of the registered ports.
  for (uint32_t port = 0; port < kVoicePorts; ++port) {
    Port& p = ports_[port];
    if (!p.registered) continue;
    const bool present = device_.CommunicatorPresent(port);
    if (present == p.reported_present) continue;
    p.reported_present = present;
    if (notify_ != nullptr) notify_->OnCommunicatorStatus(port, present ? 0u : 1u);
  }
  // The end of a voice message, reported once (the report may stop again,
  // nested, which asks for the next report).
  const Report report = report_;
  report_ = Report::kNone;
  if (notify_ != nullptr && report == Report::kStop) notify_->OnVoiceMessageStop();
  if (notify_ != nullptr && report == Report::kClear) notify_->OnVoiceMessageClear();

  const uint32_t now = device_.NowMs();
  if (!have_step_) {
    have_step_ = true;
    last_step_ms_ = now;
    return kVoiceOk;
  }
  uint32_t due = (now - last_step_ms_) / kVoiceFrameMs;
  if (due > kMaxFramesPerStep) {
    // A long pause is not made up: voice goes on from now.
    due = kMaxFramesPerStep;
    last_step_ms_ = now;
  } else {
    last_step_ms_ += due * kVoiceFrameMs;
  }
  for (uint32_t k = 0; k < due; ++k) StepFrame();
  return kVoiceOk;
}

}  // namespace platform
