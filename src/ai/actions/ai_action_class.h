#pragma once
// The frame that every AI action class is built on: its name, its cached
// type hash, its kind code (the default channel of CAIActor::AddAction), its
// factory, its queue operation, its class initialisation and the embedded
// copy of its request, which is saved with the action.
//
// A class is declared as
//   class CAIFooAction final : public TAIAction<CAIFooAction, CAIFooActionRequest, 97> {
//    public:
//     static constexpr const char* kClassName = "CAIFooAction";
//   };
// and registered in its source file with AI_ACTION_REGISTER(CAIFooAction).
// A class may define Setup() (its own initialisation; false refuses the
// request) and SerializeOwn() (its own fields after the request).
#include <cstdint>
#include <new>
#include <string>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"

template <class Derived, class Request, int kKind>
class TAIAction : public CAIAction {
 public:
  using RequestType = Request;
  static constexpr int kKindCode = kKind;

  // The CrcString of the class name: the key of the class's factory.
  static constexpr uint32_t ClassHash() { return CrcStringConst(Derived::kClassName); }

  int GetKindCode() const override { return kKind; }
  const char* GetClassName() const override { return Derived::kClassName; }
  // The hash of the class name, computed on the first call for the class and
  // kept.
  uint32_t GetTypeHash(uint32_t& out) const override {
    static uint32_t hash = 0;
    static bool computed = false;
    if (!computed) {
      const char* name = GetClassName();
      hash = name != nullptr ? CrcString(0, name) : 0;
      computed = true;
    }
    out = hash;
    return out;
  }

  // The factory: a new, constructed action, or null when memory is short.
  static CAIAction* Create() {
    static_assert(alignof(Derived) <= 16, "MemAlloc aligns blocks to 16 bytes");
    void* block = MemAlloc(sizeof(Derived));
    return block != nullptr ? new (block) Derived() : nullptr;
  }

  // Builds the action from the request into the table: the first free slot
  // (0 to 3 for a local request, 4 to 127 otherwise), a new object, the id (1
  // for a local request, else the table's next), the class initialisation.
  // {-1, 0} in `out` when there is no slot or no memory, or when the class
  // refuses the request (the action then waits, unheld, for the table's next
  // step). The caller adds the handle to an actor in the same frame.
  static CAIActionHandle& Queue(CAIActionManager& table, CAIActionHandle& out, Request& request) {
    out = CAIActionHandle::None();
    const int slot = table.FindFreeSlot(request.local);
    if (slot < 0) return out;
    void* block = MemAlloc(sizeof(Derived));
    if (block == nullptr) return out;
    Derived* action = new (block) Derived();
    const uint32_t id = table.TakeId(request.local);
    table.Store(slot, action, id);
    request.id = id;
    if (!action->Init(request)) return out;
    out = CAIActionHandle{slot, id};
    return out;
  }
  static CAIActionHandle Queue(CAIActionManager& table, Request& request) {
    CAIActionHandle out;
    return Queue(table, out, request);
  }
  static CAIActionHandle Queue(Request& request) { return Queue(CAIActionManager::Get(), request); }

  // The class initialisation: the base part from the request, the request
  // copy, then the class's own setup.
  bool Init(const Request& request) {
    InitFromRequest(request);
    request_ = request;
    return static_cast<Derived*>(this)->Setup();
  }
  bool Setup() { return true; }

  // Until a class's behaviour is built it runs the base life cycle, and says
  // so once per run.
  bool Start() override {
    static const std::string name = std::string(Derived::kClassName) + "::Start";
    NoteStandIn(name.c_str());
    return CAIAction::Start();
  }

  // The base fields, the request, then the class's own fields.
  bool Serialize(CBitStream& stream, int pass) override {
    if (!CAIAction::Serialize(stream, pass)) return false;
    if (!request_.Serialize(stream, pass)) return false;
    return static_cast<Derived*>(this)->SerializeOwn(stream, pass);
  }
  bool SerializeOwn(CBitStream&, int) { return true; }

  const Request& GetRequest() const { return request_; }
  Request& GetRequest() { return request_; }

 protected:
  Request request_;
};

// Registers a class's factory under the hash of its name at start-up.
template <class T>
struct TAIActionRegistrar {
  TAIActionRegistrar() { CAIActionManager::Get().RegisterFactory(T::ClassHash(), &T::Create); }
};

#define AI_ACTION_REGISTER(Class)                     \
  namespace {                                         \
  const TAIActionRegistrar<Class> g_register_##Class; \
  }
