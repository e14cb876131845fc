// editor_bench ZDBUILD TABLE: the editor against zdbuild on one table, in
// one run. Switching to the slot that holds the table, and saving it, are
// set beside zdbuild building the same file (best of a few runs each), and
// so is the editor's own build of it; the sort of its first 8000 lines is
// set beside a library sort with the same collator;
// typing into it is set beside typing into a text that just fills the window.
#include <QApplication>
#include <QCollator>
#include <QLocale>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "editor/forms.h"
#include "editor/lktv4101.h"
#include "editor/looks.h"
#include "editor/memoedit.h"
#include "editor/messages.h"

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

// Seconds per keystroke, typed and shown, over many keys.
double perKey(TForm1& form) {
  constexpr int kKeys = 300;
  form.mm4indata1->setCaret({form.mm4indata1->blockCount(), 0});
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kKeys; ++i) {
    QTest::keyClick(form.mm4indata1, Qt::Key_A);
    QApplication::processEvents();
  }
  return timer.nsecsElapsed() / 1e9 / kKeys;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: editor_bench ZDBUILD TABLE\n");
    return 2;
  }
  const QString zdbuild = QString::fromLocal8Bit(argv[1]);
  const QString table = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir drives;
  qputenv("QISONG_DRIVES", drives.path().toLocal8Bit());
  QDir().mkpath(drives.filePath("c/qisong"));
  if (!QFile::copy(table, drives.filePath("c/qisong/lkt-qs2.txt"))) return 1;
  installFontSubstitutes();
  setExceptionHook([](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });

  createForms();
  TForm1& form = *forms().Form1;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.FormActivate();  // slot 1, empty

  const auto nothing = [] {};
  const double build = bestSeconds(nothing, [&] {
    QProcess::execute(zdbuild, {"--output=" + drives.filePath("out.zd"), table});
  });
  const double load = bestSeconds([&] { form.SelectSlot(1); }, [&] {
    form.SelectSlot(2);
    form.repaint();
    QApplication::processEvents();
  });
  const double save = bestSeconds(nothing, [&] { form.mn4save1Click(); });
  const double jejok = bestSeconds(nothing, [&] { form.Jejok(0); });
  const int lines = form.lineCount();
  QStringList first;
  for (int i = 0; i < std::min(8000, lines); ++i) first.append(form.mm4indata1->line(i));
  const double keyFull = perKey(form);
  form.SetDirty(false);
  form.SelectSlot(1);
  QString screenful;
  for (int i = 0; i < 100; ++i) screenful += QStringLiteral("chhit4-tho5 \u8fc4\u8fcc\n");
  form.mm4indata1->setPlainText(screenful);
  const double keyEmpty = perKey(form);
  form.SetDirty(false);

  // The sort of 8000 lines beside a library sort of them with the same collator.
  const QString sortText = first.join(QLatin1Char('\n'));
  const double sort = bestSeconds([&] { form.mm4indata1->setPlainText(sortText); }, [&] { form.bnSort1Click(); });
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const double librarySort = bestSeconds(nothing, [&] {
    QStringList copy = first;
    std::stable_sort(copy.begin(), copy.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  });
  form.SetDirty(false);
  destroyForms();

  std::printf("table: %d lines\n", lines);
  std::printf("%-28s %10s %10s %8s\n", "", "editor", "peer", "ratio");
  std::printf("%-28s %9.3fs %9.3fs %8.2f\n", "switch to the slot / zdbuild", load, build, load / build);
  std::printf("%-28s %9.3fs %9.3fs %8.2f\n", "save / zdbuild", save, build, save / build);
  std::printf("%-28s %9.3fs %9.3fs %8.2f\n", "build (F5's Jejok) / zdbuild", jejok, build, jejok / build);
  std::printf("%-28s %9.3fs %9.3fs %8.2f\n", "sort 8000 / std::stable_sort", sort, librarySort, sort / librarySort);
  std::printf("%-28s %8.3fms %8.3fms %8.2f\n", "keystroke / in 100 lines", keyFull * 1e3, keyEmpty * 1e3,
              keyFull / keyEmpty);
  return 0;
}
