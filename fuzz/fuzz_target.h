#pragma once
// One fuzz target per file. Built with libFuzzer, the macro defines the
// fuzzer's entry point; built for replay (KW_FUZZ_REPLAY), it registers the
// target under its name so that one program can replay every target's inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kw::fuzz {

using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

#ifdef KW_FUZZ_REPLAY
struct Registrar {
  Registrar(const char* name, TargetFn fn);
};
#endif

// An oracle that fails aborts, so that libFuzzer keeps the input and the
// replay test fails.
[[noreturn]] inline void failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace kw::fuzz

#define KW_FUZZ_CHECK(cond) \
  do {                      \
    if (!(cond)) ::kw::fuzz::failed(#cond, __FILE__, __LINE__); \
  } while (0)

#ifdef KW_FUZZ_REPLAY
#define KW_FUZZ_TARGET(name)                                                    \
  static int name##_one(const std::uint8_t* data, std::size_t size);           \
  static const ::kw::fuzz::Registrar name##_registrar(#name, &name##_one);     \
  static int name##_one(const std::uint8_t* data, std::size_t size)
#else
#define KW_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif
