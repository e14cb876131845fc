// SPDX-License-Identifier: LGPL-2.1-or-later
// isZDchanged, as an input method calls it at each keystroke, against a peer
// that reads a plain int of its own through a function pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "platform/library.h"

namespace {

using IsChanged = int32_t (*)();

int32_t ownFlag = 0;
__attribute__((noinline)) int32_t readOwnFlag() {
  return __atomic_load_n(&ownFlag, __ATOMIC_ACQUIRE);
}

void BM_IsZDchanged(benchmark::State& state) {
  HMODULE library = LoadLibraryA(QS32ZD_PATH);
  if (!library) {
    state.SkipWithError("qs32zd.dll not found");
    return;
  }
  auto isChanged = reinterpret_cast<IsChanged>(GetProcAddress(library, "_isZDchanged@0"));
  for (auto _ : state) benchmark::DoNotOptimize(isChanged());
  FreeLibrary(library);
}

void BM_PlainLoadPeer(benchmark::State& state) {
  IsChanged read = readOwnFlag;
  benchmark::DoNotOptimize(read);
  for (auto _ : state) benchmark::DoNotOptimize(read());
}

}  // namespace

BENCHMARK(BM_IsZDchanged);
BENCHMARK(BM_PlainLoadPeer);

BENCHMARK_MAIN();
