// Kernel choice. Every build has the scalar reference; on x86-64 the SIMD
// sets of x86/ are built in too, and the processor is asked once, on first
// use, which of them it runs, so that one program runs on any x86-64 and
// uses the fastest kernels it runs. On ARM the NEON set of arm/ is built in:
// always there on AArch64, asked for on 32-bit ARM. A WebAssembly build with
// SIMD has the simd128 set of wasm/ (the engine that loads such a module runs
// it). 16-bit DOS and other processors have the scalar set only.
#include "lines.h"
#include "zef.h"

namespace {

bool always() {
  return true;
}

} // namespace

// The SIMD sets, in rising order of preference: the last one the processor
// runs, and that is not passed over on it, is chosen. A row names the set
// (its processor test is <name>_usable, in <folder>/<name>.h), the test of
// whether the automatic choice takes it where it runs (always, unless a
// narrower set is faster on some processors) and its four kernels, defined
// in that folder (the two decoders of a set share a file and its steps). A
// new kernel, or a new set, is one row here.
#if defined(__x86_64__)
#include "x86/avx2.h"
#include "x86/avx512.h"
#include "x86/cores.h"
#include "x86/ssse3.h"

namespace {

// Where 256-bit operations are split in two (cores.h), each AVX2 operation
// is two 128-bit ones: the AVX2 encoder then does as many 128-bit operations
// per line as the SSSE3 one, the AVX2 decoder about a quarter fewer, and
// both sets make eight 128-bit multiplies per line either way, which those
// cores run on a single pipe. SSSE3 was measured faster there than the
// earlier AVX2 kernels (0.8x); by the counts the current ones can at best
// tie when encoding and gain little when decoding, bounded by the same
// multiplies, so SSSE3 stays the choice on those cores until a measurement
// there shows otherwise (ZEF_KERNELS=avx2 takes AVX2 to measure it).
bool avx2_full_width() {
  return !splits_wide_vectors(this_core());
}

} // namespace

// clang-format off
#define SIMD_LINE_KERNELS(set)                                                                     \
  set(ssse3, always, encode_lines_ssse3, decode_lines_ssse3, drop_carriage_returns_ssse3,          \
      decode_full_lines_ssse3)                                                                     \
  set(avx2, avx2_full_width, encode_lines_avx2, decode_lines_avx2, drop_carriage_returns_ssse3,    \
      decode_full_lines_avx2)                                                                      \
  set(avx512, always, encode_lines_avx512, decode_lines_avx512, drop_carriage_returns_avx512,      \
      decode_full_lines_avx512)
// clang-format on
#elif defined(__wasm_simd128__)
#include "wasm/simd128.h"

// clang-format off
#define SIMD_LINE_KERNELS(set)                                                                     \
  set(simd128, always, encode_lines_simd128, decode_lines_simd128, drop_carriage_returns_simd128,  \
      decode_full_lines_simd128)
// clang-format on
#elif defined(__aarch64__) || (defined(__arm__) && defined(__linux__))
#include "arm/neon.h"

#define SIMD_LINE_KERNELS(set)                                                                     \
  set(neon, always, encode_lines_neon, decode_lines_neon, drop_carriage_returns_neon,              \
      decode_full_lines_neon)
#endif

#if defined(SIMD_LINE_KERNELS)
#define HAS_SIMD_SETS 1
#else
#define SIMD_LINE_KERNELS(set)
#endif

#define DECLARE_KERNELS(name, taken, encode, decode, drop, full)                                   \
  encode_lines_fn encode;                                                                          \
  decode_lines_fn decode;                                                                          \
  drop_carriage_returns_fn drop;                                                                   \
  decode_full_lines_fn full;
SIMD_LINE_KERNELS(DECLARE_KERNELS)

namespace {

// A small build decodes from its own buffer a line at a time and never
// reads full lines from the caller's text: it leaves that kernel out.
#if defined(ZEF_SMALL)
#define SCALAR_FULL_LINES nullptr
#else
#define SCALAR_FULL_LINES decode_full_lines_scalar
#endif

#define KERNEL_ROW(name, taken, encode, decode, drop, full)                                        \
  {#name, name##_usable, taken, encode, decode, drop, full},
const line_kernels kernels[] = {{"scalar", always, always, encode_lines_scalar, decode_lines_scalar,
                                 drop_carriage_returns_scalar, SCALAR_FULL_LINES},
                                SIMD_LINE_KERNELS(KERNEL_ROW)};
constexpr size_t kernel_count = sizeof kernels / sizeof kernels[0];

// The set in use, null until the first call needs one. Threads that start
// at once may each make the automatic choice and store it: they all find the
// same set, so the stores agree. The pointer is still read and written
// atomically, so that no thread reads a torn or stale value and a set forced
// at start-up is seen by every thread started after it. The __atomic
// builtins on a pointer are lock-free everywhere this builds (no libatomic,
// nothing for the freestanding DOS and WebAssembly builds to provide).
const line_kernels* chosen;

const line_kernels* load_chosen() {
  return __atomic_load_n(&chosen, __ATOMIC_ACQUIRE);
}

void store_chosen(const line_kernels* k) {
  __atomic_store_n(&chosen, k, __ATOMIC_RELEASE);
}

} // namespace

const line_kernels* all_line_kernels(size_t* count) {
  *count = kernel_count;
  return kernels;
}

// A set the processor cannot run, or a name that is no set, is passed over
// without a word: the variable only picks among kernels that give the same
// bytes, so the programs work as if it were not set.
const line_kernels* choose_line_kernels(const char* forced) {
#if defined(__x86_64__)
  __builtin_cpu_init();
#endif
  const line_kernels *widest = kernels, *named = nullptr; // the scalar set always runs
  for (const line_kernels& k : kernels) {
    if (!k.usable()) continue;
    if (k.taken()) widest = &k;
    if (forced && __builtin_strcmp(forced, k.name) == 0) named = &k;
  }
  return named ? named : widest;
}

const line_kernels* chosen_line_kernels() {
  const line_kernels* k = load_chosen();
  if (!k) {
    k = choose_line_kernels(nullptr);
    store_chosen(k);
  }
  return k;
}

// With the scalar set alone the calls go straight to it, so that a program
// carries only the kernels it calls: the DOS programs count every byte.
#if defined(HAS_SIMD_SETS)
#define CHOSEN chosen_line_kernels()
#else
#define CHOSEN kernels
#endif

void encode_lines(const unsigned char* src, size_t blocks, char* dst) {
  CHOSEN->encode(src, blocks, dst);
}

size_t decode_lines(const char* text, size_t len, unsigned char* out, size_t room, size_t* used) {
  return CHOSEN->decode(text, len, out, room, used);
}

size_t drop_carriage_returns(unsigned char* b, size_t n) {
  return CHOSEN->drop_crs(b, n);
}

size_t decode_full_lines(const char* text, size_t len, unsigned char* out, size_t room,
                         size_t* used) {
  return CHOSEN->decode_full(text, len, out, room, used);
}

// The public face of the choice.
extern "C" {

const char* zef_kernel_name(size_t i) {
  return i < kernel_count ? kernels[i].name : nullptr;
}

const char* zef_kernels(void) {
  return chosen_line_kernels()->name;
}

int zef_force_kernels(const char* name) {
  if (!name) {
    store_chosen(choose_line_kernels(nullptr));
    return 0;
  }
  const line_kernels* named = choose_line_kernels(name);
  if (__builtin_strcmp(named->name, name) == 0) {
    store_chosen(named);
    return 0;
  }
  for (const line_kernels& k : kernels)
    if (__builtin_strcmp(k.name, name) == 0) return ZEF_KERNELS_UNSUPPORTED;
  return ZEF_KERNELS_UNKNOWN;
}

#define ZEF_DIGITS(n) #n
#define ZEF_NUMBER(n) ZEF_DIGITS(n)

const char* zef_version(void) {
  return ZEF_NUMBER(ZEF_VERSION_MAJOR) "." ZEF_NUMBER(ZEF_VERSION_MINOR) "." ZEF_NUMBER(
      ZEF_VERSION_PATCH);
}

} // extern "C"
