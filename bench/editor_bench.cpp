// SPDX-License-Identifier: LGPL-2.1-or-later
// editor_bench ZDBUILD TABLE...: the editor against zdbuild on each table,
// in one run. Switching to the slot that holds the table, saving it and the
// editor's own build of it are set beside zdbuild building the same file
// (best of a few runs each); typing into it is set beside typing into a
// slot of 100 lines. The sort of the first table's first 8000 lines, the
// ordering alone and the whole command with the text's replacement, is set
// beside a library sort with the same collator.
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "editor/core/sortedlines.h"
#include "editor/qt/big5text.h"
#include "editor/qt/collation.h"
#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/looks.h"
#include "editor/qt/memo.h"
#include "editor/qt/messages.h"

namespace {

constexpr int kRuns = 5;

double bestSeconds(const std::function<void()>& before, const std::function<void()>& measured) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    before();
    QElapsedTimer timer;
    timer.start();
    measured();
    best = std::min(best, timer.nsecsElapsed() / 1e9);
  }
  return best;
}

// Seconds per keystroke, typed and shown, in the middle of the text: the
// best of a few rounds of many keys, so that a busy machine counts less.
double perKey(TForm1& form) {
  constexpr int kKeys = 60;
  TMemo* memo = form.mm4indata1;
  QTextCursor middle(memo->document()->findBlockByNumber(memo->document()->blockCount() / 2));
  memo->setTextCursor(middle);
  QApplication::processEvents();
  return bestSeconds([] {},
                     [&] {
                       for (int i = 0; i < kKeys; ++i) {
                         QTest::keyClick(memo, Qt::Key_A);
                         QApplication::processEvents();
                       }
                     }) /
         kKeys;
}

void row(const char* what, double editor, double peer, double unit = 1, const char* suffix = "s") {
  std::printf("%-34s %9.3f%-2s %9.3f%-2s %8.2f\n", what, editor * unit, suffix, peer * unit, suffix,
              editor / peer);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_bench ZDBUILD TABLE...\n");
    return 2;
  }
  const QString zdbuild = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir drives;
  qputenv("QISONG_DRIVES", drives.path().toLocal8Bit());
  QDir().mkpath(drives.filePath("c/qisong"));
  QByteArray small;
  for (int i = 0; i < 100; ++i) small += "chhit4-tho5 \xac\xf0\xac\xf0\r\n";
  QFile smallFile(drives.filePath("c/qisong/lkt-qs1.txt"));
  if (!smallFile.open(QIODevice::WriteOnly) || smallFile.write(small) != small.size()) return 1;
  smallFile.close();
  setUpApplication();
  setExceptionHook(
      [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });

  createForms();
  TForm1& form = *forms().Form1;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.FormActivate();  // slot 1, 100 lines
  // A keystroke in slot 1, just now.
  const auto keyInSmallSlot = [&] {
    form.SetDirty(false);
    form.SelectSlot(1);
    const double seconds = perKey(form);
    form.SetDirty(false);
    return seconds;
  };

  std::printf("%-34s %11s %11s %8s\n", "", "editor", "peer", "ratio");
  const auto nothing = [] {};
  QStringList first;
  for (int t = 2; t < argc; ++t) {
    const QString table = QString::fromLocal8Bit(argv[t]);
    const int slot = t;  // slots 2, 3, ...
    const QString data = drives.filePath(QStringLiteral("c/qisong/lkt-qs%1.txt").arg(slot % 10));
    QFile::remove(data);
    if (!QFile::copy(table, data)) return 1;
    const double build = bestSeconds(nothing, [&] {
      QProcess::execute(zdbuild, {"--output=" + drives.filePath("out.zd"), table});
    });
    const auto switchToSlot = [&] {
      form.SelectSlot(slot);
      form.repaint();
      QApplication::processEvents();
    };
    // A file that changed since it was shown: its document is built anew.
    QFile tableFile(table);
    if (!tableFile.open(QIODevice::ReadOnly)) return 1;
    const QByteArray tableBytes = tableFile.readAll();
    int variant = 0;
    const double loadNew = bestSeconds(
        [&] {
          form.SelectSlot(1);
          QFile file(data);
          if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
          file.write(tableBytes + (++variant % 2 ? "a" : "b"));
        },
        switchToSlot);
    if (!QFile::remove(data) || !QFile::copy(table, data)) return 1;
    // What bounds the switch to a changed file: Qt building a document of
    // the text, without any widget, layout or undo.
    const QString decoded = decodeBig5(tableBytes);
    const double document = bestSeconds(nothing, [&] {
      QTextDocument bare;
      bare.setUndoRedoEnabled(false);
      bare.setPlainText(decoded);
    });
    // Back to a file shown before and unchanged since: the kept document.
    switchToSlot();
    const double load = bestSeconds([&] { form.SelectSlot(1); }, switchToSlot);
    const double save = bestSeconds(nothing, [&] { form.mn4save1Click(); });
    const double jejok = bestSeconds(nothing, [&] { form.Jejok(0); });
    const int lines = form.lineCount();
    if (first.isEmpty()) {
      QTextBlock line = form.mm4indata1->document()->begin();
      for (int i = 0; i < std::min(8000, lines); ++i, line = line.next()) first.append(line.text());
    }
    const double key = perKey(form);
    const double keySmall = keyInSmallSlot();
    std::printf("table: %d lines\n", lines);
    row("  switch, file new / zdbuild", loadNew, build);
    row("  switch back, unchanged / zdbuild", load, build);
    row("  (a bare QTextDocument / zdbuild)", document, build);
    row("  save / zdbuild", save, build);
    row("  build (F5's Jejok) / zdbuild", jejok, build);
    row("  keystroke / one in 100 lines", key, keySmall, 1e3, "ms");
  }

  // The sort of 8000 lines beside a library sort of them with the same collator.
  const QString sortText = first.join(QLatin1Char('\n'));
  const double sort =
      bestSeconds([&] { form.mm4indata1->setPlainText(sortText); }, [&] { form.bnSort1Click(); });
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const double librarySort = bestSeconds(nothing, [&] {
    QStringList copy = first;
    std::stable_sort(copy.begin(), copy.end(), [&](const QString& a, const QString& b) {
      return collator.compare(a, b) < 0;
    });
  });
  // The ordering alone: the Big5 lines through the locale's collation.
  std::vector<std::string> big5(static_cast<size_t>(first.size()));
  for (qsizetype i = 0; i < first.size(); ++i) {
    QByteArray bytes;
    encodeBig5(first[i], bytes, nullptr);
    big5[static_cast<size_t>(i)] = bytes.toStdString();
  }
  const std::vector<std::string_view> lines(big5.begin(), big5.end());
  const double ordering = bestSeconds(nothing, [&] {
    const std::unique_ptr<LineCollation> collation = localeCollation();
    sortedLines(lines, *collation);
  });
  form.SetDirty(false);
  destroyForms();
  row("sort 8000: ordering / stable_sort", ordering, librarySort);
  row("sort 8000: command / stable_sort", sort, librarySort);
  return 0;
}
