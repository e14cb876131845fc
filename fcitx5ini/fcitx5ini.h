// SPDX-License-Identifier: LGPL-2.1-or-later
// fcitx5's INI files (its descriptions, its profile, an addon's saved
// settings) read and written as fcitx5's own configuration library reads
// and writes them, so that neither the registration nor the IBus engine
// needs any of fcitx5's libraries:
//
// - a line "[A/B]" starts the section at path A/B; "Key=Value" sets A/B/Key
//   (a key before any section sets Key); blank lines and lines that begin
//   with "#" count for nothing, nor does a line without "=";
// - a value in double quotes loses them and takes \" as a quote; \\ and \n
//   stand for a backslash and a line break; a line with any other escape
//   is left out;
// - written back, each node's values form one section, in the order they
//   were first set, every section followed by a blank line; a value that
//   holds white space or a quote is quoted.
//
// Paths are slash-separated; a name appears once below its parent, in the
// order it first came. An empty piece of a path ("S//T", "/A") is passed
// over: fcitx5 keeps it as a node without a name, but neither it nor we
// ever write one. A path of more than 64 names, which no file of fcitx5's
// has, is left out (set() too).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Fcitx5Ini {
 public:
  Fcitx5Ini();
  // The configuration the text gives, as fcitx5 reads it.
  explicit Fcitx5Ini(std::string_view text);
  ~Fcitx5Ini();
  Fcitx5Ini(Fcitx5Ini&&) noexcept;
  Fcitx5Ini& operator=(Fcitx5Ini&&) noexcept;

  // The value at path ("Groups/0/Name"); null when nothing set it.
  const std::string* value(std::string_view path) const;
  // Sets it, making the nodes on the way.
  void set(std::string_view path, std::string value);
  // The names directly below path ("Groups": "0", "1"), in their order.
  std::vector<std::string> subItems(std::string_view path) const;
  // Whether anything is at path (a value or a section).
  bool has(std::string_view path) const;

  // The text fcitx5 would write for it.
  std::string text() const;

 private:
  struct Node;
  std::unique_ptr<Node> root_;
};

// A value as fcitx5 writes it ("a b" quoted, backslashes and line breaks
// escaped).
std::string fcitx5IniValue(std::string_view value);
