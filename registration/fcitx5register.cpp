// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/fcitx5register.h"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "big5/big5.h"
#include "fcitx5ini/fcitx5ini.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/safepath.h"
#include "platform/userdata.h"
#include "platform/wholefile.h"
#include "registration/fcitx5descriptions.h"
#include "registration/keyboardlayout.h"

namespace {

const char kIconName[] = "fcitx-qisong";
// What fcitx5's shared-library loader looks up in an addon module.
const char kAddonEntryPoint[] = "fcitx_addon_factory_instance";
// A profile is a few hundred bytes; one far larger is no profile of ours.
constexpr size_t kMaxProfileBytes = 1 << 20;
// A description is a few hundred bytes.
constexpr size_t kMaxDescriptionBytes = 64 << 10;
// No input-method module comes near this.
constexpr size_t kMaxModuleBytes = 256 << 20;

bool writeText(const std::string& folder, const std::string& name, const std::string& text) {
  if (!makeUserFolders(folder, 0755)) return false;
  const std::string path = folder + "/" + name;
  return replaceFile(path.c_str(),
                     [&](int fd) { return writeAllBytes(fd, text.data(), text.size()); });
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The layout text in UTF-8; empty when any byte of it does not decode.
std::string decodeLayout(const char* text) {
  std::string out;
  return big5ToUtf8(text, std::strlen(text), out) == 0 ? out : std::string();
}

// The first character of a UTF-8 text.
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    ++length;
  return text.substr(0, length);
}

// fcitx5 loads "<Library>.so": a link of that name beside the module, to
// it, and of the user's own.
bool linkLibrary(const std::string& modulePath) {
  const std::string link = modulePath + ".so";
  const std::string target = baseName(modulePath);
  struct stat st;
  char current[4096];
  const ssize_t n = readlink(link.c_str(), current, sizeof current);
  if (n > 0 && std::string(current, static_cast<size_t>(n)) == target &&
      lstat(link.c_str(), &st) == 0 && ownedByUserOrRoot(st))
    return true;
  // Made under a temporary name and renamed over whatever was there.
  const std::string temporary = link + ".new" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) return false;
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The system's keyboard layout as fcitx5 names it ("us", "de-nodeadkeys").
std::string keyboardLayout() {
  const auto [layout, variant] = systemKeyboardLayout();
  return variant.empty() ? layout : layout + "-" + variant;
}

void addItem(Fcitx5Ini& profile, const std::string& group, int item, const std::string& name) {
  const std::string path = "Groups/" + group + "/Items/" + std::to_string(item);
  profile.set(path + "/Name", name);
  profile.set(path + "/Layout", "");
}

// A profile with one group, the system's keyboard layout in it.
Fcitx5Ini newProfile() {
  const std::string layout = keyboardLayout();
  Fcitx5Ini profile;
  profile.set("Groups/0/Name", "Default");
  profile.set("Groups/0/Default Layout", layout);
  profile.set("Groups/0/DefaultIM", "keyboard-" + layout);
  addItem(profile, "0", 0, "keyboard-" + layout);
  profile.set("GroupOrder/0", "Default");
  return profile;
}

// Adds the input method to the profile's current group (the first in the
// group order, else the first group). False when there is no group: the
// file is then no profile of fcitx5's to change.
bool addToProfile(Fcitx5Ini& profile, bool* present) {
  const std::string* current = profile.value("GroupOrder/0");
  std::string group;
  for (const std::string& g : profile.subItems("Groups")) {
    const std::string* name = profile.value("Groups/" + g + "/Name");
    if (!current || (name && *name == *current)) {
      group = g;
      break;
    }
  }
  if (group.empty()) return false;
  int next = 0;
  const std::string items = "Groups/" + group + "/Items";
  for (const std::string& item : profile.subItems(items)) {
    const std::string* name = profile.value(items + "/" + item + "/Name");
    if (name && *name == kFcitx5InputMethodName) *present = true;
    next = std::max(next, std::atoi(item.c_str()) + 1);
  }
  if (!*present) addItem(profile, group, next, kFcitx5InputMethodName);
  return true;
}

// Reads the profile as the registry is read: a regular file of at most
// kMaxProfileBytes, through no link but the user's own, never blocking.
// False when it is there but not such a file; *exists says whether it is.
bool readProfile(const std::string& path, std::string* text, bool* exists) {
  struct stat st;
  *exists = lstat(path.c_str(), &st) == 0;
  if (!*exists) return errno == ENOENT;
  if (S_ISLNK(st.st_mode) && st.st_uid != geteuid()) return false;
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  if (!readWholeFile(path, kMaxProfileBytes, &bytes, &stamp).empty()) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

bool registerInProfile() {
  const std::string config = userFolder("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return false;
  const std::string folder = config + "/fcitx5";
  std::string text;
  bool exists = false;
  if (!readProfile(folder + "/profile", &text, &exists)) return false;
  Fcitx5Ini profile = exists ? Fcitx5Ini(text) : newProfile();
  bool present = false;
  if (!addToProfile(profile, &present)) return false;
  if (present) return true;
  return writeText(folder, "profile", profile.text());
}

// The session bus, found by its address and never started: a lookup of
// its own could launch a bus under X11.
GDBusConnection* sessionBus() {
  const char* variable = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string address = variable ? variable : "";
  if (address.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime || runtime[0] != '/' || stat((std::string(runtime) + "/bus").c_str(), &st) != 0 ||
        !S_ISSOCK(st.st_mode))
      return nullptr;
    address = "unix:path=" + std::string(runtime) + "/bus";
  }
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

const char kFcitx[] = "org.fcitx.Fcitx5";

// A call's reply of the given type, or null. Takes the parameters.
GVariant* call(GDBusConnection* bus, const char* service, const char* object, const char* face,
               const char* method, GVariant* parameters, const char* replyType, int seconds) {
  return g_dbus_connection_call_sync(bus, service, object, face, method, parameters,
                                     G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                     seconds * 1000, nullptr, nullptr);
}

GVariant* controllerCall(GDBusConnection* bus, const char* method, GVariant* parameters,
                         const char* replyType, int seconds = 5) {
  return call(bus, kFcitx, "/controller", "org.fcitx.Fcitx.Controller1", method, parameters,
              replyType, seconds);
}

bool fcitxRuns(GDBusConnection* bus) {
  GVariant* reply =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "NameHasOwner", g_variant_new("(s)", kFcitx), "(b)", 5);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  return owned;
}

// Tells the running fcitx5: read the descriptions again, then add the input
// method to the current group behind the methods it has.
bool tellFcitx(GDBusConnection* bus) {
  GVariant* reply = controllerCall(bus, "Refresh", nullptr, "()", 20);
  if (!reply) return false;
  g_variant_unref(reply);

  reply = controllerCall(bus, "CurrentInputMethodGroup", nullptr, "(s)");
  if (!reply) return false;
  gchar* group = nullptr;
  g_variant_get(reply, "(s)", &group);
  g_variant_unref(reply);
  const std::string name = group ? group : "";
  g_free(group);
  if (name.empty()) return false;

  reply =
      controllerCall(bus, "InputMethodGroupInfo", g_variant_new("(s)", name.c_str()), "(sa(ss))");
  if (!reply) return false;
  // Each item is an input method and its layout.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("a(ss)"));
  const gchar* layout = nullptr;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(&sa(ss))", &layout, &iter);
  const std::string groupLayout = layout ? layout : "";
  bool present = false;
  const gchar* method = nullptr;
  const gchar* itemLayout = nullptr;
  while (g_variant_iter_next(iter, "(&s&s)", &method, &itemLayout)) {
    present = present || std::strcmp(method, kFcitx5InputMethodName) == 0;
    g_variant_builder_add(&items, "(ss)", method, itemLayout);
  }
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  if (present) {
    g_variant_builder_clear(&items);
    return true;
  }
  g_variant_builder_add(&items, "(ss)", kFcitx5InputMethodName, "");
  reply =
      controllerCall(bus, "SetInputMethodGroupInfo",
                     g_variant_new("(ssa(ss))", name.c_str(), groupLayout.c_str(), &items), "()");
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool isFcitx5Module(const std::string& modulePath) {
  return libraryDefinesFunction(modulePath, kAddonEntryPoint);
}

bool fcitx5LinkIsSafe(const std::string& modulePath) {
  struct stat st;
  if (lstat((modulePath + ".so").c_str(), &st) != 0) return errno == ENOENT;
  return ownedByUserOrRoot(st);
}

// fcitx5's lists show the name as it stands: a Chinese one gets the English
// name beside it, for users and list searches in other languages.
static std::string listedName(const std::string& displayName) {
  const bool ascii = std::all_of(displayName.begin(), displayName.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? displayName : displayName + " (Qisong)";
}

std::string fcitx5AddonDescription(const std::string& modulePath, const std::string& displayName) {
  Fcitx5Ini addon(kFcitx5AddonTemplate);
  addon.set("Addon/Name", listedName(displayName));
  addon.set("Addon/Library", modulePath);
  return addon.text();
}

std::string fcitx5InputMethodDescription(const std::string& displayName) {
  Fcitx5Ini method(kFcitx5InputMethodTemplate);
  method.set("InputMethod/Name", listedName(displayName));
  method.set("InputMethod/Icon", kIconName);
  method.set("InputMethod/Label", firstCharacter(displayName));
  method.set("InputMethod/Addon", kFcitx5InputMethodName);
  return method.text();
}

namespace {

// fcitx5 is told of the input method when it runs, else the profile holds
// it for its next start.
void addToGroups(Fcitx5Registration* result) {
  if (GDBusConnection* bus = sessionBus()) {
    const bool runs = fcitxRuns(bus);
    if (runs) result->told = tellFcitx(bus);
    g_object_unref(bus);
    if (runs) return;
  }
  result->profile = registerInProfile();
}

// The text of the user's description at path when it is a regular file of
// a description's size (not through a link); false when there is none.
bool readOwnDescription(const std::string& path, std::string* text) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::vector<unsigned char> bytes;
  FileStamp stamp;
  if (!readWholeFile(path, kMaxDescriptionBytes, &bytes, &stamp).empty()) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// Removes the user's description at path when ours says so of its text.
// False only when one of ours is there and stays.
bool removeOwnDescription(const std::string& path, bool (*ours)(const Fcitx5Ini&)) {
  std::string text;
  if (!readOwnDescription(path, &text) || !ours(Fcitx5Ini(text))) return true;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

// What every registration of ours wrote: an input-method addon in a
// library named by absolute path, and the input method "qisong" of it with
// our icon. fcitx5's own descriptions name a library by its bare name.
bool ourAddon(const Fcitx5Ini& addon) {
  const std::string* category = addon.value("Addon/Category");
  const std::string* type = addon.value("Addon/Type");
  const std::string* library = addon.value("Addon/Library");
  return category && *category == "InputMethod" && type && *type == "SharedLibrary" && library &&
         !library->empty() && (*library)[0] == '/';
}

bool ourInputMethod(const Fcitx5Ini& method) {
  const std::string* addon = method.value("InputMethod/Addon");
  const std::string* icon = method.value("InputMethod/Icon");
  return addon && *addon == kFcitx5InputMethodName && icon && *icon == kIconName;
}

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

std::string packagedFcitx5Module() {
  const char* variable = std::getenv("QISONG_PACKAGED_FCITX5_MODULE");
  return variable ? variable : kFcitx5PackagedModule;
}

bool isPackagedFcitx5Module(const std::string& path) {
  const std::string packaged = resolved(packagedFcitx5Module());
  const std::string module = resolved(path);
  if (packaged.empty() || module.empty()) return false;
  if (packaged == module) return true;
  // A copy of it, as qsinst makes in the system directory.
  std::vector<unsigned char> mine, theirs;
  FileStamp stamp;
  return readWholeFile(module, kMaxModuleBytes, &mine, &stamp).empty() &&
         readWholeFile(packaged, kMaxModuleBytes, &theirs, &stamp).empty() && mine == theirs;
}

Fcitx5Registration registerPackagedWithFcitx5() {
  Fcitx5Registration result;
  try {
    const std::string data = userFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return result;
    const std::string conf = std::string("/") + kFcitx5InputMethodName + ".conf";
    // Both go, the input method first: without the addon it would name
    // nothing.
    const bool method = removeOwnDescription(data + "/fcitx5/inputmethod" + conf, ourInputMethod);
    const bool addon = removeOwnDescription(data + "/fcitx5/addon" + conf, ourAddon);
    result.written = method && addon;
    if (!result.written) return result;
    addToGroups(&result);
  } catch (...) {
    // Only memory can run out here.
  }
  return result;
}

Fcitx5Registration registerWithFcitx5(const std::string& path, const char* layoutText) {
  Fcitx5Registration result;
  try {
    // fcitx5 takes only an absolute Library path.
    std::string modulePath = path;
    if (!modulePath.empty() && modulePath[0] != '/') {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd)) return result;
      modulePath = std::string(cwd) + "/" + modulePath;
    }
    std::string display = decodeLayout(layoutText ? layoutText : "");
    if (display.empty()) display = kFcitx5InputMethodName;
    const std::string data = userFolder("XDG_DATA_HOME", ".local/share");
    const std::string conf = std::string(kFcitx5InputMethodName) + ".conf";
    result.written =
        !data.empty() && modulePath.size() > 1 && linkLibrary(modulePath) &&
        writeText(data + "/fcitx5/addon", conf, fcitx5AddonDescription(modulePath, display)) &&
        writeText(data + "/fcitx5/inputmethod", conf, fcitx5InputMethodDescription(display));
    if (!result.written) return result;
    // The icon is a nicety: the input method works without it.
    writeText(data + "/icons/hicolor/scalable/apps", std::string(kIconName) + ".svg", kFcitx5Icon);
    addToGroups(&result);
  } catch (...) {
    // Only memory can run out here; what was written stays written.
  }
  return result;
}
