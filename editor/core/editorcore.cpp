// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/core/editorcore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "builder/builder.h"
#include "editor/core/filebytes.h"
#include "editor/core/fnpro.h"
#include "editor/core/memotext.h"
#include "editor/core/sortedlines.h"
#include "editor/core/texts.h"
#include "editor/core/zdnotify.h"
#include "layout/layout.h"
#include "layout/slotnames.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// C's decimal conversion of a settings value, kept within int.
int decimal(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The editor whose build runs: the builder steps its bar for every line of
// an included file.
EditorCore* building = nullptr;

void stepBuildingEditor() {
  if (building) building->StepProgress();
}

// Data files larger than this are no phrase tables the memo could hold.
constexpr size_t kMaxDataFile = size_t{1} << 30;

}  // namespace

EditorCore::EditorCore(FrontEnd& view) : ini(std::make_unique<fnpro<2>>()), view_(view) {}

EditorCore::~EditorCore() = default;

void EditorCore::start() {
  slot = 1;
  // The system directory names the drive of every file, and holds the
  // dictionary-changed flag library.
  char systemDirectory[kMaxPath];
  const unsigned length = GetSystemDirectoryA(systemDirectory, sizeof systemDirectory);
  if (length == 0 || length >= sizeof systemDirectory) std::strcpy(systemDirectory, "C:");
  drive = systemDirectory[0];
  bindZdLibrary(systemDirectory);
}

std::string EditorCore::ifn4slot(int n) const { return ::ifn4slot(n, drive).text(); }
std::string EditorCore::ofn4slot(int n) const { return ::ofn4slot(n, drive).text(); }
std::string EditorCore::id4slot(int n) const { return ::id4slot(n).text(); }
char EditorCore::order4slot(int n) const { return ::order4slot(n); }
std::string EditorCore::settingsPath() const { return ini4drive(drive).text(); }

void EditorCore::showNames() { view_.showNames(ifn4slot(slot), ofn4slot(slot)); }

void EditorCore::ShowStatus() {
  const std::string panels[4] = {kStatusTotal, std::to_string(view_.memoLineCount()) + kStatusLines,
                                 dirty() ? kStatusModified : "", ""};
  view_.showStatus(panels);
}

void EditorCore::SetDirty(bool dirty) {
  if (mmDirtyWarning1) mmDirtyWarning1->dirty = dirty;
  ShowStatus();
}

bool EditorCore::AskSave() {
  if (!dirty()) return true;
  mmDirtyWarning1->SetAnswers(false, false, false);
  view_.showDirtyWarning();
  if (mmDirtyWarning1->ansYes) return mn4save1Click();
  return mmDirtyWarning1->ansNo;
}

void EditorCore::loadSlotFile() {
  unreadable_ = false;
  const std::string path = ifn4slot(slot);
  std::string bytes;
  int failure = 0;
  try {
    failure = readFileBytes(path.c_str(), kMaxDataFile, &bytes);
    if (failure == ENOENT || failure == ENOTDIR) return;  // a new slot
    if (!failure && !view_.canHold(bytes)) failure = ENOMEM;
    if (!failure) bytes = withCrLf(bytes);
    if (!failure) view_.setMemoText(bytes, false);
  } catch (const std::bad_alloc&) {
    failure = ENOMEM;
  }
  if (!failure) return;
  // A file that is there but cannot be read or held is no new slot: say so,
  // and never let a save replace it with the empty text.
  unreadable_ = true;
  std::string().swap(bytes);
  view_.setMemoText("", false);
  const std::string why = failure == ENOMEM
                              ? "It is too large for the memory this program may use ("
                              : "It is not a file that can be read (";
  view_.showException("Cannot open file " + path + ". " + why + std::strerror(failure) + ").");
}

void EditorCore::SelectSlot(int n) {
  if (!AskSave()) {
    view_.pressSlotButton(slot);
    return;
  }
  slot = n;
  view_.pressSlotButton(slot);
  showNames();
  view_.setMemoText("", false);
  loadSlotFile();
  SetDirty(false);
}

bool EditorCore::mn4save1Click() {
  const std::string path = ifn4slot(slot);
  if (unreadable_) {
    view_.showException("Cannot create file " + path +
                        ". It could not be read, so it is left as it is.");
    return false;
  }
  std::string unencodable;
  bool written = false;
  try {
    const std::string bytes = view_.memoText(&unencodable);
    errno = EFBIG;
    written = bytes.size() <= UINT_MAX &&
              replaceFileWith(path.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;  // the file as it was, the text still in the window
  }
  if (!written) {
    view_.showException("Cannot create file " + path + ". " + std::strerror(errno));
    return false;
  }
  SetDirty(false);
  if (!unencodable.empty()) view_.showMessage(kUnencodable + unencodable);
  return true;
}

bool EditorCore::bn4saveClick() {
  const int caret = view_.caretOffset();
  const bool saved = mn4save1Click();
  view_.placeCaret(caret);
  return saved;
}

void EditorCore::StepProgress() { view_.stepProgress(); }

void EditorCore::Jejok(int report) {
  try {
    build(report);
  } catch (const std::bad_alloc&) {
    // The text stays in the window as it was; the dictionary file is the
    // builder's to keep whole.
    view_.resetProgress();
    view_.showException(std::string("Cannot build the dictionary. ") + std::strerror(ENOMEM) + ".");
  }
}

void EditorCore::build(int report) {
  const int caret = view_.caretOffset();
  ZdReset(0);
  // Only while this build runs, whichever way it ends.
  struct Building {
    explicit Building(EditorCore* editor) { building = editor; }
    ~Building() { building = nullptr; }
  } whileBuilding(this);
  SetStepProgress(stepBuildingEditor);

  // Entries the builder could not store (memory, or a table past what one
  // build may hold) would leave a dictionary short of lines the text has:
  // none is written then, and the old one stays.
  struct Unstored {
    long long memory = 0, full = 0;
    Unstored() {
      ZdListen(
          [](const ZdNote& note, void* context) {
            auto* lost = static_cast<Unstored*>(context);
            if (note.reason == ZdReason::kNoMemory) ++lost->memory;
            if (note.reason == ZdReason::kTableFull) ++lost->full;
          },
          this);
    }
    ~Unstored() { ZdListen(nullptr, nullptr); }
  } unstored;
  const std::string text = view_.memoText(nullptr);
  std::string line;
  for (const std::string_view each : memoLines(text, lineCountOf(text))) {
    line.assign(each);
    ZdAddLine(line.c_str());
    StepProgress();
  }
  if (unstored.memory > 0 || unstored.full > 0) {
    view_.resetProgress();
    view_.showException(unstored.full > 0 ? std::string(kBuildTooLarge)
                                          : std::string("Cannot build the dictionary. ") +
                                                std::strerror(ENOMEM) + ".");
    view_.placeCaret(caret);
    return;
  }
  ZdSort(order4slot(slot));
  const std::string target = ofn4slot(slot);
  const int written = ZdWrite(target.c_str(), id4slot(slot).c_str());
  // An "o=" include line sends the dictionary elsewhere: the report names
  // the file that was (or could not be) written.
  const std::string file = view_.utf8Of(ZdTarget(target.c_str()));

  view_.resetProgress();
  const std::string count = kReportCount + std::to_string(ZdCount()) + kReportEntries;
  // A dictionary that could not be written is said so, whichever command
  // asked for the build.
  if (!written)
    view_.showMessage(count + kReportFailed + file);
  else if (report)
    view_.showMessage(count + kReportDone + file);
  notifyZdChanged();
  view_.placeCaret(caret);
}

void EditorCore::mn4sj1Click() {
  if (bn4saveClick()) Jejok(0);
}

void EditorCore::bnSort1Click() {
  const int caret = view_.caretOffset();
  const std::string text = view_.memoText(nullptr);
  const int lines = lineCountOf(text);
  if (lines > kSortLimit) {
    view_.showMessage(kSortRefused);
  } else if (lines > 0) {  // no lines: an empty text, which stays as it is
    const std::unique_ptr<LineCollation> collation = view_.collation();
    std::string result;
    result.reserve(text.size() + 2);
    for (const std::string_view each : sortedLines(sortLines(text), *collation))
      result.append(each).append("\r\n");
    view_.setMemoText(result, true);
  }
  view_.placeCaret(caret);
}

void EditorCore::FormActivate() {
  // Only the first activation restores the last state: coming back from the
  // manual window must not move the user to another slot.
  if (restored_) return;
  restored_ = true;
  ini->read(settingsPath().c_str());
  const char* f = ini->value('f');
  const char* s = ini->value('s');
  const int wanted = f ? decimal(f) : 1;
  view_.pressSlotButton(wanted);
  SelectSlot(wanted);
  view_.placeCaret(s ? decimal(s) : 0);
}

void EditorCore::run(Command command) {
  switch (command) {
    case Command::Save: mn4save1Click(); break;
    case Command::SaveKeepingCaret: bn4saveClick(); break;
    case Command::Build: Jejok(1); break;
    case Command::SaveAndBuild: mn4sj1Click(); break;
    case Command::Sort: bnSort1Click(); break;
    case Command::Exit: view_.mn4exi1Click(); break;
    case Command::Undo: view_.mnUndo1Click(); break;
    case Command::Redo: view_.mnRedo1Click(); break;
    case Command::Cut: view_.mnCut1Click(); break;
    case Command::Copy: view_.mnCopy1Click(); break;
    case Command::Paste: view_.mnPaste1Click(); break;
    case Command::SelectAll: view_.mnAll1Click(); break;
    case Command::Manual: view_.mnCheh1Click(); break;
    case Command::About: view_.mnAbout1Click(); break;
    default: break;  // the dialogs' answers
  }
}

bool EditorCore::FormCloseQuery() {
  if (!AskSave()) return false;
  releaseZdLibrary();
  ini->reset();
  ini->put('f', std::to_string(slot).c_str());
  ini->put('s', std::to_string(view_.caretOffset()).c_str());
  ini->write(settingsPath().c_str(), kSettingsComment);
  return true;
}
