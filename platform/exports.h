// SPDX-License-Identifier: LGPL-2.1-or-later
// The export directory a library of this system defines, since ELF has no
// ordinals: its module name, ordinal base, and each export's ordinal, name
// and address. GetProcAddress reads it; a library publishes it under the
// symbol name kExportDirectorySymbol. The directory, its entries and their
// names lie in the library's own image, and each address is that of a
// visible (default-visibility) symbol of the library; GetProcAddress checks
// all of it and treats a library whose directory breaks any of it as
// exporting nothing.
#pragma once

struct ExportEntry {
  unsigned ordinal;
  const char* name;
  void* address;
};

struct ExportDirectory {
  const char* module;  // e.g. "qs32zd.dll"
  unsigned base;       // ordinal of the first export
  unsigned count;
  const ExportEntry* entries;
};

constexpr const char kExportDirectorySymbol[] = "qisong_export_directory";
