// Reads arbitrary bytes as the reference lists of a snapshot, with a few live
// objects whose ids the references may name.
//
// Input: one byte choosing the id width (1..32), one byte of set-up flags,
// then the stream. Every reference read must be null or one of the live
// objects (of the list's class for a typed list), no list may grow past what
// the stream's bits can hold, and what was read writes and reads back the same.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/containers/list.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"

namespace {

class Unit : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "Unit"; }
};

class Prop : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "Prop"; }
};

struct World {
  std::vector<std::unique_ptr<CSerializable>> objects;
  bool Holds(const CSerializable* object) const {
    if (object == nullptr) return true;
    for (const auto& o : objects) {
      if (o.get() == object) return true;
    }
    return false;
  }
};

template <class T>
std::vector<T*> Values(const CList<T*>& list) {
  std::vector<T*> out;
  for (T* value : list) out.push_back(value);
  return out;
}

template <class T>
void CheckList(const World& world, const CList<T*>& list, size_t bitsAtStart) {
  const std::vector<T*> values = Values(list);
  if (values.size() > bitsAtStart) __builtin_trap();
  for (T* value : values) {
    if (!world.Holds(value)) __builtin_trap();
  }
  // Written back and read again, the list is the same.
  CBitBuffer out(16 + values.size() * 5 + 64);
  CList<T*> copy;
  for (T* value : values) copy.PushBack(value);
  SerializeObjectRefs(2, copy, out);
  out.SetPosition(0);
  CList<T*> again;
  if (!SerializeObjectRefs(3, again, out) || Values(again) != values) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = data[0] % 32 + 1;
  const uint8_t flags = data[1];

  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CSerializable::SetIdWidth(width);
  World world;
  {
    World& w = world;
    for (int i = 0; i < 12; ++i) {
      if (i % 3 == 2) {
        w.objects.push_back(std::make_unique<Prop>());
      } else {
        w.objects.push_back(std::make_unique<Unit>());
      }
    }
    // Some objects far from the table's range, found by the list walk.
    if (flags & 1) CSerializable::AssignId(w.objects[4].get(), 1000 + flags);
    if (flags & 2) CSerializable::AssignId(w.objects[7].get(), CSerializable::kMaxId);
    if (flags & 4) CSerializable::BuildIdTable(8 + (flags >> 4));
  }

  const size_t streamBytes = size - 2;
  std::unique_ptr<uint8_t[]> bytes(streamBytes > 0 ? new uint8_t[streamBytes] : nullptr);
  if (streamBytes > 0) std::memcpy(bytes.get(), data + 2, streamBytes);
  CBitBuffer stream(bytes.get(), streamBytes, false);

  for (int step = 0; step < 64 && stream.GetPosition() < stream.GetSize(); ++step) {
    const size_t bitsLeft = stream.GetSize() - stream.GetPosition();
    CList<CSerializable*> all;
    if (step % 2 == 0) {
      if (!SerializeObjectRefs(3, all, stream)) break;
      CheckList(world, all, bitsLeft);
    } else {
      CList<Unit*> units;
      if (!SerializeObjectRefList(3, units, stream)) break;
      for (Unit* unit : units) {
        if (unit != nullptr && !dynamic_cast<Unit*>(static_cast<CSerializable*>(unit))) __builtin_trap();
      }
      CheckList(world, units, bitsLeft);
    }
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  }

  world.objects.clear();
  CSerializable::FreeIdTable();
  CSerializable::ResetIds();
  return 0;
}
