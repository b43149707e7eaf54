#pragma once
// Named sections of the title image: blocks of data linked into the
// program's image (the legal pictures, the disk-error picture). The headless
// backend keeps each section as a file "<name>.sec" in one folder; a section
// that cannot be read (a folder in its place, a read error) is reported, not
// thrown.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

class ITitleSections {
 public:
  virtual ~ITitleSections() = default;
  // Loads the section and returns its bytes (valid until the matching Free),
  // or null when there is no such section or it cannot be read. `size`
  // receives its length. Never throws.
  virtual const uint8_t* LoadSection(const char* name, size_t* size) = 0;
  // Releases one load of the section; false when it was not loaded.
  virtual bool FreeSection(const char* name) = 0;
  // Why the last LoadSection returned null: empty when the section does not
  // exist, else what went wrong, for the caller's message.
  virtual std::string LastLoadError() const { return std::string(); }
};

class FolderTitleSections final : public ITitleSections {
 public:
  explicit FolderTitleSections(std::string folder) : folder_(std::move(folder)) {}
  const uint8_t* LoadSection(const char* name, size_t* size) override;
  bool FreeSection(const char* name) override;
  std::string LastLoadError() const override { return error_; }
  // Number of sections currently loaded (tests check that loads are paired).
  size_t LoadedCount() const { return loaded_.size(); }

 private:
  struct Loaded {
    std::vector<uint8_t> bytes;
    int count = 0;
  };
  std::string folder_;
  std::map<std::string, Loaded> loaded_;
  std::string error_;
};

// True for names made only of letters, digits and underscores (1 to 64 of them).
bool IsValidSectionName(const char* name);

ITitleSections& TitleSections();
ITitleSections* SetTitleSections(ITitleSections* backend);

}  // namespace platform
