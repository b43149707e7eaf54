#include "foundation/play_object_stand_in.h"

#include "core/serial/object_ref.h"
#include "foundation/class_table.h"

// Even passes write and odd passes read, the link before the value; any other pass leaves both
// stream and object untouched.
void CPlayObjectStandIn::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: WriteObjectRef(stream, link); break;
    case 3: link = ReadObjectRef(stream); break;
    case 4: stream.WriteBits(value, 32); break;
    case 5: value = stream.ReadBits(32); break;
    default: break;
  }
}

namespace {

// The index is a template argument so that each instantiation has its own Create function and
// reports its own class index.
template <int Index>
class TPlainPlayObject : public CPlayObjectStandIn {
 public:
  static CSerializable* Create() { return CreateClassTableObject<TPlainPlayObject>(); }
  const char* GetClassName() const override { return "PlainPlayObject"; }
  int GetClassIndex() const override { return Index; }
};

}  // namespace

CClassTable& ClassTableWithPlainObjects() {
  static CClassTable table;
  // The static initialiser fills the table once, on the first call.
  static const bool built = [] {
    const CClassTable& program = CClassTable::Get();
    for (int index = 0; index < kPlayCreatedClassCount; ++index) {
      const CClassTable::Entry* entry = program.EntryAt(index);
      CClassTable::Factory factory = entry != nullptr ? entry->factory : nullptr;
      if (index == kPlainObjectClassA) factory = &TPlainPlayObject<kPlainObjectClassA>::Create;
      if (index == kPlainObjectClassB) factory = &TPlainPlayObject<kPlainObjectClassB>::Create;
      table.Register(kPlayCreatedClassNames[index], factory);
    }
    return true;
  }();
  (void)built;
  return table;
}
