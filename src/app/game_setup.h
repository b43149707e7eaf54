#pragma once
// The record of what the "Game" state loads next and how.
#include <cstdint>
#include <cstring>

// Start command stored when the program was started without one; the front
// end's boot check recognises it.
inline constexpr const char* kNoStartCommand = "PA_NOTCOMMANDLINE";

class CGameSetup {
 public:
  static constexpr size_t kTextCapacity = 64;  // counts the terminator

  // Releases any previous record and creates a new one.
  static CGameSetup* Create();
  // The record; null before Create.
  static CGameSetup* Get();
  static void Release();

  // Turns a package name ("shell.pak", a level, a ".replay", a ".save") into
  // the record's settings.
  void RequestPackage(const char* name);

  const char* StartCommand() const { return start_command_; }
  // Stores at most 63 characters of `text`.
  void SetStartCommand(const char* text);
  bool HasStartCommand() const;

  bool FrontEndRequested() const { return front_end_request_ != 0; }
  bool FrontEndRequested2() const { return front_end_request2_ != 0; }
  void ClearFrontEndRequests() { front_end_request_ = front_end_request2_ = 0; }
  uint32_t CampaignId() const { return campaign_id_; }

 private:
  CGameSetup();

  uint8_t first_flag_ = 0;
  char package_name_[kTextCapacity] = {};
  uint8_t start_from_recording_ = 0;
  uint8_t saved_game_ = 0;
  uint8_t front_end_request_ = 0;
  uint8_t front_end_request2_ = 0;
  uint32_t campaign_id_ = 0;
  uint32_t level_id_ = 0;
  char start_command_[kTextCapacity] = {};
};

// Copies at most capacity - 1 characters and always terminates.
void CopyCapped(char* dest, size_t capacity, const char* text);
