// The WebAssembly SIMD kernels. A module holding them only loads where the
// engine has SIMD, so within such a module they always run; the page picks
// the module (see web/zef.mjs), the dispatcher the set.
#pragma once

namespace {

inline bool simd128_usable() {
  return true;
}

} // namespace
