#pragma once
// The behaviours that speak to the player through the HUD:
//   CDisableUI ("[CDisableUIDescriptor]") switches one element of the
//     player's controls off or on while its trigger list holds ("Update"),
//     or once for good;
//   CSetHUD ("[CSetHUDDescriptor]") renames a faction's fire teams;
//   CDisplayMPMessage ("[CDisplayMPMessageDescriptor]") posts a localised
//     message to the HUD's message panel.
#include <cstdint>
#include <string>

#include "core/text/crc_string.h"
#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

class CDisableUI final : public CBehavior {
 public:
  static const uint32_t kOnDetectStateTrueCallback;
  static const uint32_t kOnDetectStateFalseCallback;

  ~CDisableUI() override;
  const char* GetClassName() const override { return "CDisableUI"; }
  void ReadParam(const char* key, const char* value) override;
  // Holds the list's condition and stores the flag; on waits for the list
  // (and, with "Update", for its end).
  void Activate(bool on) override;
  // The list's condition, held however the callbacks stand.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }
  bool OnDetectStateTrue();
  bool OnDetectStateFalse();
  std::string DescribeState() const override;

  uint32_t Element() const { return element_; }

 private:
  void Apply(bool disabled);

  uint32_t element_ = 0;
  uint8_t update_ = 0;
  uint8_t disable_ = 0;
  uint8_t tap_ = 0;
  uint8_t hold_ = 0;
  CTrigger condition_;
};

class CSetHUD final : public CBehavior {
 public:
  static constexpr uint32_t kNoChange = CrcStringConst("NO_CHANGE");
  const char* GetClassName() const override { return "CSetHUD"; }
  void ReadParam(const char* key, const char* value) override;
  // The named faction's fire teams take every name that is not "NO_CHANGE".
  bool OnActivate() override;

 private:
  uint32_t teams_[4] = {kNoChange, kNoChange, kNoChange, kNoChange};
  uint32_t faction_ = 0;
};

class CDisplayMPMessage final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CDisplayMPMessage"; }
  void ReadParam(const char* key, const char* value) override;
  // The key's localised text goes to the HUD's message panel.
  bool OnActivate() override;

 private:
  uint32_t key_ = 0;
};
