// SPDX-License-Identifier: LGPL-2.1-or-later
// The input method in process, with thirty dictionaries of 100,000 entries:
//   BM_KeyToCandidateList  a key event through fcitx5 (test frontend) to the
//                          candidate list of qs32.ime, per key;
//   BM_IBusKeyToLookupTable the same keys through a real ibus-daemon (on a
//                          bus of its own) to ibus-engine-qisong's lookup
//                          table as the client receives it, per key: two
//                          D-Bus hops each way that fcitx5's in-process
//                          frontend does not have;
//   BM_LookupAlone         the peer: the lookup of the same typed keys alone;
//   BM_ReloadAfterOneBuild the reload after one slot's dictionary was built;
//   BM_LoadOneDictionary   the peer: reading that one dictionary;
//   BM_StatThirty          and a stat of the thirty files.
//   (IBus, printed once)   the engine's first activation: from the engine
//                          chosen to its first key answered and to the
//                          first candidates, and the longest round trip of
//                          the keys typed meanwhile beside one once loaded;
//   BM_FirstLoadBlocks     what fcitx5's thread spends on the first load of
//                          the thirty: the dictionaries made and a focus-in,
//                          the loading left to the loading thread;
//   BM_FirstLoadInParallel the whole first load on the loading threads;
//   BM_FirstLoadAlone      the peer: the thirty read one after another on
//                          the calling thread, as before;
//   BM_MemoryHeld          counters: memory the thirty hold per byte of
//                          their files, the process's resident growth over
//                          their first load, and the resident memory given back
//                          when small dictionaries replace them.
// Targets: a key at most twice the lookup and under 1 ms; a reload at most
// one load plus the stats; the first load never blocking more than 20 ms
// and done within 0.25 s on 4 cores; memory at most 1.3 times the files.
#include <benchmark/benchmark.h>
#ifdef IBUS_ENGINE_PATH
#include <ibus.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "registration/ibusregister.h"
#endif
#include <fcitx-utils/log.h>
#include <fcitx-utils/testing.h>
#include <fcitx/addonmanager.h>
#include <fcitx/candidatelist.h>
#include <fcitx/inputcontextmanager.h>
#include <fcitx/inputmethodgroup.h>
#include <fcitx/inputmethodmanager.h>
#include <fcitx/inputpanel.h>
#include <fcitx/instance.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ime/dictionaries.h"
#include "platform/files.h"
#include "registration/fcitx5register.h"
#include "testfrontend_public.h"

namespace {

constexpr int kEntries = 100000;
std::string root;
fcitx::InputContext* ic = nullptr;
std::vector<std::string> typedKeys;  // as a user types them: no hyphens, no digits

void le32(std::string& out, unsigned v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// A dictionary of romanized keys and Big5 outputs, as bench/gen-table.py
// makes them.
std::string makeDictionary(unsigned seed, std::vector<std::string>* keys) {
  static const char* onsets[] = {"",  "p",  "ph", "b",  "m", "t",  "th",  "n", "l",
                                 "k", "kh", "g",  "ng", "h", "ch", "chh", "j", "s"};
  static const char* rimes[] = {"a",   "i",   "u",    "e",   "o",   "oo", "ai", "au",  "ia",
                                "iu",  "io",  "ua",   "ui",  "ue",  "an", "in", "un",  "ang",
                                "ing", "ong", "iong", "ian", "uan", "am", "im", "iam", "ap",
                                "at",  "ak",  "ip",   "it",  "ik",  "ok"};
  std::mt19937 rng(seed);
  std::string area;
  for (int n = 0; n < kEntries; ++n) {
    const int syllables = 1 + static_cast<int>(rng() % 3);
    std::string key, output;
    for (int s = 0; s < syllables; ++s) {
      if (s) key += '-';
      key += onsets[rng() % 18];
      key += rimes[rng() % 33];
      key += static_cast<char>('1' + rng() % 8);
      output += static_cast<char>(0xA4 + rng() % 0x22);
      output += static_cast<char>(0xA1 + rng() % 0x5E);
    }
    key.resize(std::min<size_t>(key.size(), 32));
    if (keys && n % 1000 == 0) keys->push_back(key);
    area += static_cast<char>(key.size());
    area += key;
    area += static_cast<char>(output.size());
    area += output;
  }
  std::string file;
  le32(file, 24);
  file += std::string("dqs\0\x02\0\x01\0", 8);
  le32(file, kEntries);
  le32(file, static_cast<unsigned>(area.size()));
  le32(file, 1);
  le32(file, 0);
  le32(file, static_cast<unsigned>(area.size()));
  return file + area;
}

// A dictionary of one entry.
std::string zdFileOf() {
  std::string area = std::string("\x02ka\x02\xa4\x40", 6);
  std::string file;
  le32(file, 24);
  file += std::string("dqs\0\x02\0\x01\0", 8);
  le32(file, 1);
  le32(file, static_cast<unsigned>(area.size()));
  le32(file, 1);
  le32(file, 0);
  le32(file, static_cast<unsigned>(area.size()));
  return file + area;
}

std::string slotPath(int n) { return SlotSet::slotPath(root + "/drives/c/qisong", n); }

bool sendKey(const fcitx::Key& key) {
  fcitx::KeyEvent event(ic, key);
  ic->keyEvent(event);
  return event.accepted();
}

void BM_KeyToCandidateList(benchmark::State& state) {
  size_t which = 0, keys = 0, shown = 0;
  for (auto _ : state) {
    const std::string& typed = typedKeys[which++ % typedKeys.size()];
    for (char c : typed) {
      sendKey(fcitx::Key(static_cast<fcitx::KeySym>(c)));
      if (auto list = ic->inputPanel().candidateList()) shown += static_cast<size_t>(list->size());
    }
    sendKey(fcitx::Key(FcitxKey_Escape));
    keys += typed.size();
  }
  benchmark::DoNotOptimize(shown);
  state.SetItemsProcessed(static_cast<int64_t>(keys));  // items: keys
}

void BM_LookupAlone(benchmark::State& state) {
  Dictionaries dictionaries(root + "/drives/c/qisong");
  std::vector<Candidate> out;
  size_t which = 0, keys = 0, found = 0;
  for (auto _ : state) {
    const std::string& typed = typedKeys[which++ % typedKeys.size()];
    for (size_t length = 1; length <= typed.size(); ++length)
      found +=
          dictionaries.slots().lookup(std::string_view(typed).substr(0, length), 10, true, out);
    keys += typed.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(keys));
}

void BM_ReloadAfterOneBuild(benchmark::State& state) {
  Dictionaries dictionaries(root + "/drives/c/qisong");
  const std::string builds[2] = {makeDictionary(7, nullptr), makeDictionary(77, nullptr)};
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string& bytes = builds[turn++ % 2];
    replaceFileWith(slotPath(7).c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
    state.ResumeTiming();
    dictionaries.reload();
  }
}

// The peer under the reload's conditions: the file just written by a
// build, the old dictionary still held (a reload keeps it until the new one
// proved good) and the other slots' dictionaries in memory, as in the
// daemon.
void BM_LoadOneDictionary(benchmark::State& state) {
  const std::string builds[2] = {makeDictionary(7, nullptr), makeDictionary(77, nullptr)};
  SlotSet others(root + "/drives/c/qisong");
  Dictionary held;
  std::string reason;
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string& bytes = builds[turn++ % 2];
    replaceFileWith(slotPath(7).c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
    state.ResumeTiming();
    Dictionary fresh;
    benchmark::DoNotOptimize(fresh.load(slotPath(7), '1', &reason));
    held = std::move(fresh);
  }
}

void BM_StatThirty(benchmark::State& state) {
  for (auto _ : state) {
    struct stat st;
    for (int n = 1; n <= kLookupSlots; ++n)
      benchmark::DoNotOptimize(::stat(slotPath(n).c_str(), &st));
  }
}

// The longest of the calls fcitx5's thread makes: the dictionaries made
// (the addon loaded), a focus-in and the first key.
void BM_FirstLoadBlocks(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    std::unique_ptr<Dictionaries> dictionaries;
    const auto t0 = Clock::now();
    dictionaries = std::make_unique<Dictionaries>(root + "/drives/c/qisong",
                                                  Dictionaries::Loading::InBackground);
    const auto t1 = Clock::now();
    dictionaries->focusIn();
    const auto t2 = Clock::now();
    dictionaries->beforeKey();
    const auto t3 = Clock::now();
    state.SetIterationTime(
        std::chrono::duration<double>(std::max({t1 - t0, t2 - t1, t3 - t2})).count());
    dictionaries->settle();
  }
}

void BM_FirstLoadInParallel(benchmark::State& state) {
  for (auto _ : state) {
    {
      Dictionaries dictionaries(root + "/drives/c/qisong", Dictionaries::Loading::InBackground);
      dictionaries.settle();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void BM_FirstLoadAlone(benchmark::State& state) {
  for (auto _ : state) {
    {
      SlotSet slots(root + "/drives/c/qisong");
      benchmark::DoNotOptimize(slots.memoryBytes());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

// Resident bytes of this process.
double residentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_MemoryHeld(benchmark::State& state) {
  const std::string dir = root + "/drives/c/qisong-memory";
  std::filesystem::create_directories(dir);
  double files = 0;
  for (int n = 1; n <= kLookupSlots; ++n) {
    std::filesystem::copy_file(slotPath(n), SlotSet::slotPath(dir, n),
                               std::filesystem::copy_options::overwrite_existing);
    files += static_cast<double>(std::filesystem::file_size(slotPath(n)));
  }
  for (auto _ : state) {
    const double empty = residentBytes();
    Dictionaries dictionaries(dir, Dictionaries::Loading::InBackground);
    dictionaries.settle();
    // What the process keeps of a first load, as a user's fcitx5 keeps it:
    // resident growth half a second after the thirty came in.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = residentBytes();
    state.counters["resident_growth_per_file_byte"] = (before - empty) / files;
    state.counters["held_per_file_byte"] =
        static_cast<double>(dictionaries.slots().memoryBytes()) / files;
    const std::string small = zdFileOf();
    for (int n = 1; n <= kLookupSlots; ++n)
      replaceFileWith(SlotSet::slotPath(dir, n).c_str(), small.data(),
                      static_cast<unsigned>(small.size()));
    dictionaries.focusIn();
    dictionaries.settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the loader frees the old
    state.counters["returned_per_file_byte"] = (before - residentBytes()) / files;
    for (int n = 1; n <= kLookupSlots; ++n)
      std::filesystem::copy_file(slotPath(n), SlotSet::slotPath(dir, n),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

#ifdef IBUS_ENGINE_PATH
IBusInputContext* ibusContext = nullptr;
size_t tableUpdates = 0;
guint lastTableSize = 0;  // candidates in the last table the client got

// Sends a key and waits for the lookup table it brings (shown or hidden).
void ibusKey(guint keyval) {
  const size_t before = tableUpdates;
  ibus_input_context_process_key_event(ibusContext, keyval, 0, 0);
  while (tableUpdates == before) g_main_context_iteration(nullptr, TRUE);
}

void BM_IBusKeyToLookupTable(benchmark::State& state) {
  if (!ibusContext) {
    state.SkipWithError("no ibus-daemon");
    return;
  }
  size_t which = 0, keys = 0;
  for (auto _ : state) {
    const std::string& typed = typedKeys[which++ % typedKeys.size()];
    for (char c : typed) ibusKey(static_cast<guchar>(c));
    ibusKey(IBUS_KEY_Escape);
    keys += typed.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(keys));
}

// A session bus and an ibus-daemon of the benchmark's own, the engine
// chosen in one input context. Returns the processes to end.
std::vector<GPid> startIBus() {
  std::vector<GPid> started;
  const std::string components = root + "/components";
  std::filesystem::create_directories(components);
  const std::string xml = ibusComponentDescription(IBUS_ENGINE_PATH, "qisong");
  replaceFileWith((components + "/qisong.xml").c_str(), xml.data(),
                  static_cast<unsigned>(xml.size()));
  const std::string session = "unix:path=" + root + "/session";
  const std::string address = "unix:path=" + root + "/ibus";
  // The daemon keeps its address file and cache under the home: this one's.
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
    setenv(name, (root + "/home").c_str(), 1);
  setenv("IBUS_COMPONENT_PATH", components.c_str(), 1);
  setenv("IBUS_ADDRESS", address.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  const std::string sessionOption = "--address=" + session;
  const std::string addressOption = "--address=" + address;
  const char* bus[] = {"dbus-daemon", "--session", "--nofork", sessionOption.c_str(), nullptr};
  const char* daemon[] = {IBUS_DAEMON,    "--panel=disable",           "--config=disable",
                          "--cache=none", "--emoji-extension=disable", addressOption.c_str(),
                          nullptr};
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  GPid pid = 0;
  if (!g_spawn_async(nullptr, const_cast<gchar**>(bus), nullptr, flags, nullptr, nullptr, &pid,
                     nullptr))
    return started;
  started.push_back(pid);
  for (int i = 0; i < 100 && access((root + "/session").c_str(), F_OK) != 0; ++i) g_usleep(50000);
  setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
  if (!g_spawn_async(nullptr, const_cast<gchar**>(daemon), nullptr, flags, nullptr, nullptr, &pid,
                     nullptr))
    return started;
  started.push_back(pid);
  ibus_init();
  IBusBus* ibus = nullptr;
  for (int i = 0; i < 100 && !ibus; ++i) {
    ibus = ibus_bus_new();
    if (!ibus_bus_is_connected(ibus)) {
      g_object_unref(ibus);
      ibus = nullptr;
      g_usleep(100000);
    }
  }
  if (!ibus) return started;
  IBusInputContext* context = ibus_bus_create_input_context(ibus, "bench");
  ibus_input_context_set_capabilities(
      context, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS);
  auto counted = +[](IBusInputContext*, gpointer) {
    ++tableUpdates;
    lastTableSize = 0;
  };
  auto updated = +[](IBusInputContext*, IBusLookupTable* table, gboolean visible, gpointer) {
    ++tableUpdates;
    lastTableSize = visible ? ibus_lookup_table_get_number_of_candidates(table) : 0;
  };
  g_signal_connect(context, "update-lookup-table", G_CALLBACK(updated), nullptr);
  g_signal_connect(context, "hide-lookup-table", G_CALLBACK(counted), nullptr);
  ibus_input_context_focus_in(context);
  const gint64 chosen = g_get_monotonic_time();
  ibus_input_context_set_engine(context, "qisong");
  for (int i = 0; i < 300; ++i) {
    IBusEngineDesc* desc = ibus_input_context_get_engine(context);
    if (desc && std::string(ibus_engine_desc_get_name(desc)) == "qisong") {
      ibusContext = context;
      break;
    }
    g_usleep(20000);
  }
  // The first activation: the engine starts and reads the thirty on its
  // loading threads while keys go on arriving. Each key's round trip is
  // timed (the call returns when the engine answered), the longest is the
  // longest the engine's key handling stalled, beside a key's round trip
  // once all is in.
  if (ibusContext) {
    const std::string& typed = typedKeys[0];
    double longest = 0, sum = 0;
    int keys = 0;
    gint64 shown = 0, firstAnswer = 0;
    while (!shown && g_get_monotonic_time() - chosen < 30000000) {
      for (char c : typed) {
        const gint64 t = g_get_monotonic_time();
        ibus_input_context_process_key_event(ibusContext, static_cast<guchar>(c), 0, 0);
        if (!firstAnswer) firstAnswer = g_get_monotonic_time();
        const double ms = (g_get_monotonic_time() - t) / 1000.0;
        longest = std::max(longest, ms);
        sum += ms;
        ++keys;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
      }
      if (lastTableSize > 0) shown = g_get_monotonic_time();
      ibus_input_context_process_key_event(ibusContext, IBUS_KEY_Escape, 0, 0);
      g_usleep(2000);
    }
    double after = 0;
    for (int i = 0; i < 20; ++i) {
      const gint64 t = g_get_monotonic_time();
      ibus_input_context_process_key_event(ibusContext, static_cast<guchar>(typed[0]), 0, 0);
      after = i ? std::min(after, (g_get_monotonic_time() - t) / 1000.0)
                : (g_get_monotonic_time() - t) / 1000.0;
      ibus_input_context_process_key_event(ibusContext, IBUS_KEY_Escape, 0, 0);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::fprintf(stderr,
                 "ibus first load: engine chosen to its first key answered %.0f ms, to candidates "
                 "%.0f ms; %d keys meanwhile, longest round trip %.1f ms, mean %.2f ms (a key "
                 "once loaded: %.2f ms)\n",
                 (firstAnswer - chosen) / 1000.0, (shown - chosen) / 1000.0, keys, longest,
                 keys ? sum / keys : 0.0, after);
  }
  return started;
}
#endif

BENCHMARK(BM_KeyToCandidateList)->Unit(benchmark::kMicrosecond);
#ifdef IBUS_ENGINE_PATH
// Wall time: most of a key's way is spent in the daemon and the engine.
BENCHMARK(BM_IBusKeyToLookupTable)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif
BENCHMARK(BM_LookupAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadAfterOneBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOneDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatThirty)->Unit(benchmark::kMicrosecond);
// Wall-clock time: the loading threads' work is what is waited for.
BENCHMARK(BM_FirstLoadBlocks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FirstLoadInParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FirstLoadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MemoryHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/tmp/qisong-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  root = pattern;
  setenv("QISONG_DRIVES", (root + "/drives").c_str(), 1);
  unsetenv("QISONG_SYSTEM_DIR");
  std::filesystem::create_directories(root + "/drives/c/qisong");
  std::vector<std::string> stored;
  for (int n = 1; n <= kLookupSlots; ++n) {
    const std::string bytes = makeDictionary(static_cast<unsigned>(n), n == 1 ? &stored : nullptr);
    replaceFileWith(slotPath(n).c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  for (const std::string& key : stored) {
    std::string typed;
    for (char c : key)
      if (c != '-' && (c < '0' || c > '9')) typed += c;
    typedKeys.push_back(typed);
  }

  const std::string data = root + "/fcitx5";
  std::filesystem::create_directories(data + "/addon");
  std::filesystem::create_directories(data + "/inputmethod");
  const std::string addon = fcitx5AddonDescription(QS32IME_PATH, "qisong");
  const std::string im = fcitx5InputMethodDescription("qisong");
  replaceFileWith((data + "/addon/qisong.conf").c_str(), addon.data(),
                  static_cast<unsigned>(addon.size()));
  replaceFileWith((data + "/inputmethod/qisong.conf").c_str(), im.data(),
                  static_cast<unsigned>(im.size()));
  fcitx::setupTestingEnvironment(root, {FCITX5_ADDON_DIR}, {data, FCITX5_TESTING_DIR});
  fcitx::Log::setLogRule("default=2");
  char arg0[] = "ime_bench", arg1[] = "--disable=all",
       arg2[] = "--enable=testim,testfrontend,qisong";
  char* fcitxArgs[] = {arg0, arg1, arg2};
  fcitx::Instance instance(3, fcitxArgs);
  instance.addonManager().registerDefaultLoader(nullptr);
  instance.initialize();
  if (!instance.addonManager().addon("qisong", true)) {
    std::fprintf(stderr, "qs32.ime did not load\n");
    return 1;
  }
  auto group = instance.inputMethodManager().currentGroup();
  group.inputMethodList().clear();
  group.inputMethodList().push_back(fcitx::InputMethodGroupItem("keyboard-us"));
  group.inputMethodList().push_back(fcitx::InputMethodGroupItem("qisong"));
  instance.inputMethodManager().setGroup(group);
  auto* frontend = instance.addonManager().addon("testfrontend");
  const fcitx::ICUUID uuid = frontend->call<fcitx::ITestFrontend::createInputContext>("bench");
  ic = instance.inputContextManager().findByUUID(uuid);
  ic->setCapabilityFlags(fcitx::CapabilityFlag::Preedit);
  ic->focusIn();
  instance.setCurrentInputMethod(ic, "qisong", true);
  // The engine loads on its own thread: the keys measured find it loaded.
  for (int tries = 0; tries < 1000; ++tries) {
    for (char c : typedKeys[0]) sendKey(fcitx::Key(static_cast<fcitx::KeySym>(c)));
    const bool loaded = ic->inputPanel().candidateList() != nullptr;
    sendKey(fcitx::Key(FcitxKey_Escape));
    if (loaded) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

#ifdef IBUS_ENGINE_PATH
  const std::vector<GPid> ibusProcesses = startIBus();
#endif
  benchmark::RunSpecifiedBenchmarks();
#ifdef IBUS_ENGINE_PATH
  for (auto it = ibusProcesses.rbegin(); it != ibusProcesses.rend(); ++it) {
    kill(*it, SIGTERM);
    waitpid(*it, nullptr, 0);
  }
#endif
  benchmark::Shutdown();
  frontend->call<fcitx::ITestFrontend::destroyInputContext>(uuid);
  std::filesystem::remove_all(root);
  return 0;
}
