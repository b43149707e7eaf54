// Reads untrusted bytes as the saved share of one AI action of the last
// classes of the action catalogue: the civilian throw, sorrow and
// self-preservation, the soldier's equip-stationary, activate-object, LDM
// and wall-hug, and the team's reform, shuffle and animation actions. The
// first byte picks the class; the rest is read as its reference pass (3)
// and its value pass (5), base fields, request and the class's own, as a
// snapshot holds them. Nothing may read past the bytes. A share that is
// taken writes its value pass again, and that share reads back into a fresh
// action of the class and writes the very same bits.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_sorrow_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/soldier_activate_object_action.h"
#include "ai/actions/soldier_equip_stationary_action.h"
#include "ai/actions/soldier_ldm_action.h"
#include "ai/actions/soldier_wall_hug_action.h"
#include "ai/actions/team_anim_action.h"
#include "ai/actions/team_reform_action.h"
#include "ai/actions/team_shuffle_action.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"

namespace {

const uint32_t kClassHashes[] = {
    CAICivilianThrowAction::ClassHash(),          CAICivilianSorrowAction::ClassHash(),
    CAICivilianSelfPreservationAction::ClassHash(), CAISoldierEquipStationaryAction::ClassHash(),
    CAISoldierActivateObject::ClassHash(),        CAISoldierLDMAction::ClassHash(),
    CAISoldierWallHugAction::ClassHash(),         CAITeamReformAction::ClassHash(),
    CAITeamShuffleAction::ClassHash(),            CAITeamAnimAction::ClassHash(),
};
constexpr size_t kClassCount = sizeof kClassHashes / sizeof kClassHashes[0];

struct ActionDeleter {
  void operator()(CAIAction* action) const { CAIActionManager::DestroyAction(action); }
};
using ActionPtr = std::unique_ptr<CAIAction, ActionDeleter>;

// The value pass written, as bytes, with its length in bits.
std::vector<uint8_t> WriteValues(CAIAction& action, uint32_t& bits) {
  std::vector<uint8_t> out(1 << 16);
  CBitBuffer stream(out.data(), static_cast<uint32_t>(out.size()), false);
  if (!action.Serialize(stream, 4) || stream.GetPosition() > stream.GetSize()) __builtin_trap();
  bits = stream.GetPosition();
  out.resize((bits + 7) / 8);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  const uint32_t hash = kClassHashes[data[0] % kClassCount];
  {
    ActionPtr action(table.CreateByHash(hash));
    if (action == nullptr) __builtin_trap();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::memcpy(bytes.get(), data + 1, size - 1);
    CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size - 1), false);
    const bool read = action->Serialize(stream, 3) && action->Serialize(stream, 5);
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    if (read) {
      uint32_t bits = 0;
      std::vector<uint8_t> first = WriteValues(*action, bits);
      // The written share has the children the reference pass counted: a
      // fresh action takes that count first, then the values.
      ActionPtr again(table.CreateByHash(hash));
      if (again == nullptr) __builtin_trap();
      std::vector<uint8_t> references(1 << 12);
      CBitBuffer refs_out(references.data(), static_cast<uint32_t>(references.size()), false);
      if (!action->Serialize(refs_out, 2)) __builtin_trap();
      CBitBuffer refs_in(references.data(), (refs_out.GetPosition() + 7) / 8, false);
      CBitBuffer values_in(first.data(), static_cast<uint32_t>(first.size()), false);
      if (!again->Serialize(refs_in, 3) || !again->Serialize(values_in, 5)) __builtin_trap();
      uint32_t bits_again = 0;
      const std::vector<uint8_t> second = WriteValues(*again, bits_again);
      if (bits_again != bits || second != first) __builtin_trap();
    }
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return 0;
}
