// one_shot [MiB] [runs]: the library's one-shot calls, zef_encode_all and
// zef_decode_all, on MiB of random bytes (default 64), each the median of
// runs (default 7) after a warm-up, in MB/s of file data:
//   encode_mbs, decode_mbs              output buffers made once and kept, as
//                                       a caller that reuses them: the codec's
//                                       own speed
//   encode_fresh_mbs, decode_fresh_mbs  a new output buffer (malloc) for every
//                                       call, as a caller that hands each
//                                       result on, and as Python's calls do
//   encode_huge_mbs, decode_huge_mbs    the same, the buffer advised to come
//                                       in huge pages as the Python package
//                                       advises its results (Linux)
//   encode_4threads_mbs, decode_4threads_mbs
//                                       four threads at once, each on its own
//                                       kept buffers: what the machine gives
//                                       threads of the codec, the ceiling for
//                                       the Python package's threads
// bench/python compares the Python package with them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "zef.h"

namespace {

// A new buffer of size bytes; with huge, advised to come in huge pages where
// the system offers them on request (the whole 2 MiB pages inside it).
void* fresh_buffer(size_t size, bool huge) {
  void* p = std::malloc(size);
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t page = uintptr_t(2) << 20;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t first = (start + page - 1) & ~(page - 1), end = (start + size) & ~(page - 1);
  if (p && huge && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)huge;
#endif
  return p;
}

template <class F> double median_seconds(int runs, F work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  size_t mib = argc > 1 ? size_t(std::atol(argv[1])) : 64;
  int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  if (mib == 0 || runs <= 0) {
    std::fprintf(stderr, "usage: one_shot [MiB] [runs]\n");
    return 2;
  }
  std::vector<unsigned char> data(mib << 20);
  unsigned long long x = 88172645463325252ull;
  for (unsigned char& b : data) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = (unsigned char)(x >> 56);
  }
  std::vector<char> text(zef_encoded_size("data.bin", 0644, data.size()));
  std::vector<unsigned char> out(data.size());
  char name[256];
  size_t len = 0, got = 0;
  double encode = median_seconds(runs, [&] {
    len = zef_encode_all("data.bin", 0644, data.data(), data.size(), text.data(), text.size());
  });
  int result = 0;
  double decode = median_seconds(runs, [&] {
    result = zef_decode_all(text.data(), len, name, sizeof name, out.data(), out.size(), &got);
  });
  if (len != text.size() || result != ZEF_COMPLETE || got != data.size() || out != data) {
    std::fprintf(stderr, "one_shot: the round trip failed\n");
    return 1;
  }
  // The same with fresh memory: the pages of a new large buffer are mapped
  // and cleared by the system as they are first written.
  bool fresh_ok = true;
  double fresh[2][2]; // [huge][decode]
  for (int huge = 0; huge < 2; ++huge) {
    fresh[huge][0] = median_seconds(runs, [&] {
      char* t = static_cast<char*>(fresh_buffer(text.size(), huge));
      fresh_ok &= t && zef_encode_all("data.bin", 0644, data.data(), data.size(), t, text.size()) ==
                           text.size();
      std::free(t);
    });
    fresh[huge][1] = median_seconds(runs, [&] {
      auto* o = static_cast<unsigned char*>(fresh_buffer(data.size(), huge));
      fresh_ok &= o && zef_decode_all(text.data(), len, name, sizeof name, o, data.size(), &got) ==
                           ZEF_COMPLETE;
      std::free(o);
    });
  }
  if (!fresh_ok) {
    std::fprintf(stderr, "one_shot: a call on fresh memory failed\n");
    return 1;
  }
  // Four threads, each with its own output buffers (the input is shared, as
  // the Python threads share theirs).
  constexpr int threads = 4;
  std::vector<std::vector<char>> texts(threads, std::vector<char>(text.size()));
  std::vector<std::vector<unsigned char>> outs(threads, std::vector<unsigned char>(data.size()));
  bool threads_ok = true;
  auto together = [&](auto work) {
    return median_seconds(runs, [&] {
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
      for (auto& t : pool)
        t.join();
    });
  };
  std::vector<char> ok(threads, 1);
  double encode_threads = together([&](int t) {
    ok[size_t(t)] &= zef_encode_all("data.bin", 0644, data.data(), data.size(),
                                    texts[size_t(t)].data(), text.size()) == text.size();
  });
  double decode_threads = together([&](int t) {
    char own_name[256];
    size_t own_got = 0;
    ok[size_t(t)] &= zef_decode_all(text.data(), len, own_name, sizeof own_name,
                                    outs[size_t(t)].data(), data.size(), &own_got) == ZEF_COMPLETE;
  });
  for (char k : ok)
    threads_ok &= k != 0;
  if (!threads_ok) {
    std::fprintf(stderr, "one_shot: a call in a thread failed\n");
    return 1;
  }
  auto mbs = [&](double seconds) { return double(data.size()) / seconds / 1e6; };
  std::printf("kernels %s\nencode_mbs %.0f\ndecode_mbs %.0f\nencode_fresh_mbs %.0f\n"
              "decode_fresh_mbs %.0f\nencode_huge_mbs %.0f\ndecode_huge_mbs %.0f\n"
              "encode_4threads_mbs %.0f\ndecode_4threads_mbs %.0f\n",
              zef_kernels(), mbs(encode), mbs(decode), mbs(fresh[0][0]), mbs(fresh[0][1]),
              mbs(fresh[1][0]), mbs(fresh[1][1]), threads * mbs(encode_threads),
              threads * mbs(decode_threads));
  return 0;
}
