// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/ibusregister.h"

#include <errno.h>
#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/safepath.h"
#include "platform/userdata.h"
#include "platform/wholefile.h"
#include "registration/ibusdescriptions.h"
#include "registration/keyboardlayout.h"

namespace {

const char kEngineName[] = "qisong";
const char kEngineProgram[] = "ibus-engine-qisong";
const char kSetupProgram[] = "ibus-setup-qisong";
const char kComponentFile[] = "qisong.xml";
const char kIconFile[] = "ibus-qisong.svg";
const char kEnvironmentFile[] = "90-qisong-ibus.conf";
// No description of ours comes near this; a larger file is not ours.
constexpr size_t kMaxOwnFile = 1 << 20;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Writes text to folder/name unless the file says it already. Anything at
// that name but a regular file of a sane size is left alone (false).
bool writeIfChanged(const std::string& folder, const std::string& name, const std::string& text) {
  if (!makeUserFolders(folder, 0755)) return false;
  const std::string path = folder + "/" + name;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxOwnFile) return false;
    std::vector<unsigned char> bytes;
    FileStamp stamp;
    if (readWholeFile(path, kMaxOwnFile, &bytes, &stamp).empty() && bytes.size() == text.size() &&
        std::memcmp(bytes.data(), text.data(), text.size()) == 0)
      return true;
  } else if (errno != ENOENT) {
    return false;
  }
  ReplaceOptions options;
  options.followLinks = false;
  options.acceptExisting = [](const ExistingFile& existing) { return existing.regular; };
  return replaceFile(
      path.c_str(), [&](int fd) { return writeAllBytes(fd, text.data(), text.size()); }, options);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// ibus-daemon splits the command line as a shell would; a plain path (as
// installed) stays as it is.
std::string shellQuoted(const std::string& text) {
  bool plain = !text.empty();
  for (unsigned char c : text) plain = plain && (std::isalnum(c) || std::strchr("/._+-", c));
  return plain ? text : "'" + replaceAll(text, "'", "'\\''") + "'";
}

}  // namespace

// Whether path (resolved) is a regular executable file that only root or
// this user could have put there or could change: it and every folder above
// it owned by one of them, none writable by others (a sticky folder such as
// /tmp keeps others from renaming what is ours).
bool trustedIBusEngine(const std::string& path) {
  struct stat st;
  return isSafeFromOtherUsers(path) && stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

namespace {

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// IBus's engine for the keyboard layout, "xkb:us::eng" as IBus's own
// component names it.
std::string xkbEngine(const IBusPlaces& places) {
  const auto [layout, variant] = systemKeyboardLayout();
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  readWholeFile(places.systemComponents + "/simple.xml", 4 << 20, &bytes, &stamp);
  const std::string text(bytes.begin(), bytes.end());
  const std::string start = "<name>xkb:" + layout + ":" + variant + ":";
  const size_t at = text.find(start);
  if (at != std::string::npos) {
    const size_t end = text.find("</name>", at);
    const std::string name = text.substr(at + 6, end - at - 6);
    if (end != std::string::npos && name.find_first_of("<>\n") == std::string::npos) return name;
  }
  return "xkb:us::eng";
}

// GSettings reaches the user's dconf over the session bus. Without one in
// sight nothing is tried: GLib would start a bus of its own under X11.
bool settingsReachable() {
  if (!environment("GSETTINGS_BACKEND").empty()) return true;
  auto isSocket = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  };
  const std::string address = environment("DBUS_SESSION_BUS_ADDRESS");
  if (!address.empty()) {
    // A plain socket path is looked at; other forms are GLib's to try.
    const std::string prefix = "unix:path=";
    if (address.rfind(prefix, 0) != 0) return true;
    return isSocket(address.substr(prefix.size(), address.find_first_of(",;") - prefix.size()));
  }
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && isSocket(runtime + "/bus");
}

// The installation tools print nothing: GLib's and dconf's warnings (a
// session without dconf, say) are dropped. GLib takes a writer only once.
void silenceGLib() {
  static bool silenced = false;
  if (silenced) return;
  silenced = true;
  g_log_set_writer_func(
      [](GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; },
      nullptr, nullptr);
}

// The settings of schema id when it is installed and has key; null else.
GSettings* settingsFor(const char* id, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return nullptr;
  GSettings* settings = nullptr;
  if (g_settings_schema_has_key(schema, key))
    settings = g_settings_new_full(schema, nullptr, nullptr);
  g_settings_schema_unref(schema);
  return settings;
}

// IBus's own list. Returns whether it holds the engine; absent is true.
bool addToPreloadEngines(const IBusPlaces& places) {
  GSettings* settings = settingsFor("org.freedesktop.ibus.general", "preload-engines");
  if (!settings) return true;
  gchar** list = g_settings_get_strv(settings, "preload-engines");
  std::vector<std::string> names;
  bool present = false;
  for (gchar** n = list; n && *n; ++n) {
    names.emplace_back(*n);
    present = present || names.back() == kEngineName;
  }
  g_strfreev(list);
  bool ok = present;
  if (!present) {
    if (names.empty()) names.push_back(xkbEngine(places));
    names.push_back(kEngineName);
    std::vector<const gchar*> values;
    for (const std::string& name : names) values.push_back(name.c_str());
    values.push_back(nullptr);
    ok = g_settings_set_strv(settings, "preload-engines", values.data());
    g_settings_sync();
  }
  g_object_unref(settings);
  return ok;
}

// GNOME's input sources, pairs ('xkb', layout) and ('ibus', engine).
bool addToGnomeSources() {
  GSettings* settings = settingsFor("org.gnome.desktop.input-sources", "sources");
  if (!settings) return true;
  GVariant* sources = g_settings_get_value(settings, "sources");
  bool ok = g_variant_is_of_type(sources, G_VARIANT_TYPE("a(ss)"));
  bool present = false;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ss)"));
  if (ok) {
    GVariantIter iter;
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    g_variant_iter_init(&iter, sources);
    while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
      present = present || (std::strcmp(type, "ibus") == 0 && std::strcmp(id, kEngineName) == 0);
      g_variant_builder_add(&builder, "(ss)", type, id);
    }
    if (g_variant_n_children(sources) == 0) {
      const auto [layout, variant] = systemKeyboardLayout();
      const std::string xkb = variant.empty() ? layout : layout + "+" + variant;
      g_variant_builder_add(&builder, "(ss)", "xkb", xkb.c_str());
    }
  }
  g_variant_builder_add(&builder, "(ss)", "ibus", kEngineName);
  GVariant* changed = g_variant_builder_end(&builder);
  if (ok && !present) {
    ok = g_settings_set_value(settings, "sources", changed);
    g_settings_sync();
  } else {
    g_variant_unref(g_variant_ref_sink(changed));
  }
  g_variant_unref(sources);
  g_object_unref(settings);
  return ok;
}

// Both engine lists, when the user's settings can be reached.
bool addToEngineLists(const IBusPlaces& places) {
  if (!settingsReachable()) return false;
  silenceGLib();
  const bool preload = addToPreloadEngines(places);
  const bool gnome = addToGnomeSources();
  return preload && gnome;
}

// A folder that environment.d would read as it is: no expansion, quoting,
// separator or line break in it.
bool plainFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  for (unsigned char c : folder)
    if (c < 0x20 || c == 0x7F || std::strchr("$\\\"'` :;#", c)) return false;
  return true;
}

// The text between <tag> and </tag>, the first such; "" when none.
std::string element(const std::string& text, const std::string& tag) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  const size_t at = text.find(open);
  if (at == std::string::npos) return {};
  const size_t end = text.find(close, at + open.size());
  return end == std::string::npos ? std::string()
                                  : text.substr(at + open.size(), end - at - open.size());
}

// The text of a regular file of ours at path (not through a link); false
// when there is none.
bool readOwnFile(const std::string& path, std::string* text) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  if (!readWholeFile(path, kMaxOwnFile, &bytes, &stamp).empty()) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// Whether IBus's own folder holds a component of 青松 that starts this very
// engine program: the machine lists it for every user then.
bool machineListsEngine(const std::string& enginePath, const IBusPlaces& places) {
  std::string text;
  if (!readOwnFile(places.systemComponents + "/" + kComponentFile, &text)) return false;
  if (element(text, "name") != element(kIBusComponentTemplate, "name")) return false;
  const std::string exec = element(text, "exec");
  const std::string suffix = " --ibus";
  if (exec.size() <= suffix.size() ||
      exec.compare(exec.size() - suffix.size(), suffix.size(), suffix))
    return false;
  const std::string program = resolved(exec.substr(0, exec.size() - suffix.size()));
  return !program.empty() && program == resolved(enginePath);
}

// Removes the file at path when it is a regular file and ours says so of
// its text; false only when such a file stays.
bool removeOwnFile(const std::string& path, const std::function<bool(const std::string&)>& ours) {
  std::string text;
  if (!readOwnFile(path, &text) || !ours(text)) return true;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string environmentText(const std::string& folder, const IBusPlaces& places) {
  return "# IBus reads its components from these folders: its own (or what an earlier file\n"
         "# set) and the user's.\n"
         "IBUS_COMPONENT_PATH=${IBUS_COMPONENT_PATH:-" +
         places.systemComponents + "}:" + folder + "\n";
}

}  // namespace

bool ibusInstalled(const IBusPlaces& places) {
  struct stat st;
  return stat(places.systemComponents.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string findIBusEngine() {
  std::vector<std::string> candidates;
  const std::string self = resolved("/proc/self/exe");
  if (!self.empty()) {
    const std::string folder = self.substr(0, self.rfind('/'));
    candidates.push_back(folder + "/" + kEngineProgram);
    candidates.push_back(folder + "/../libexec/" + kEngineProgram);
  }
  candidates.push_back(kIBusInstalledEngine);
  for (const std::string& candidate : candidates) {
    // The candidate as it is named, not only where it leads: a link that
    // another user planted beside the program would pick what IBus runs.
    const std::string path = resolved(candidate);
    if (!path.empty() && trustedIBusEngine(candidate)) return path;
  }
  return {};
}

std::string ibusComponentDescription(const std::string& enginePath, const std::string& iconPath) {
  std::string text =
      replaceAll(kIBusComponentTemplate, "@EXEC@", xmlEscaped(shellQuoted(enginePath) + " --ibus"));
  // The settings window beside the engine, when it was built and is as
  // trustworthy as the engine; else none.
  const std::string setup = enginePath.substr(0, enginePath.rfind('/') + 1) + kSetupProgram;
  const std::string found = resolved(setup);
  text =
      replaceAll(text, "@SETUP@",
                 !found.empty() && trustedIBusEngine(found) ? xmlEscaped(shellQuoted(setup)) : "");
  return replaceAll(text, "@ICON@", xmlEscaped(iconPath));
}

IBusRegistration registerWithIBus(const std::string& enginePath, const IBusPlaces& places) {
  IBusRegistration result;
  try {
    if (!ibusInstalled(places) || enginePath.empty() || enginePath[0] != '/') return result;
    result.attempted = true;
    const std::string data = userFolder("XDG_DATA_HOME", ".local/share");
    const std::string config = userFolder("XDG_CONFIG_HOME", ".config");
    const std::string folder = data + "/ibus/component";
    if (machineListsEngine(enginePath, places)) {
      // The machine's component lists the engine: a user's component of it
      // would only stand in its way, and after the package's removal name
      // a program that is gone. What an earlier registration wrote goes.
      result.component = places.systemComponents + "/" + kComponentFile;
      result.wholeMachine = true;
      if (geteuid() == 0 && enginePath.rfind("/usr/", 0) == 0) {
        result.written = true;
        return result;
      }
      if (data.empty() || config.empty()) return result;
      const std::string name = element(kIBusComponentTemplate, "name");
      result.written = removeOwnFile(folder + "/" + kComponentFile, [&](const std::string& text) {
        return element(text, "name") == name;
      });
      if (!result.written) return result;
      removeOwnFile(config + "/environment.d/" + kEnvironmentFile, [&](const std::string& text) {
        return text == environmentText(folder, places);
      });
      result.listed = addToEngineLists(places);
      return result;
    }
    // For the whole machine only as root and for an engine that was
    // installed for it; a root user's own build stays the user's.
    result.wholeMachine = geteuid() == 0 && enginePath.rfind("/usr/", 0) == 0;
    if (result.wholeMachine) {
      const std::string share = places.systemComponents.substr(
          0, places.systemComponents.rfind('/', places.systemComponents.rfind('/') - 1));
      const std::string icons = share + "/icons/hicolor/scalable/apps";
      result.component = places.systemComponents + "/" + kComponentFile;
      result.written =
          writeIfChanged(places.systemComponents, kComponentFile,
                         ibusComponentDescription(enginePath, icons + "/" + kIconFile));
      if (result.written) writeIfChanged(icons, kIconFile, kIBusIcon);
      return result;
    }
    if (data.empty() || config.empty()) return result;
    const std::string icons = data + "/icons/hicolor/scalable/apps";
    result.component = folder + "/" + kComponentFile;
    result.written = writeIfChanged(folder, kComponentFile,
                                    ibusComponentDescription(enginePath, icons + "/" + kIconFile));
    if (!result.written) return result;
    // The icon is a nicety: the engine works without it.
    writeIfChanged(icons, kIconFile, kIBusIcon);
    result.environment =
        plainFolder(folder) && writeIfChanged(config + "/environment.d", kEnvironmentFile,
                                              environmentText(folder, places));
    result.listed = addToEngineLists(places);
  } catch (...) {
    // Only memory can run out here; what was written stays written.
  }
  return result;
}
