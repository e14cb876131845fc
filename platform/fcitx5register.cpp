/*
 * Registers an input method module with fcitx5 for the current user. The path runs from
 * registerWithFcitx5, which makes the module path absolute, derives one name from the file name,
 * links the module and writes its addon and input method descriptions, to one of two ways of
 * listing it. With D-Bus built in, a running fcitx5 is asked over the session bus to add the name
 * to its current group; if none is found there, the profile file is edited instead. The derived
 * name ties the description files, the addon reference and the group entry together, so all of
 * them must take it from fcitx5NameForModule.
 */
#include "platform/fcitx5register.h"

#include <errno.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/fcitx5descriptions.h"
#include "platform/files.h"
#include "platform/library.h"

#ifdef QISONG_HAVE_DBUS
#include <dbus/dbus.h>
#endif

namespace {

// Goes into the description without an extension; the icon file itself is written under this name
// plus ".svg", so both uses must change together.
const char kIconName[] = "fcitx-qisong";
// What fcitx5's shared-library loader looks up in an addon module.
const char kAddonEntryPoint[] = "fcitx_addon_factory_instance";

// An unset variable and an empty one both give "", which also keeps a null pointer out of the
// std::string constructor.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The XDG variables count only when they hold an absolute path; a relative or empty value falls
// back to the folder under HOME, e.g. ".config" gives "/home/u/.config".
std::string homeFolder(const char* variable, const char* fallback) {
  const std::string value = environment(variable);
  if (!value.empty() && value[0] == '/') return value;
  return environment("HOME") + "/" + fallback;
}

// Creates each parent in turn: "/home/u/.config" tries "/home", "/home/u", then the whole path.
// The search starts at 1 to skip the leading slash, and a folder that already exists is no
// failure.
bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool writeText(const std::string& folder, const std::string& name, const std::string& text) {
  if (!makeFolders(folder)) return false;
  const std::string path = folder + "/" + name;
  return replaceFileWith(path.c_str(), text.data(), static_cast<unsigned>(text.size()));
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again and the loop ends. The pattern must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The layout text in UTF-8; empty when it does not decode.
std::string decodeBig5(const char* text) {
  std::string out;
  // CP950 is tried first and plain BIG5 only if that converter is missing or rejects the text.
  for (const char* charset : {"CP950", "BIG5"}) {
    iconv_t convert = iconv_open("UTF-8", charset);
    if (convert == reinterpret_cast<iconv_t>(-1)) continue;
    std::string in = text;
    char buffer[1024];
    char* from = in.data();
    size_t left = in.size();
    char* to = buffer;
    size_t room = sizeof buffer;
    const size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    // Accepted only if the whole input was consumed. A text whose UTF-8 form exceeds the 1024-byte
    // buffer makes iconv fail, so it counts as undecodable rather than being cut short.
    if (done != static_cast<size_t>(-1) && left == 0) return std::string(buffer, to);
  }
  return out;
}

// The first character of a UTF-8 text.
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t length = 1;
  // UTF-8 continuation bytes have the form 10xxxxxx, so the loop stops at the next lead byte: a
  // three-byte Chinese character followed by others gives length 3.
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    ++length;
  return text.substr(0, length);
}

// fcitx5 loads "<Library>.so": a link of that name beside the module, to it.
bool linkLibrary(const std::string& modulePath) {
  const std::string link = modulePath + ".so";
  // The target is the bare file name, so "/opt/qs32.dll.so" points to "qs32.dll" and stays right
  // if the folder is moved as a whole.
  const std::string target = baseName(modulePath);
  char current[4096];
  const ssize_t n = readlink(link.c_str(), current, sizeof current);
  // readlink does not terminate its result, hence the explicit length. A link that is already
  // right is left untouched.
  if (n > 0 && std::string(current, static_cast<size_t>(n)) == target) return true;
  // Made under a temporary name and renamed over whatever was there.
  const std::string temporary = link + ".new" + std::to_string(getpid());
  // symlink fails on an existing name, so a leftover from an interrupted run with the same process
  // id has to go first.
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
  std::string layout, variant;
  std::ifstream in("/etc/default/keyboard");
  std::string line;
  // Strips quotes and trailing blanks, then keeps what stands before the first comma, since these
  // settings may list several layouts: "de,us" in quotes gives de. The variant is cut the same
  // way, so both parts belong to the first layout.
  auto value = [](const std::string& line, const char* key) {
    std::string v = line.substr(std::strlen(key));
    v.erase(0, v.find_first_not_of("\"'"));
    v.erase(v.find_last_not_of("\"' \t\r") + 1);
    return v.substr(0, v.find(','));
  };
  while (std::getline(in, line)) {
    if (line.rfind("XKBLAYOUT=", 0) == 0) layout = value(line, "XKBLAYOUT=");
    if (line.rfind("XKBVARIANT=", 0) == 0) variant = value(line, "XKBVARIANT=");
  }
  // The result is pasted into the profile's lines, so any character outside letters, digits, '_'
  // and '-' discards both values in favour of "us". A missing file or an empty layout ends there
  // too.
  for (char c : layout + variant)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return "us";
  if (layout.empty()) return "us";
  return variant.empty() ? layout : layout + "-" + variant;
}

// One section of the profile, an ini file: its name and its lines.
struct Section {
  std::string name;
  std::vector<std::string> lines;
};

// Gives the value of the first matching line. A missing key and an empty value look the same to
// the caller.
std::string keyOf(const Section& section, const std::string& key) {
  for (const std::string& line : section.lines)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

std::string itemSection(const std::string& group, int item, const std::string& name) {
  return "[Groups/" + group + "/Items/" + std::to_string(item) + "]\n# Name\nName=" + name +
         "\n# Layout\nLayout=\n";
}

// The keyboard entry comes first and is also the default, so typing starts out plain and the new
// method stands second. The group's name must match the one listed under GroupOrder.
std::string newProfile(const std::string& name) {
  const std::string layout = keyboardLayout();
  return "[Groups/0]\n# Group Name\nName=Default\n# Layout\nDefault Layout=" + layout +
         "\n# Default Input Method\nDefaultIM=keyboard-" + layout + "\n\n" +
         itemSection("0", 0, "keyboard-" + layout) + "\n" + itemSection("0", 1, name) +
         "\n[GroupOrder]\n0=Default\n\n";
}

// The profile with name added to its current group; "" when the file cannot
// be understood (it is then left alone).
std::string addToProfile(const std::string& text, const std::string& name, bool* present) {
  // The first section is nameless and holds whatever precedes the first header; it is written back
  // without a header line.
  std::vector<Section> sections(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else {
      sections.back().lines.push_back(line);
    }
  }
  std::string current;
  // Entry 0 of GroupOrder names the current group. Without it, the first group in the file is
  // taken; if it names a group that has no section, the function gives up with "".
  for (const Section& s : sections)
    if (s.name == "GroupOrder") current = keyOf(s, "0");
  std::string group;
  for (const Section& s : sections)
    if (s.name.rfind("Groups/", 0) == 0 && s.name.find('/', 7) == std::string::npos &&
        (current.empty() || keyOf(s, "Name") == current) && group.empty())
      group = s.name.substr(7);
  if (group.empty()) return {};
  const std::string items = "Groups/" + group + "/Items/";
  // last is the section to insert behind: the group's last item in file order, or the group itself
  // if it has none. next is one above the highest item number, so items 0 and 1 give 2 even if
  // they are stored out of order.
  size_t last = 0;
  int next = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    if (s.name == "Groups/" + group) last = i;
    if (s.name.rfind(items, 0) != 0) continue;
    last = i;
    next = std::max(next, std::atoi(s.name.c_str() + items.size()) + 1);
    if (keyOf(s, "Name") == name) *present = true;
  }
  if (*present) return text;
  std::string out;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += "[" + sections[i].name + "]\n";
    for (const std::string& l : sections[i].lines) out += l + "\n";
    // The new item goes directly behind its group's items, ahead of GroupOrder or other groups. A
    // blank line is added first only if the preceding text does not already end with one.
    if (i == last) {
      if (!out.empty() && out.size() >= 2 && out.substr(out.size() - 2) != "\n\n") out += "\n";
      out += itemSection(group, next, name) + "\n";
    }
  }
  return out;
}

bool registerInProfile(const std::string& name) {
  const std::string folder = homeFolder("XDG_CONFIG_HOME", ".config") + "/fcitx5";
  const std::string path = folder + "/profile";
  std::ifstream in(path, std::ios::binary);
  if (!in) return writeText(folder, "profile", newProfile(name));
  std::stringstream text;
  text << in.rdbuf();
  bool present = false;
  const std::string changed = addToProfile(text.str(), name, &present);
  // present has to be tested before the empty result: a method already listed is a success that
  // needs no write, while "" means the profile was not understood.
  if (present) return true;
  if (changed.empty()) return false;
  return writeText(folder, "profile", changed);
}

#ifdef QISONG_HAVE_DBUS

// The session bus, found by its address and never started: libdbus's own
// lookup could launch a bus of its own under X11.
class SessionBus {
 public:
  SessionBus() {
    std::string address = environment("DBUS_SESSION_BUS_ADDRESS");
    if (address.empty()) {
      const std::string runtime = environment("XDG_RUNTIME_DIR");
      struct stat st;
      if (runtime.empty() || stat((runtime + "/bus").c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return;
      address = "unix:path=" + runtime + "/bus";
    }
    DBusError error;
    dbus_error_init(&error);
    // A private connection is this object's own, so it can be closed here without disturbing other
    // users of libdbus in the process.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_) {
      // Losing the bus must not end the process that hosts this code.
      dbus_connection_set_exit_on_disconnect(connection_, FALSE);
      // A connection opened by address has not yet said Hello, which the bus demands before any
      // other message.
      if (!dbus_bus_register(connection_, &error)) close();
    }
    dbus_error_free(&error);
  }
  ~SessionBus() { close(); }
  // A copy would close and release the same connection a second time.
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  bool open() const { return connection_ != nullptr; }

  // Sends the call and waits for its answer (null on failure or error).
  DBusMessage* call(DBusMessage* message, int timeoutMs) {
    if (!message) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection_, message, timeoutMs, &error);
    dbus_message_unref(message);
    dbus_error_free(&error);
    return reply;
  }

 private:
  void close() {
    if (!connection_) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }
  DBusConnection* connection_ = nullptr;
};

const char kFcitx[] = "org.fcitx.Fcitx5";
const char kController[] = "org.fcitx.Fcitx.Controller1";

DBusMessage* controllerCall(const char* method) {
  return dbus_message_new_method_call(kFcitx, "/controller", kController, method);
}

// The question goes to the bus itself, because a message addressed to fcitx5 could make the bus
// start it. Any failure counts as not running.
bool fcitxRuns(SessionBus& bus) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner");
  const char* name = kFcitx;
  if (!call || !dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    if (call) dbus_message_unref(call);
    return false;
  }
  DBusMessage* reply = bus.call(call, 5000);
  if (!reply) return false;
  dbus_bool_t owned = FALSE;
  if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
    owned = FALSE;
  dbus_message_unref(reply);
  return owned;
}

// Tells the running fcitx5: read the descriptions again, then add name to
// the current group behind the methods it has.
bool tellFcitx(SessionBus& bus, const std::string& name) {
  DBusMessage* reply = bus.call(controllerCall("Refresh"), 20000);
  if (!reply) return false;
  dbus_message_unref(reply);

  reply = bus.call(controllerCall("CurrentInputMethodGroup"), 5000);
  if (!reply) return false;
  const char* groupText = nullptr;
  std::string group;
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &groupText, DBUS_TYPE_INVALID))
    group = groupText;
  dbus_message_unref(reply);
  if (group.empty()) return false;

  DBusMessage* ask = controllerCall("InputMethodGroupInfo");
  const char* g = group.c_str();
  if (!ask || !dbus_message_append_args(ask, DBUS_TYPE_STRING, &g, DBUS_TYPE_INVALID)) {
    if (ask) dbus_message_unref(ask);
    return false;
  }
  reply = bus.call(ask, 5000);
  if (!reply) return false;
  // (s layout, a(ss) methods with their layouts)
  std::string layout;
  std::vector<std::pair<std::string, std::string>> methods;
  DBusMessageIter it, array, item;
  bool good =
      dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING;
  if (good) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    layout = s;
    good = dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY;
  }
  if (good) {
    dbus_message_iter_recurse(&it, &array);
    // An exhausted or empty array reports an invalid type, which ends the loop. An entry that does
    // not start with two strings clears good, and nothing is sent then, as a partly read list
    // would lose methods.
    while (good && dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
      dbus_message_iter_recurse(&array, &item);
      const char* im = nullptr;
      const char* imLayout = nullptr;
      good = dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING;
      if (good) dbus_message_iter_get_basic(&item, &im);
      good = good && dbus_message_iter_next(&item) &&
             dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING;
      if (good) {
        dbus_message_iter_get_basic(&item, &imLayout);
        methods.emplace_back(im, imLayout);
      }
      dbus_message_iter_next(&array);
    }
  }
  dbus_message_unref(reply);
  if (!good) return false;
  // Already in the group: success without sending anything, so registering again adds no
  // duplicate.
  for (const auto& method : methods)
    if (method.first == name) return true;
  methods.emplace_back(name, "");

  // The call carries the complete list, so the methods just read go back in their old order with
  // the new one last and its layout left empty.
  DBusMessage* set = controllerCall("SetInputMethodGroupInfo");
  if (!set) return false;
  const char* l = layout.c_str();
  bool built =
      dbus_message_append_args(set, DBUS_TYPE_STRING, &g, DBUS_TYPE_STRING, &l, DBUS_TYPE_INVALID);
  DBusMessageIter args, list, entry;
  // Appending continues behind the two strings added above, so the arguments come out as group,
  // layout, then the array of pairs.
  dbus_message_iter_init_append(set, &args);
  built = built && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(ss)", &list);
  for (const auto& method : methods) {
    if (!built) break;
    const char* im = method.first.c_str();
    const char* imLayout = method.second.c_str();
    built = dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry) &&
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &im) &&
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &imLayout) &&
            dbus_message_iter_close_container(&list, &entry);
  }
  built = built && dbus_message_iter_close_container(&args, &list);
  if (!built) {
    dbus_message_unref(set);
    return false;
  }
  // From here the message belongs to call and must not be released again, unlike in the failure
  // branch above.
  reply = bus.call(set, 5000);
  if (!reply) return false;
  dbus_message_unref(reply);
  return true;
}

#endif

}  // namespace

bool isFcitx5Module(const std::string& modulePath) {
  return libraryDefinesFunction(modulePath, kAddonEntryPoint);
}

// The stem ends at the first dot and keeps lower-case letters and digits only: "/opt/My-IM.2.so"
// gives "myim". "QS32.dll" maps to "qisong", as does a file with nothing usable before its dot.
// Two modules that reduce to the same name share their description files.
std::string fcitx5NameForModule(const std::string& modulePath) {
  const std::string file = baseName(modulePath);
  std::string stem = file.substr(0, file.find('.'));
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem == "qs32") return "qisong";
  std::string name;
  for (char c : stem)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name.empty() ? "qisong" : name;
}

// fcitx5's lists show the name as it stands: a Chinese one gets the English
// name beside it, for users and list searches in other languages.
static std::string listedName(const std::string& displayName) {
  const bool ascii = std::all_of(displayName.begin(), displayName.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? displayName : displayName + " (Qisong)";
}

std::string fcitx5AddonDescription(const std::string& modulePath, const std::string& displayName) {
  std::string text = replaceAll(kFcitx5AddonTemplate, "@NAME@", listedName(displayName));
  // The path goes in without ".so", since fcitx5 appends that itself and so arrives at the link
  // made by linkLibrary.
  return replaceAll(text, "@LIBRARY@", modulePath);
}

std::string fcitx5InputMethodDescription(const std::string& modulePath,
                                         const std::string& displayName) {
  std::string text = replaceAll(kFcitx5InputMethodTemplate, "@NAME@", listedName(displayName));
  text = replaceAll(text, "@ICON@", kIconName);
  // The label comes from the plain display name, not the listed one, and is a single character
  // such as the first of a Chinese name.
  text = replaceAll(text, "@LABEL@", firstCharacter(displayName));
  return replaceAll(text, "@ADDON@", fcitx5NameForModule(modulePath));
}

// Each result field is set only once its step is reached, so an early return leaves the later ones
// at their defaults. The name may be filled in although nothing was written.
Fcitx5Registration registerWithFcitx5(const std::string& path, const char* layoutText) {
  Fcitx5Registration result;
  try {
    // fcitx5 takes only an absolute Library path.
    std::string modulePath = path;
    if (!modulePath.empty() && modulePath[0] != '/') {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd)) return result;
      // In "/opt/q" the path "qs32.dll" becomes "/opt/q/qs32.dll". An empty path is not extended
      // and is refused further down.
      modulePath = std::string(cwd) + "/" + modulePath;
    }
    result.name = fcitx5NameForModule(modulePath);
    std::string display = decodeBig5(layoutText ? layoutText : "");
    // Descriptions are line-based: a line break in the name would add keys.
    if (display.empty() || display.find_first_of("\r\n") != std::string::npos)
      display = result.name;
    const std::string data = homeFolder("XDG_DATA_HOME", ".local/share");
    const std::string conf = result.name + ".conf";
    // The chain stops at the first failure, with the link made before the descriptions that lead
    // to it. Requiring more than one character rules out an empty path and "/".
    result.written =
        modulePath.size() > 1 && linkLibrary(modulePath) &&
        writeText(data + "/fcitx5/addon", conf, fcitx5AddonDescription(modulePath, display)) &&
        writeText(data + "/fcitx5/inputmethod", conf,
                  fcitx5InputMethodDescription(modulePath, display));
    if (!result.written) return result;
    // The icon is a nicety: the input method works without it.
    writeText(data + "/icons/hicolor/scalable/apps", std::string(kIconName) + ".svg", kFcitx5Icon);
#ifdef QISONG_HAVE_DBUS
    SessionBus bus;
    // Once fcitx5 is found running the profile file is not touched, even if telling it fails; told
    // carries that outcome. A build without D-Bus cannot find out whether it runs, so it does
    // neither step.
    if (bus.open() && fcitxRuns(bus)) {
      result.told = tellFcitx(bus, result.name);
      return result;
    }
    result.profile = registerInProfile(result.name);
#endif
  } catch (...) {
    // Only memory can run out here; what was written stays written.
  }
  return result;
}
