// Eight threads make their first calls into the codec at the same moment, so
// that each may be the one that picks the set of line kernels. Built with
// ThreadSanitizer, which fails the run on any data race; the sections and
// data must also come out right in every thread. Half the threads start with
// zef_encode_all, half with zef_decode_all.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "reference_section.h"
#include "zef.h"

namespace {

constexpr int thread_count = 8;

std::atomic<int> waiting{thread_count};

struct work {
  const std::string* data;
  const std::string* text; // the section as written straight from the layout
  bool encode_first;
  bool ok = false;
};

bool encode_matches(const work& w) {
  std::string out(zef_encoded_size("f", 0755, w.data->size()), '\0');
  size_t len = zef_encode_all("f", 0755, w.data->data(), w.data->size(), out.data(), out.size());
  return len == out.size() && out == *w.text;
}

bool decode_matches(const work& w) {
  std::string out(w.data->size() + 64, '\0');
  char name[8];
  size_t got = 0;
  int r = zef_decode_all(w.text->data(), w.text->size(), name, sizeof name, out.data(), out.size(),
                         &got);
  return r == ZEF_COMPLETE && out.substr(0, got) == *w.data && std::string(name) == "f";
}

void run(work* w) {
  // Every thread waits until all are started, so that their first calls meet.
  waiting.fetch_sub(1);
  while (waiting.load() > 0) {
  }
  w->ok = w->encode_first ? encode_matches(*w) && decode_matches(*w)
                          : decode_matches(*w) && encode_matches(*w);
}

} // namespace

int main() {
  // Many full lines, so that the line kernels, not only the code around
  // them, are reached; bytes of every value.
  std::string data(45 * 200 + 7, '\0');
  for (size_t k = 0; k < data.size(); ++k)
    data[k] = char((k * 151 + (k >> 7)) & 0xFF);
  const std::string text = reference_section("f", data);
  std::vector<work> works;
  for (int t = 0; t < thread_count; ++t)
    works.push_back({&data, &text, t % 2 == 0});
  std::vector<std::thread> threads;
  for (work& w : works)
    threads.emplace_back(run, &w);
  for (std::thread& t : threads)
    t.join();
  int failed = 0;
  for (int t = 0; t < thread_count; ++t)
    if (!works[size_t(t)].ok) {
      std::printf("thread %d: the codec's result differs from the expected one\n", t);
      ++failed;
    }
  std::printf("%d threads, kernels %s: %s\n", thread_count, zef_kernels(),
              failed ? "FAILED" : "all agree");
  return failed ? 1 : 0;
}
