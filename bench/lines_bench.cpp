// Throughput of each line kernel this processor can run, on buffers that
// stay in the cache, so that the figures are the kernels' own. Encoding and
// decoding count the bytes of file data; dropping carriage returns counts the
// bytes of CR LF text (and includes copying the text back, as it works in
// place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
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

// The section text of `blocks` random full lines, with CR LF line ends or
// with LF only (as the decoder reads it).
std::vector<char> section_text(bool crlf) {
  std::vector<unsigned char> src(blocks * line_bytes);
  std::mt19937 gen(2);
  for (auto& b : src)
    b = static_cast<unsigned char>(gen());
  std::vector<char> text(blocks * full_line_chars);
  encode_lines_scalar(src.data(), blocks, text.data());
  if (crlf) return text;
  std::vector<char> lf_only;
  for (char c : text)
    if (c != '\r') lf_only.push_back(c);
  return lf_only;
}

void decode_kernel(benchmark::State& state, const line_kernels* k) {
  std::vector<char> text = section_text(false);
  std::vector<unsigned char> out(blocks * line_bytes + 64);
  for (auto _ : state) {
    size_t used = 0;
    benchmark::DoNotOptimize(k->decode(text.data(), text.size(), out.data(), out.size(), &used));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks * line_bytes));
}

void drop_crs_kernel(benchmark::State& state, const line_kernels* k) {
  std::vector<char> text = section_text(true);
  std::vector<unsigned char> work(text.size());
  for (auto _ : state) {
    std::memcpy(work.data(), text.data(), text.size()); // the kernel works in place
    benchmark::DoNotOptimize(k->drop_crs(work.data(), work.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void register_kernels() {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  for (size_t i = 0; i < count; ++i) {
    if (!kernels[i].usable()) continue;
    std::string name = kernels[i].name;
    benchmark::RegisterBenchmark(("encode_lines/" + name).c_str(), encode_kernel, &kernels[i]);
    benchmark::RegisterBenchmark(("decode_lines/" + name).c_str(), decode_kernel, &kernels[i]);
    benchmark::RegisterBenchmark(("drop_carriage_returns/" + name).c_str(), drop_crs_kernel,
                                 &kernels[i]);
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
