// The props' frame over many props (each turning a door), and a gate's
// frame with many units listed in its gateway.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

void BM_PropUpdate(benchmark::State& state) {
  CSerializableIdsOff ids_off;
  std::vector<CProp*> props;
  const uint32_t door = CrcStringConst("door");
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* prop = new CProp;
    auto* node = new VornObject;
    node->SetNameHash(door);
    node->AttachTo(prop);
    node->Release();
    // A slow swing that does not run out during the run.
    prop->OpenPart(1e-6f, 1000.0f, door, Vector3{0.0f, 1.0f, 0.0f});
    props.push_back(prop);
  }
  for (auto _ : state) {
    for (CProp* prop : props) prop->Update(1.0f / 30.0f, false);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  CWorldRegistry::Get().Clear();
  for (CProp* prop : props) prop->Release();
}
BENCHMARK(BM_PropUpdate)->Arg(64)->Arg(1024);

void BM_GateUpdateWithUnitsListed(benchmark::State& state) {
  std::vector<CGameObject*> units;
  auto* gate = new CAnimGate;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* unit = new CGameObject;
    units.push_back(unit);
    gate->InGateway().PushBack(CSerializable::GetId(unit));
  }
  for (auto _ : state) benchmark::DoNotOptimize(gate->Update(1.0f / 30.0f));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  gate->Release();
  for (CGameObject* unit : units) unit->Release();
}
BENCHMARK(BM_GateUpdateWithUnitsListed)->Arg(16)->Arg(256);

}  // namespace
