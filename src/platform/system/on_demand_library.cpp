/*
 * Maps shared libraries at run time and binds single functions in them. GameOnDemandBind turns a
 * slot into its entry, has Load open the entry's library, looks the symbol up with dlsym and
 * stores the address in the slot; LoadOnDemandLibrary runs the same Load ahead of any call.
 * Handles and load order sit in one registry, whose mutex must be held while they are used. The
 * handles kept there are never closed, so addresses already stored in slots stay valid.
 */
#include "platform/system/on_demand_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/debug/log.h"
#include "on_demand_library_names.h"
#include "platform/system/on_demand_entries.h"

namespace platform {

namespace {

constexpr int kLibraries = static_cast<int>(OnDemandLibrary::kCount);

// Indexed by the enum's value, so the order must follow OnDemandLibrary: kEgl is 0, kOgg is 10. A
// name left out would still compile and leave a null at the end.
const char* const kNames[kLibraries] = {
    GAME_SONAME_EGL,      GAME_SONAME_OPENGL,      GAME_SONAME_SDL2,       GAME_SONAME_OPENAL,
    GAME_SONAME_AVFORMAT, GAME_SONAME_AVCODEC,     GAME_SONAME_AVUTIL,     GAME_SONAME_VORBISFILE,
    GAME_SONAME_VORBISENC, GAME_SONAME_VORBIS,     GAME_SONAME_OGG,
};

struct Registry {
  std::mutex mutex;
  void* handles[kLibraries] = {};
  std::vector<std::string> loaded;  // in load order
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Under the registry's lock.
void* Load(Registry& registry, int index, std::string* error) {
  if (registry.handles[index] != nullptr) return registry.handles[index];
  // Already mapped (a test or tool program links it): take that copy.
  void* handle = dlopen(kNames[index], RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
  const bool was_mapped = handle != nullptr;
  // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call;
  // RTLD_GLOBAL lets libraries loaded afterwards resolve against this one.
  if (handle == nullptr) handle = dlopen(kNames[index], RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    if (error != nullptr) *error = std::string(kNames[index]) + ": " + (why != nullptr ? why : "cannot be loaded");
    return nullptr;
  }
  registry.handles[index] = handle;
  // A copy that was already mapped gets a handle but no place in the loaded list.
  if (!was_mapped) {
    registry.loaded.emplace_back(kNames[index]);
    LOG_DEBUG(logcat::kPlatform, "library %s loaded on first use", kNames[index]);
  }
  return handle;
}

}  // namespace

const char* OnDemandLibraryName(OnDemandLibrary library) { return kNames[static_cast<int>(library)]; }

bool OnDemandLibraryLoaded(OnDemandLibrary library) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const int index = static_cast<int>(library);
  if (registry.handles[index] != nullptr) return true;
  // With no handle of ours the library may still be mapped by other means; RTLD_NOLOAD asks
  // without loading it.
  void* handle = dlopen(kNames[index], RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);  // drops only the reference RTLD_NOLOAD took
  return true;
}

std::vector<std::string> OnDemandLibrariesLoaded() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.loaded;
}

bool LoadOnDemandLibrary(OnDemandLibrary library, std::string* error) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return Load(registry, static_cast<int>(library), error) != nullptr;
}

}  // namespace platform

// Called by an entry's first call (through the shared binding code, which
// keeps the call's argument registers): finds the entry by its slot, loads
// its library, stores the function's address in the slot and returns it.
extern "C" void* GameOnDemandBind(void** slot) {
  using platform::OnDemandLibrary;
  const platform::OnDemandEntry* entry = platform::FindOnDemandEntry(slot);
  if (entry == nullptr) {
    std::fprintf(stderr, "fatal: a call through an unknown library entry\n");
    std::abort();
  }
  platform::Registry& registry = platform::TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::string error;
  void* handle = platform::Load(registry, static_cast<int>(entry->library), &error);
  void* function = handle != nullptr ? dlsym(handle, entry->name) : nullptr;
  if (function == nullptr) {
    // Load fills the error when it fails, so an empty one here means the library opened but lacks
    // the symbol.
    if (error.empty()) error = std::string(platform::OnDemandLibraryName(entry->library)) + " has no " + entry->name;
    LOG_ERROR(logcat::kPlatform, "cannot call %s: %s", entry->name, error.c_str());
    std::fprintf(stderr, "fatal: cannot call %s: %s\n", entry->name, error.c_str());
    std::abort();
  }
  // Threads that make the first call together bind in turn under the lock, and the later one
  // stores the same address again.
  __atomic_store_n(slot, function, __ATOMIC_RELEASE);
  return function;
}
