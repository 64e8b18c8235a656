// Runs a fuzz target once on each file named, or on each file of each
// directory named: the corpus and the kept reproducers are replayed by the
// ordinary test builds, with whatever compiler and sanitizers they use.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static void run_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  size_t runs = 0;
  for (int k = 1; k < argc; ++k) {
    fs::path arg = argv[k];
    if (fs::is_directory(arg)) {
      std::vector<fs::path> files;
      for (auto& e : fs::recursive_directory_iterator(arg))
        if (e.is_regular_file()) files.push_back(e.path());
      for (auto& f : files)
        run_file(f);
      runs += files.size();
    } else if (fs::exists(arg)) {
      run_file(arg);
      ++runs;
    }
  }
  std::printf("%zu inputs replayed\n", runs);
  return runs ? 0 : 1;
}
