// SPDX-License-Identifier: LGPL-2.1-or-later
// A stand-in for an fcitx5 addon module, one kind per build (STANDIN):
//   1 and 2 define the entry point fcitx5 calls (two builds, two contents,
//   for the tests that see a module replaced); 0 only calls a function of
//   that name, which another library would have to define.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

#if STANDIN
STANDIN_EXPORT void* fcitx_addon_factory_instance() {
  static int kind = STANDIN;
  return &kind;
}
#else
STANDIN_EXPORT void* fcitx_addon_factory_instance();
STANDIN_EXPORT void* standinCaller() { return fcitx_addon_factory_instance(); }
#endif
