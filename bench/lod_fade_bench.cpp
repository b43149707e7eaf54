// The level-of-detail objects' distance fade over many props spread along
// the view, some full, some fading, some culled.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/serial/serializable.h"
#include "world/lod_object.h"
#include "world/prop.h"

namespace {

void BM_LODDistanceFade(benchmark::State& state) {
  CSerializableIdsOff ids_off;
  CLODObject::ResetLists();
  std::vector<CProp*> props;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* prop = new CProp;
    prop->box.radius = 2.0f;
    prop->world.m[12] = static_cast<float>(i % 80);
    prop->world.m[14] = static_cast<float>(i % 7) - 3.0f;
    props.push_back(prop);
  }
  const Vector3 eye{0.0f, 0.0f, 0.0f};
  const Vector3 forward{1.0f, 0.0f, 0.0f};
  for (auto _ : state) CLODObject::UpdateAllDistanceFades(eye, forward, 1.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  for (CProp* prop : props) prop->Release();
  CLODObject::ResetLists();
}
BENCHMARK(BM_LODDistanceFade)->Arg(256)->Arg(4096);

}  // namespace
