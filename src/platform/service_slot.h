#pragma once
// Holder of the backend currently installed for one platform service. Each
// service keeps one slot with a default backend; tests and the start-up code
// install others without owning them.
namespace platform {

template <typename Interface>
class ServiceSlot {
 public:
  explicit ServiceSlot(Interface* fallback) : fallback_(fallback) {}
  Interface& Get() const { return current_ ? *current_ : *fallback_; }
  // Installs `backend` (nullptr restores the default) and returns the previous one.
  Interface* Set(Interface* backend) {
    Interface* previous = &Get();
    current_ = backend;
    return previous;
  }

 private:
  Interface* fallback_;
  Interface* current_ = nullptr;
};

}  // namespace platform
