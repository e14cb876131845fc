// SPDX-License-Identifier: LGPL-2.1-or-later
// The settings as fcitx5's configuration tool saves them, read by a frontend
// that has no fcitx5 of its own (the IBus engine), so that a setting made
// there holds on either; and the one check both engines make before they
// read the file: $XDG_CONFIG_HOME/fcitx5/conf/qisong.conf, fcitx5's
// INI form with one "Name=Value" a line, values quoted when they hold
// spaces. The names and values are those of the fcitx5 engine's
// configuration; a value read as fcitx5 reads it, and one fcitx5 would
// refuse (or a missing one) is the setting's default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ime/imesettings.h"
#include "platform/wholefile.h"

class SettingsFile {
 public:
  // The file is a few hundred bytes; anything much larger is none of ours.
  static constexpr size_t kMaxBytes = 64 * 1024;

  // $XDG_CONFIG_HOME (when absolute, else ~/.config)/fcitx5/conf/qisong.conf.
  static std::string defaultPath();

  explicit SettingsFile(std::string path = defaultPath()) : path_(std::move(path)) {}

  // Reads the file when it is not the one read last (another inode, size or
  // modification time, or gone), into *settings; the defaults when it is
  // missing or no file to read (a link of someone else's, a FIFO, a device,
  // over kMaxBytes). Returns whether *settings changed. Only a stat when
  // nothing changed; never blocks.
  bool refresh(ImeSettings* settings);

  // The settings a file's text gives.
  static ImeSettings parse(std::string_view text);

  // Reads the settings file at path into *text as either engine may: a
  // regular file through no link but the user's own, at most kMaxBytes,
  // without blocking on a FIFO or reading a device. False, with *text
  // empty and the reason in *why, when there is no such file to read.
  static bool read(const std::string& path, std::string* text, FileStamp* stamp,
                   std::string* why = nullptr);

 private:
  std::string path_;
  bool seen_ = false;  // refresh ran once
  bool present_ = false;
  FileStamp stamp_;
};
