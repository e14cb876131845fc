// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registration/fcitx5register.h"

#include <errno.h>
#include <fcitx-config/iniparser.h>
#include <fcitx-config/rawconfig.h>
#include <fcitx-utils/dbus/bus.h>
#include <fcitx-utils/dbus/message.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "big5/big5.h"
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

constexpr uint64_t kSecond = 1000000;  // D-Bus timeouts are in microseconds

bool writeText(const std::string& folder, const std::string& name, const std::string& text) {
  if (!makeUserFolders(folder, 0755)) return false;
  const std::string path = folder + "/" + name;
  return replaceFile(path.c_str(),
                     [&](int fd) { return writeAllBytes(fd, text.data(), text.size()); });
}

// The text of an ini file, as fcitx5 reads and writes it.
fcitx::RawConfig readIni(const std::string& text) {
  fcitx::RawConfig config;
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (in) {
    fcitx::readFromIni(config, in);
    std::fclose(in);
  }
  return config;
}

std::string iniText(const fcitx::RawConfig& config) {
  std::string text;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (!out) return text;
  const bool ok = fcitx::writeAsIni(config, out);
  std::fclose(out);
  if (ok) text.assign(buffer, size);
  std::free(buffer);
  return text;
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

void addItem(fcitx::RawConfig& profile, const std::string& group, int item,
             const std::string& name) {
  const std::string path = "Groups/" + group + "/Items/" + std::to_string(item);
  profile.setValueByPath(path + "/Name", name);
  profile.setValueByPath(path + "/Layout", "");
}

// A profile with one group, the system's keyboard layout in it.
fcitx::RawConfig newProfile() {
  const std::string layout = keyboardLayout();
  fcitx::RawConfig profile;
  profile.setValueByPath("Groups/0/Name", "Default");
  profile.setValueByPath("Groups/0/Default Layout", layout);
  profile.setValueByPath("Groups/0/DefaultIM", "keyboard-" + layout);
  addItem(profile, "0", 0, "keyboard-" + layout);
  profile.setValueByPath("GroupOrder/0", "Default");
  return profile;
}

// Adds the input method to the profile's current group (the first in the
// group order, else the first group). False when there is no group: the
// file is then no profile of fcitx5's to change.
bool addToProfile(fcitx::RawConfig& profile, bool* present) {
  const std::string* current = profile.valueByPath("GroupOrder/0");
  const auto groups = profile.get("Groups");
  if (!groups) return false;
  std::string group;
  for (const std::string& g : groups->subItems()) {
    const std::string* name = groups->valueByPath(g + "/Name");
    if (!current || (name && *name == *current)) {
      group = g;
      break;
    }
  }
  if (group.empty()) return false;
  int next = 0;
  if (const auto items = groups->get(group + "/Items")) {
    for (const std::string& item : items->subItems()) {
      const std::string* name = items->valueByPath(item + "/Name");
      if (name && *name == kFcitx5InputMethodName) *present = true;
      next = std::max(next, std::atoi(item.c_str()) + 1);
    }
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
  fcitx::RawConfig profile = exists ? readIni(text) : newProfile();
  bool present = false;
  if (!addToProfile(profile, &present)) return false;
  if (present) return true;
  const std::string changed = iniText(profile);
  return !changed.empty() && writeText(folder, "profile", changed);
}

// The session bus, found by its address and never started: a lookup of
// its own could launch a bus under X11.
std::unique_ptr<fcitx::dbus::Bus> sessionBus() {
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
  try {
    auto bus = std::make_unique<fcitx::dbus::Bus>(address);
    if (bus->isOpen()) return bus;
  } catch (const std::exception&) {
    // No bus there.
  }
  return nullptr;
}

const char kFcitx[] = "org.fcitx.Fcitx5";

fcitx::dbus::Message controllerCall(fcitx::dbus::Bus& bus, const char* method) {
  return bus.createMethodCall(kFcitx, "/controller", "org.fcitx.Fcitx.Controller1", method);
}

bool fcitxRuns(fcitx::dbus::Bus& bus) {
  auto call = bus.createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner");
  call << kFcitx;
  auto reply = call.call(5 * kSecond);
  bool owned = false;
  return reply && !reply.isError() && (reply >> owned) && owned;
}

using GroupItem = fcitx::dbus::DBusStruct<std::string, std::string>;  // input method, layout

// Tells the running fcitx5: read the descriptions again, then add the input
// method to the current group behind the methods it has.
bool tellFcitx(fcitx::dbus::Bus& bus) {
  auto reply = controllerCall(bus, "Refresh").call(20 * kSecond);
  if (!reply || reply.isError()) return false;

  reply = controllerCall(bus, "CurrentInputMethodGroup").call(5 * kSecond);
  std::string group;
  if (!reply || reply.isError() || !(reply >> group) || group.empty()) return false;

  auto ask = controllerCall(bus, "InputMethodGroupInfo");
  ask << group;
  reply = ask.call(5 * kSecond);
  std::string layout;
  std::vector<GroupItem> items;
  if (!reply || reply.isError() || !(reply >> layout >> items)) return false;
  for (const GroupItem& item : items)
    if (std::get<0>(item) == kFcitx5InputMethodName) return true;
  items.emplace_back(std::string(kFcitx5InputMethodName), std::string());

  auto set = controllerCall(bus, "SetInputMethodGroupInfo");
  set << group << layout << items;
  if (!set) return false;
  reply = set.call(5 * kSecond);
  return reply && !reply.isError();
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
  fcitx::RawConfig addon = readIni(kFcitx5AddonTemplate);
  addon.setValueByPath("Addon/Name", listedName(displayName));
  addon.setValueByPath("Addon/Library", modulePath);
  return iniText(addon);
}

std::string fcitx5InputMethodDescription(const std::string& displayName) {
  fcitx::RawConfig method = readIni(kFcitx5InputMethodTemplate);
  method.setValueByPath("InputMethod/Name", listedName(displayName));
  method.setValueByPath("InputMethod/Icon", kIconName);
  method.setValueByPath("InputMethod/Label", firstCharacter(displayName));
  method.setValueByPath("InputMethod/Addon", kFcitx5InputMethodName);
  return iniText(method);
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
    if (auto bus = sessionBus(); bus && fcitxRuns(*bus)) {
      result.told = tellFcitx(*bus);
      return result;
    }
    result.profile = registerInProfile();
  } catch (...) {
    // Only memory can run out here; what was written stays written.
  }
  return result;
}
