// The binary data-tree form (little-endian): a 40-byte header ("LALA",
// version 1, 32 reserved bytes) and the root's scope block. A scope block is
// {u32 childCount, childCount child records}; a child record is {u32 name
// hash, u8 argumentCount, the arguments, the child's scope block}; an
// argument is {u8 0, u16 length, the text} or {u8 1, i32} or {u8 2, f32}.
// Any other argument code is an empty value without payload.
//
// The reader refuses data that end before a count, a value or a text they
// announce, and blocks nested too deeply, so a damaged count can neither make
// it allocate or recurse without bound nor pass for a whole tree. The writer
// refuses, before the file is touched, a tree the form cannot hold: a named
// variable, more than 255 arguments, a text longer than 65535 characters.
#include <bit>
#include <cstring>

#include "core/files/data_tree.h"
#include "core/files/file_stream.h"
#include "core/memory/mem_alloc.h"

namespace {

enum BinaryArgumentCode : uint8_t {
  kCodeString = 0,
  kCodeInteger = 1,
  kCodeFloat = 2,
  kCodeEmpty = 3,  // an atom without a value (read back as empty)
};

constexpr uint32_t kMaxArguments = 255;
constexpr uint32_t kMaxTextLength = 65535;

// Field-by-field little-endian writer over a stream; remembers a short write.
class BinaryWriter {
 public:
  explicit BinaryWriter(CFileStream& stream) : stream_(stream) {}
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void Bytes(const void* data, size_t count) {
    if (!ok_ || count == 0) return;
    ok_ = stream_.Write(data, 1, count) == count;
  }
  bool Ok() const { return ok_; }

 private:
  CFileStream& stream_;
  bool ok_ = true;
};

}  // namespace

uint32_t CPTree::ReadU32() {
  if (binaryRemaining_ < 4) {
    binaryShort_ = true;
    return 0;
  }
  const uint8_t* p = binaryCursor_;
  binaryCursor_ += 4;
  binaryRemaining_ -= 4;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t CPTree::ReadU16() {
  if (binaryRemaining_ < 2) {
    binaryShort_ = true;
    return 0;
  }
  const uint8_t* p = binaryCursor_;
  binaryCursor_ += 2;
  binaryRemaining_ -= 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint8_t CPTree::ReadU8() {
  if (binaryRemaining_ < 1) {
    binaryShort_ = true;
    return 0;
  }
  --binaryRemaining_;
  return *binaryCursor_++;
}

bool CPTree::ReadScopeBinary(CPTreeScope* scope, int depth) {
  if (depth > kPTreeMaxBinaryDepth) return false;
  const uint32_t childCount = ReadU32();
  for (uint32_t i = 0; i < childCount; ++i) {
    if (binaryShort_) return false;
    CPTreeScope* child = CPTreeScope::Create();
    const uint32_t nameHash = ReadU32();
    child->Init(nullptr, scope, nameHash);
    const uint32_t argumentCount = ReadU8();
    for (uint32_t a = 0; a < argumentCount && !binaryShort_; ++a) {
      CPTreeAtom* atom = CPTreeAtom::Create();
      switch (ReadU8()) {
        case kCodeInteger:
          atom->SetInteger(static_cast<int32_t>(ReadU32()));
          break;
        case kCodeFloat:
          atom->SetFloat(std::bit_cast<float>(ReadU32()));
          break;
        case kCodeString: {
          const uint32_t length = ReadU16();
          if (length > binaryRemaining_) {
            binaryShort_ = true;
            break;
          }
          char* text = static_cast<char*>(MemAlloc(length + 1));
          std::memcpy(text, binaryCursor_, length);
          text[length] = 0;
          binaryCursor_ += length;
          binaryRemaining_ -= length;
          atom->SetString(text);
          MemFree(text);
          break;
        }
        default:
          break;
      }
      child->Arguments().PushBack(atom);
    }
    if (!ReadScopeBinary(child, depth + 1)) return false;
  }
  return !binaryShort_;
}

bool CPTree::CanWriteBinary(CPTreeScope* scope, int depth) {
  if (depth > kPTreeMaxBinaryDepth) {
    SetLastError("Scope '%s' is nested too deeply for the binary form", scope->GetName());
    return false;
  }
  for (CPTreeAtom* member : scope->Members()) {
    if (member->Kind() != kPTreeKindScope) {
      SetLastError("Variable '%s' has no binary form", member->Name() ? member->Name() : "");
      return false;
    }
    CPTreeScope* child = member->GetScope();
    if (static_cast<uint32_t>(child->Arguments().Count()) > kMaxArguments) {
      SetLastError("Scope '%s' has more than 255 arguments", child->GetName());
      return false;
    }
    for (const CPTreeAtom* argument : child->Arguments()) {
      if (argument->AtomicType() == kPTreeTypeScope) {
        SetLastError("Scope '%s' has a scope as argument", child->GetName());
        return false;
      }
      if (argument->AtomicType() == kPTreeTypeString) {
        const char* text = argument->GetString();
        if (text && std::strlen(text) > kMaxTextLength) {
          SetLastError("Scope '%s' has a text longer than 65535 characters", child->GetName());
          return false;
        }
      }
    }
    if (!CanWriteBinary(child, depth + 1)) return false;
  }
  return true;
}

bool CPTree::WriteScopeBinary(CFileStream& stream, CPTreeScope* scope) {
  if (!scope) return false;
  scope->ResetCursors();
  BinaryWriter out(stream);
  out.U32(static_cast<uint32_t>(scope->Members().Count()));
  for (CPTreeAtom* member : scope->Members()) {
    if (member->Kind() != kPTreeKindScope) return false;  // a variable has no binary form
    CPTreeScope* child = member->GetScope();
    const uint32_t argumentCount = static_cast<uint32_t>(child->Arguments().Count());
    if (argumentCount > kMaxArguments) return false;
    out.U32(child->NameHash());
    out.U8(static_cast<uint8_t>(argumentCount));
    for (const CPTreeAtom* argument : child->Arguments()) {
      switch (argument->AtomicType()) {
        case kPTreeTypeInteger:
          out.U8(kCodeInteger);
          out.U32(static_cast<uint32_t>(argument->GetInteger()));
          break;
        case kPTreeTypeFloat:
          out.U8(kCodeFloat);
          out.U32(std::bit_cast<uint32_t>(argument->GetFloat()));
          break;
        case kPTreeTypeString: {
          const char* text = argument->GetString();
          const size_t length = text ? std::strlen(text) : 0;
          if (length > kMaxTextLength) return false;
          out.U8(kCodeString);
          out.U16(static_cast<uint16_t>(length));
          out.Bytes(text, length);
          break;
        }
        case kPTreeTypeNone:
          out.U8(kCodeEmpty);
          break;
        default:
          return false;
      }
    }
    if (!out.Ok() || !WriteScopeBinary(stream, child)) return false;
  }
  return out.Ok();
}

bool CPTree::SaveBinary(const char* name) {
  // A tree the form cannot hold is refused before the file is touched, with
  // the reason in LastError().
  lastError_[0] = '\0';
  if (!CanWriteBinary(&root_, 0)) return false;
  CFileStream stream(name, "wb");
  if (!stream.IsOpen()) {
    SetLastError("Unable to open file '%s'", name);
    return false;
  }
  BinaryWriter out(stream);
  out.U32(kPTreeBinaryMagic);
  out.U32(kPTreeBinaryVersion);
  const uint8_t reserved[32] = {};
  out.Bytes(reserved, sizeof reserved);
  return out.Ok() && WriteScopeBinary(stream, &root_);
}
