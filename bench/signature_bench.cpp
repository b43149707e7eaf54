/*
 * Times signing a block and then verifying it, with a keyed signature service installed for the
 * run and the earlier one put back afterwards.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/files/content_signature.h"
#include "platform/signature/signature_service.h"

namespace {

// Signing and verifying blocks the size of a profile file, a score file and a
// saved game.
void BM_SignAndVerifyBuffer(benchmark::State& state) {
  platform::KeyedSignatureService service(std::vector<uint8_t>(32, 0x5C));
  platform::ISignatureService* previous = platform::SetSignatureService(&service);
  const uint32_t data_size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> block(data_size + platform::kContentSignatureSize, 0xA5);
  const uint32_t total = static_cast<uint32_t>(block.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(SignBuffer(platform::kSignatureKindSave, total, block.data(), data_size));
    benchmark::DoNotOptimize(VerifyBuffer(platform::kSignatureKindSave, block.data(), total));
  }
  // Doubled because each iteration passes over the data twice, once to sign and once to verify.
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * data_size);
  // The installed service is a local, so it must be replaced before it is destroyed.
  platform::SetSignatureService(previous);
}
BENCHMARK(BM_SignAndVerifyBuffer)->Arg(2048)->Arg(10776)->Arg(319978);

}  // namespace
