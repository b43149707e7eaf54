// Costs of a recorded drive's playback: decoding one version-3 sample (the
// presence bits, command, position and orientation of a moving vehicle),
// the work the stream player does once a thirtieth of a second and 180
// times for its preview.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "content/vehicle_stream_writer.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle_stream.h"

namespace {

void BM_VehicleStreamSampleDecode(benchmark::State& state) {
  constexpr int kSamples = 1024;
  std::vector<VehicleStreamSample> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    samples[i].position = {0.05f * static_cast<float>(i), 0.6f, 0.01f * static_cast<float>(i % 50)};
    samples[i].orientation = VehicleStreamYaw(0.1f * static_cast<float>(i));
    samples[i].command = DriveCommand::Make(i % 40 - 20, 12, false, false);
  }
  const std::vector<uint8_t> bytes = WriteVehicleStream(3, samples);
  CBitBuffer stream(bytes.size());
  std::copy(bytes.begin(), bytes.end(), stream.Data());
  ReadVehicleStreamHeader(stream);
  const uint32_t first = stream.GetPosition();
  VehicleStreamSample sample;
  for (auto _ : state) {
    if (!ReadVehicleStreamSample(stream, 3, &sample)) stream.SetPosition(first);
    benchmark::DoNotOptimize(sample);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VehicleStreamSampleDecode);

}  // namespace
