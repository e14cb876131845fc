// SPDX-License-Identifier: LGPL-2.1-or-later
// ibus-engine-qisong: the 青松 engine process, started by ibus-daemon as
// its component description says ("--ibus"). It ends when the daemon goes
// away; the daemon starts it again when an input context next asks for it.
#include <ibus.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ime/ibus/gliblog.h"
#include "ime/ibus/ibusengine.h"
#include "ime/imelog.h"
#include "platform/version.h"

namespace {

const char kComponentName[] = "org.freedesktop.IBus.Qisong";

}  // namespace

int main(int argc, char** argv) {
  bool byDaemon = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ibus") == 0) {
      byDaemon = true;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      return printVersion("ibus-engine-qisong", stdout) ? 0 : 1;
    } else {
      std::fprintf(stderr, "usage: %s --ibus (ibus-daemon starts it) | --version\n", argv[0]);
      return 2;
    }
  }
  if (!byDaemon) {
    std::fprintf(stderr, "%s: ibus-daemon starts this program with --ibus\n", argv[0]);
    return 2;
  }

  setImeLogSink(logToGLib);
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus)) {
    std::fprintf(stderr, "%s: no IBus daemon to connect to\n", argv[0]);
    return 1;
  }
  g_signal_connect(bus, "disconnected", G_CALLBACK(+[](IBusBus*, gpointer) { ibus_quit(); }),
                   nullptr);

  // The dictionaries are read on threads of their own: the daemon, waiting
  // for the name, sees the engine at once, and keys typed meanwhile get the
  // dictionaries that are in.
  IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
  g_signal_connect(factory, "create-engine",
                   G_CALLBACK(+[](IBusFactory* f, const gchar* name, gpointer) {
                     return newQisongIBusEngine(ibus_service_get_connection(IBUS_SERVICE(f)), name);
                   }),
                   nullptr);
  ibus_bus_request_name(bus, kComponentName, 0);

  std::unique_ptr<IBusShared> shared;
  try {
    shared = std::make_unique<IBusShared>();
  } catch (...) {
    std::fprintf(stderr, "%s: out of memory\n", argv[0]);
    return 1;
  }
  setQisongIBusShared(shared.get());
  ibus_main();
  setQisongIBusShared(nullptr);
  g_object_unref(factory);
  g_object_unref(bus);
  return 0;
}
