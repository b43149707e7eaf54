#pragma once
// The file access behind CBitFile, kept in this one small class so that it
// can be switched to the engine's file layer and drive mapping later. Today
// it opens host paths through the C++ standard library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CBitFileHost {
 public:
  CBitFileHost() = default;
  CBitFileHost(const CBitFileHost&) = delete;
  CBitFileHost& operator=(const CBitFileHost&) = delete;
  ~CBitFileHost() { Close(); }

  // A new, empty file for reading and writing (an existing one is replaced).
  bool OpenNew(const char* name);
  // An existing file, for reading only.
  bool OpenExisting(const char* name);
  bool IsOpen() const { return file_ != nullptr; }
  bool Size(uint64_t& bytes) const;
  // Reads up to `count` bytes at `offset`; returns the bytes read (fewer at
  // the end of the file). The rest of `destination` is left as it was.
  size_t ReadAt(uint64_t offset, void* destination, size_t count);
  bool WriteAt(uint64_t offset, const void* data, size_t count);
  bool Flush();
  // Makes the file exactly `bytes` long.
  bool SetEnd(uint64_t bytes);
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};
