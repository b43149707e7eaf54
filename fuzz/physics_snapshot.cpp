// Reads arbitrary bytes as the physics part of a world snapshot (pass 5)
// into a world of four bodies with ids 1 to 4: two moving boxes, a fixed
// box and a box out of the world.
//
// Input layout: the stream's bits as the snapshot writes them (pass 4).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.InitLevel();
  std::vector<CPhysicsBody*> bodies;
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  for (int i = 0; i < 4; ++i) {
    m.m[12] = static_cast<float>(i) * 3.0f;
    m.m[13] = 2.0f;
    CPhysicsBody* body = i == 2 ? MakeFixedBoxBody({1, 1, 1}, m, 1) : MakeBoxBody({0.5f, 0.5f, 0.5f}, m, 3);
    if (i != 3) physics.AddEntity(body, true);
    bodies.push_back(body);
  }
  physics.SettleWorld();
  CBitBuffer stream(size);
  for (size_t i = 0; i < size; ++i) stream.WriteBits(data[i], 8);
  stream.SetPosition(0);
  if (physics.Serialize(stream, 5)) physics.Update(1.0f / 30);
  for (CPhysicsBody* body : bodies) body->RemoveReference();
  physics.ShutdownLevel();
  return 0;
}
