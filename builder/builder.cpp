// SPDX-License-Identifier: LGPL-2.1-or-later
#include "builder/builder.h"

#include "builder/swlkt8.h"

namespace {

// The program's one builder, constructed before main() and so before any
// window exists.
swlkt8_ builder;

// Null until SetStepProgress() installs a hook, hence the test in StepProgress().
StepProgressHook progressHook = nullptr;

}  // namespace

void StepProgress() {
  if (progressHook) progressHook();
}

void SetStepProgress(StepProgressHook hook) { progressHook = hook; }

int ZdReset(int reserve) {
  builder.reset(reserve);
  return 1;
}

void ZdAddLine(const char* line) { builder.addline(line); }

bool ZdAddLines(char* const* lines, int count) { return builder.addlines(lines, count); }

void ZdLimitTable(long long bytes) { builder.limittable(bytes); }

int ZdSetOrder(char code) {
  builder.setorder(code);
  return 1;
}

// The order goes in first because sort() takes no argument and works by the stored code, which
// stays set afterwards.
int ZdSort(char code) {
  ZdSetOrder(code);
  builder.sort();
  return 1;
}

int ZdCount() { return builder.count(); }

int ZdWrite(const char* name, const char* id) { return builder.writezd(name, id); }

// The true asks writezd() to empty the table too; ZdWrite() leaves that argument out and so keeps
// the entries.
int ZdWriteAndEmpty(const char* name, const char* id) { return builder.writezd(name, id, true); }

const char* ZdWriteProblem() { return builder.writeproblem(); }

// A null path counts as a file that adds nothing: 0, without calling the builder.
int ZdAddFile(const char* path) { return path ? builder.addfile(path) : 0; }

const char* ZdTarget(const char* name) { return builder.target(name); }

void ZdListen(ZdListener listener, void* context) { builder.listen(listener, context); }
