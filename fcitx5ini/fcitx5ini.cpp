// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fcitx5ini/fcitx5ini.h"

#include <cctype>
#include <optional>
#include <unordered_map>

struct Fcitx5Ini::Node {
  std::string name;
  std::string value;
  std::vector<std::unique_ptr<Node>> children;  // in the order they came
  // The children by name (views of their own names, which never change),
  // so that a file of many names reads in time in step with its size.
  std::unordered_map<std::string_view, Node*> byName;

  Node* child(std::string_view n) const {
    const auto found = byName.find(n);
    return found == byName.end() ? nullptr : found->second;
  }
  Node* childMade(std::string_view n) {
    if (Node* c = child(n)) return c;
    children.push_back(std::make_unique<Node>());
    Node* made = children.back().get();
    made->name = std::string(n);
    byName.emplace(made->name, made);
    return made;
  }
};

namespace {

// No file of fcitx5's nests deeper than a few levels; a path deeper than
// this is left out, so that the nodes' depth, which writing and freeing
// them recurse through, stays bounded whatever a file holds.
constexpr size_t kMaxDepth = 64;

// The path's names, empty ones (a doubled or leading slash) passed over.
std::vector<std::string_view> pieces(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view piece = path.substr(0, slash);
    if (!piece.empty()) out.push_back(piece);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Undoes the escapes; nothing when one is not fcitx5's.
std::optional<std::string> unescaped(std::string_view text, bool quoted) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\')
      out += '\\';
    else if (text[i] == 'n')
      out += '\n';
    else if (text[i] == '"' && quoted)
      out += '"';
    else
      return std::nullopt;
  }
  return out;
}

}  // namespace

std::string fcitx5IniValue(std::string_view value) {
  const bool quote = value.find_first_of("\f\r\t\v \"") != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '"')
      out += "\\\"";
    else
      out += c;
  }
  if (quote) out += '"';
  return out;
}

Fcitx5Ini::Fcitx5Ini() : root_(std::make_unique<Node>()) {}
Fcitx5Ini::~Fcitx5Ini() = default;
Fcitx5Ini::Fcitx5Ini(Fcitx5Ini&&) noexcept = default;
Fcitx5Ini& Fcitx5Ini::operator=(Fcitx5Ini&&) noexcept = default;

Fcitx5Ini::Fcitx5Ini(std::string_view text) : Fcitx5Ini() {
  std::string section;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = std::string(line.substr(1, line.size() - 2));
      // The section's nodes are there even when no value follows.
      const std::vector<std::string_view> path = pieces(section);
      if (path.size() < kMaxDepth) {
        Node* node = root_.get();
        for (std::string_view piece : path) node = node->childMade(piece);
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    std::string_view raw = line.substr(equals + 1);
    const bool quoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
    if (quoted) raw = raw.substr(1, raw.size() - 2);
    std::optional<std::string> value = unescaped(raw, quoted);
    if (!value) continue;
    set(section.empty() ? std::string(key) : section + "/" + std::string(key), std::move(*value));
  }
}

const std::string* Fcitx5Ini::value(std::string_view path) const {
  const Node* node = root_.get();
  for (std::string_view piece : pieces(path))
    if (!(node = node->child(piece))) return nullptr;
  return node == root_.get() ? nullptr : &node->value;
}

bool Fcitx5Ini::has(std::string_view path) const { return value(path) != nullptr; }

void Fcitx5Ini::set(std::string_view path, std::string value) {
  const std::vector<std::string_view> names = pieces(path);
  if (names.size() > kMaxDepth) return;
  Node* node = root_.get();
  for (std::string_view piece : names) node = node->childMade(piece);
  if (node != root_.get()) node->value = std::move(value);
}

std::vector<std::string> Fcitx5Ini::subItems(std::string_view path) const {
  const Node* node = root_.get();
  for (std::string_view piece : pieces(path))
    if (!(node = node->child(piece))) return {};
  std::vector<std::string> names;
  for (const auto& c : node->children) names.push_back(c->name);
  return names;
}

std::string Fcitx5Ini::text() const {
  std::string out;
  // A node's values make its section (a child with children of its own
  // and no value is a section of its own instead), then come its
  // children's sections, depth first.
  auto write = [&out](const Node& node, const std::string& path, auto& self) -> void {
    std::string values;
    for (const auto& c : node.children) {
      if (!c->children.empty() && c->value.empty()) continue;
      values += c->name + "=" + fcitx5IniValue(c->value) + "\n";
    }
    if (!values.empty()) {
      if (!path.empty()) out += "[" + path + "]\n";
      out += values + "\n";
    }
    for (const auto& c : node.children)
      if (!c->children.empty()) self(*c, path.empty() ? c->name : path + "/" + c->name, self);
  };
  write(*root_, "", write);
  return out;
}
