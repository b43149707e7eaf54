/*
 * Reads and writes a directory's signed list of file names and their signatures. The layout is
 * magic, version and count, then length-prefixed names and signatures, then a trailer signature
 * over all bytes before it. The writer and Open compute that trailer with the same helper, and
 * Open compares its own result with the stored one before parsing. Entries are gathered in a local
 * list and handed to the object only when the whole file has passed, after which Locate searches
 * them.
 */
#include "platform/signature/content_signature_set.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/signature/signature_service.h"

namespace platform {
namespace {

constexpr uint8_t kMagic[4] = {'C', 'S', 'I', 'G'};
// The length is stored in one byte, so 255 is the most the format can carry.
constexpr size_t kMaxNameLength = 255;
// Must not exceed 255 either, since the writer narrows the signature length to one byte.
constexpr size_t kMaxStoredSignature = kOnlineSignatureSize;
// Header and entries at their largest, plus the trailing signature.
constexpr size_t kMaxSetFileSize =
    12 + kMaxContentSignatureEntries * (2 + kMaxNameLength + kMaxStoredSignature) + kContentSignatureSize;

// Folds A-Z only and does not depend on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Least significant byte first: 0x01020304 is stored as 04 03 02 01, the order Reader::U32
// expects.
void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Signs bytes with the installed service's content kind.
bool SignContent(const std::vector<uint8_t>& bytes, uint8_t* out) {
  ISignatureService& service = SignatureService();
  // The callers pass a buffer of exactly kContentSignatureSize bytes, so a service with another
  // size is turned down before it computes anything.
  if (service.SignatureSize(kSignatureKindContent) != kContentSignatureSize) return false;
  auto computation = service.Begin(kSignatureKindContent);
  if (!computation) return false;
  if (!computation->Update(bytes.data(), bytes.size())) return false;
  return computation->End(out, kContentSignatureSize);
}

// Reads fields off a byte span; every read is bounds-checked.
class Reader {
 public:
  // Keeps a view, not a copy, so the bytes must outlive the reader. A failed read leaves the
  // position and the output untouched.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool U8(uint8_t* value) {
    if (Left() < 1) return false;
    *value = bytes_[pos_++];
    return true;
  }
  bool U32(uint32_t* value) {
    if (Left() < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value |= uint32_t{bytes_[pos_++]} << (8 * i);
    return true;
  }
  bool Take(size_t size, std::span<const uint8_t>* out) {
    if (Left() < size) return false;
    *out = bytes_.subspan(pos_, size);
    pos_ += size;
    return true;
  }
  // Cannot wrap, because pos_ advances only after a check against this value.
  size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Returns false so that a caller can report and leave in one statement; the text is dropped when
// no error string is given.
bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

bool IsPlainContentFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (char c : name) {
    // Leaves printable ASCII without separators or colon. Bytes from 0x80 up fail either way: as
    // signed char they are below 0x20, as unsigned above 0x7E.
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool ContentSignatureSet::Open(const std::filesystem::path& directory, std::string* error) {
  Close();
  const std::filesystem::path path = directory / kContentSignatureSetFileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Fail(error, "no signature set '" + path.string() + "'");
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Fail(error, "cannot size the signature set '" + path.string() + "': " + ec.message());
  // Checked before the buffer is allocated, so an oversized file cannot dictate how much memory is
  // taken.
  if (size > kMaxSetFileSize) return Fail(error, "the signature set '" + path.string() + "' is too large");
  // 12 is the magic, version and count at four bytes each. This minimum also keeps the subtraction
  // that yields the body size from wrapping.
  if (size < 12 + kContentSignatureSize) return Fail(error, "the signature set '" + path.string() + "' is too short");

  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream file(path, std::ios::binary);
  // The read fails if the file has shrunk since it was sized, and the peek catches one that has
  // grown.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      file.peek() != std::ifstream::traits_type::eof()) {
    return Fail(error, "cannot read the signature set '" + path.string() + "'");
  }

  // The list's own signature comes first: nothing of it is parsed before that.
  const size_t body = bytes.size() - kContentSignatureSize;
  uint8_t computed[kContentSignatureSize] = {};
  std::vector<uint8_t> signed_part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(body));
  if (!SignContent(signed_part, computed) || !SignaturesMatch(computed, bytes.data() + body, kContentSignatureSize)) {
    return Fail(error, "the signature set '" + path.string() + "' does not verify");
  }

  // Spans the body only, so the trailer can never be read as an entry.
  Reader reader(std::span<const uint8_t>(bytes.data(), body));
  std::span<const uint8_t> magic;
  uint32_t version = 0;
  uint32_t count = 0;
  if (!reader.Take(4, &magic) || !std::equal(magic.begin(), magic.end(), kMagic) || !reader.U32(&version) ||
      version != kContentSignatureSetVersion || !reader.U32(&count) || count > kMaxContentSignatureEntries) {
    return Fail(error, "the signature set '" + path.string() + "' has a bad header");
  }
  std::vector<ContentSignatureEntry> entries;
  // The count was capped by the header check, which bounds this reservation.
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t name_length = 0;
    uint8_t signature_length = 0;
    std::span<const uint8_t> name;
    std::span<const uint8_t> signature;
    // An entry "a.dat" with a 4-byte signature takes 1 + 5 + 1 + 4 = 11 bytes. A name length of 0
    // gets through here but is refused by the plain-name check below.
    if (!reader.U8(&name_length) || !reader.Take(name_length, &name) || !reader.U8(&signature_length) ||
        signature_length == 0 || signature_length > kMaxStoredSignature ||
        !reader.Take(signature_length, &signature)) {
      return Fail(error, "the signature set '" + path.string() + "' has a bad entry");
    }
    ContentSignatureEntry entry{std::string(name.begin(), name.end()),
                                std::vector<uint8_t>(signature.begin(), signature.end())};
    if (!IsPlainContentFileName(entry.name)) {
      return Fail(error, "the signature set '" + path.string() + "' names a file that is not a plain name");
    }
    // Names differing only in ASCII case count as duplicates, because Locate ignores case and
    // would never reach the second one.
    for (const ContentSignatureEntry& other : entries) {
      if (SameName(other.name, entry.name)) {
        return Fail(error, "the signature set '" + path.string() + "' names '" + entry.name + "' twice");
      }
    }
    entries.push_back(std::move(entry));
  }
  // The count and the body size must agree exactly; bytes between the last entry and the trailer
  // are an error.
  if (reader.Left() != 0) return Fail(error, "the signature set '" + path.string() + "' has trailing bytes");

  entries_ = std::move(entries);
  open_ = true;
  return true;
}

// Returns a view into entries_, valid only while that list stays unchanged. An empty span means
// the name is not listed, which is unambiguous because Open refuses empty signatures.
std::span<const uint8_t> ContentSignatureSet::Locate(std::string_view name) const {
  for (const ContentSignatureEntry& entry : entries_) {
    if (SameName(entry.name, name)) return entry.signature;
  }
  return {};
}

// Builds the complete file in memory under the same limits Open enforces, so bad input is reported
// before anything on disk is touched.
bool WriteContentSignatureSet(const std::filesystem::path& directory, std::span<const ContentSignatureEntry> entries,
                              std::string* error) {
  if (entries.size() > kMaxContentSignatureEntries) return Fail(error, "too many signatures for one set");
  std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
  PutU32(&bytes, kContentSignatureSetVersion);
  PutU32(&bytes, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const ContentSignatureEntry& entry = entries[i];
    if (!IsPlainContentFileName(entry.name)) return Fail(error, "'" + entry.name + "' is not a plain file name");
    if (entry.signature.empty() || entry.signature.size() > kMaxStoredSignature) {
      return Fail(error, "the signature of '" + entry.name + "' has a bad size");
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameName(entries[j].name, entry.name)) return Fail(error, "'" + entry.name + "' is listed twice");
    }
    // Fits in one byte because the plain-name check has limited the length to 255.
    bytes.push_back(static_cast<uint8_t>(entry.name.size()));
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    bytes.push_back(static_cast<uint8_t>(entry.signature.size()));
    bytes.insert(bytes.end(), entry.signature.begin(), entry.signature.end());
  }
  uint8_t trailer[kContentSignatureSize] = {};
  // Signs the header and all entries, so it must run before the trailer is appended.
  if (!SignContent(bytes, trailer)) return Fail(error, "the signature service cannot sign the set");
  bytes.insert(bytes.end(), std::begin(trailer), std::end(trailer));

  const std::filesystem::path path = directory / kContentSignatureSetFileName;
  // Placed in the same directory so that the rename stays on one file system and replaces the old
  // list in one step.
  const std::filesystem::path temp = directory / (std::string(kContentSignatureSetFileName) + ".tmp");
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        !file.flush()) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return Fail(error, "cannot write '" + temp.string() + "'");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return Fail(error, "cannot move the signature set into place at '" + path.string() + "'");
  }
  return true;
}

}  // namespace platform
