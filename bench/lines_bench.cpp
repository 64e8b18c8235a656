// Throughput of each line kernel this processor can run, on buffers that
// stay in the cache, so that the figures are the kernels' own. Encoding and
// decoding (of text with carriage returns dropped, and of full lines as they
// arrive, CR LF) count the bytes of file data; dropping carriage returns
// counts the bytes of CR LF text (and includes copying the text back, as it
// works in place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lines.h"
#include "zef.h"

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

// Full lines as they arrive, CR LF line ends: the decoder's path for them.
void decode_full_kernel(benchmark::State& state, const line_kernels* k) {
  std::vector<char> text = section_text(true);
  std::vector<unsigned char> out(blocks * line_bytes + 64);
  for (auto _ : state) {
    size_t used = 0;
    benchmark::DoNotOptimize(
        k->decode_full(text.data(), text.size(), out.data(), out.size(), &used));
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

// The public interface end to end: the one-shot calls on a 1 MiB buffer that
// stays in the cache, under the set named (the choice is process-wide, and
// the benchmarks run one after another). Counts the bytes of file data.
constexpr size_t one_shot_bytes = size_t(1) << 20;

std::vector<unsigned char> one_shot_data() {
  std::vector<unsigned char> data(one_shot_bytes);
  std::mt19937 gen(3);
  for (auto& b : data)
    b = static_cast<unsigned char>(gen());
  return data;
}

void one_shot_encode(benchmark::State& state, const line_kernels* k) {
  zef_force_kernels(k->name);
  std::vector<unsigned char> data = one_shot_data();
  std::vector<char> text(zef_encoded_size("data.bin", 0644, data.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zef_encode_all("data.bin", 0644, data.data(), data.size(), text.data(), text.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  zef_force_kernels(nullptr);
}

void one_shot_decode(benchmark::State& state, const line_kernels* k) {
  zef_force_kernels(k->name);
  std::vector<unsigned char> data = one_shot_data();
  std::vector<char> text(zef_encoded_size("data.bin", 0644, data.size()));
  zef_encode_all("data.bin", 0644, data.data(), data.size(), text.data(), text.size());
  std::vector<unsigned char> out(data.size());
  char name[64];
  for (auto _ : state) {
    size_t got = 0;
    int r =
        zef_decode_all(text.data(), text.size(), name, sizeof name, out.data(), out.size(), &got);
    if (r != ZEF_COMPLETE || got != data.size()) state.SkipWithError("the round trip failed");
    benchmark::ClobberMemory();
  }
  if (out != data) state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  zef_force_kernels(nullptr);
}

void register_kernels() {
  size_t count = 0;
  const line_kernels* kernels = all_line_kernels(&count);
  for (size_t i = 0; i < count; ++i) {
    if (!kernels[i].usable()) continue;
    std::string name = kernels[i].name;
    benchmark::RegisterBenchmark(("encode_lines/" + name).c_str(), encode_kernel, &kernels[i]);
    benchmark::RegisterBenchmark(("decode_lines/" + name).c_str(), decode_kernel, &kernels[i]);
    benchmark::RegisterBenchmark(("decode_full_lines/" + name).c_str(), decode_full_kernel,
                                 &kernels[i]);
    benchmark::RegisterBenchmark(("drop_carriage_returns/" + name).c_str(), drop_crs_kernel,
                                 &kernels[i]);
    benchmark::RegisterBenchmark(("zef_encode_all 1 MiB/" + name).c_str(), one_shot_encode,
                                 &kernels[i]);
    benchmark::RegisterBenchmark(("zef_decode_all 1 MiB/" + name).c_str(), one_shot_decode,
                                 &kernels[i]);
  }
}

} // namespace

int main(int argc, char** argv) {
  register_kernels();
  // The set the programs take on this processor, so that a run shows
  // whether the choice is the fastest set here.
  benchmark::AddCustomContext("kernels chosen", zef_kernels());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
