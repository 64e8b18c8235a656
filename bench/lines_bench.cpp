// Throughput of each line kernel this processor can run, on buffers that
// stay in the cache, so that the figures are the kernels' own.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lines.h"

namespace {

constexpr size_t blocks = 2048; // 90 KiB of data, 126 KiB of text

void encode_kernel(benchmark::State& state, const line_kernels* k) {
  std::vector<unsigned char> src(blocks * line_bytes);
  std::mt19937 gen(1);
  for (auto& b : src)
    b = static_cast<unsigned char>(gen());
  std::vector<char> dst(blocks * full_line_chars);
  for (auto _ : state) {
    k->encode(src.data(), blocks, dst.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void register_kernels() {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  for (size_t i = 0; i < count; ++i) {
    if (!kernels[i].usable()) continue;
    std::string name = std::string("encode_lines/") + kernels[i].name;
    benchmark::RegisterBenchmark(name.c_str(), encode_kernel, &kernels[i]);
  }
}

} // namespace

int main(int argc, char** argv) {
  register_kernels();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
