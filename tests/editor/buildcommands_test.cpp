// SPDX-License-Identifier: LGPL-2.1-or-later
// The build (F3, the button, F5), its report and notification, and the sort.
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <random>

#include "builder/builder.h"
#include "editor/core/memotext.h"
#include "editor/core/sortedlines.h"
#include "editor/core/zdnotify.h"
#include "editor/qt/big5text.h"
#include "editor/qt/collation.h"
#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/memo.h"
#include "editor/qt/mmDirty.h"
#include "editor/qt/progressbar.h"
#include "platform/librarytrial.h"
#include "tests/editor/editorrun.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/testpaths.h"

namespace {

// Runs the form's build and sort commands as a user would and checks the message shown, the files
// written, and the text, caret and modified flag left behind. A test first makes an EditorRun,
// which holds its files, then puts text into the form and runs the command inside messageOf(),
// which returns the message shown, or an empty string if there was none. The sort is also compared
// with a second, slower implementation kept here. The last tests put different notification
// libraries in the system directory before the forms are made.
const QString kDone = QStringLiteral("\n\n\n製作完成，檔案存做:\n\n");
// Stands, like kDone, between the line with the entry count and the name of the file.
const QString kFailed = QStringLiteral("\n\n\n製作失敗，檔案無法寫入:\n\n");

bool modified() { return forms().mmDirtyWarning1->dirty; }

// The numbers run downwards, k3, k2, k1 for a count of 3, so a sort has something to change.
QString numberedLines(int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("k%1 家\n").arg(count - i);
  return text;
}

// The locale's collator through sort keys, which order as its comparison
// does; the C locale's keys ignore the case setting, so there it compares.
class KeyCollation {
 public:
  // useKeys_ is set from collator_, so collator_ has to stay declared before it: members are
  // initialised in the order of their declaration.
  KeyCollation() : collator_{QLocale()}, useKeys_(collator_.locale().language() != QLocale::C) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
  }
  void add(std::string_view big5Line) {
    lines_.push_back(decodeBig5(QByteArray(big5Line.data(), qsizetype(big5Line.size()))));
    // With keys in use there is one for each line at the same index. In the C locale keys_ stays
    // empty and must not be indexed.
    if (useKeys_) keys_.push_back(collator_.sortKey(lines_.back()));
  }
  // Takes the indexes of two lines in the order they were added; the result is below, at or above
  // zero as line a sorts before, with or after line b.
  int compare(int a, int b) const {
    return useKeys_ ? keys_[a].compare(keys_[b]) : collator_.compare(lines_[a], lines_[b]);
  }

 private:
  QCollator collator_;
  bool useKeys_;
  std::vector<QString> lines_;
  std::vector<QCollatorSortKey> keys_;
};

// The sort as the platform's sorted string list does it: each line inserted
// before the first line that compares greater than or equal to it.
std::vector<std::string_view> insertionOrder(const std::vector<std::string_view>& lines) {
  KeyCollation collation;
  std::vector<int> order;
  for (int added = 0; added < static_cast<int>(lines.size()); ++added) {
    // The line has to be in the collation before the search, since less() compares by index.
    collation.add(lines[added]);
    // Empty lines sort before all others and are settled here without the collator. Two empty
    // lines are not less than each other, and neither are two that collate alike, so a new line
    // goes in front of its equals.
    const auto less = [&](int existing) {
      if (lines[existing].empty() || lines[added].empty())
        return lines[existing].empty() && !lines[added].empty();
      return collation.compare(existing, added) < 0;
    };
    // order holds indexes into lines and is sorted after every step, which partition_point()
    // relies on. For b, a, A it grows from {0} to {1, 0} to {2, 1, 0}: the later "A" lands before
    // "a".
    order.insert(std::partition_point(order.begin(), order.end(), less), added);
  }
  std::vector<std::string_view> sorted;
  for (const int index : order) sorted.push_back(lines[index]);
  return sorted;
}

// Big5 lines that collate alike in many ways: case variants (ASCII and
// full-width), duplicates, empty lines, Chinese, punctuation, tabs and a
// byte that is no character.
std::vector<std::string> randomLines(std::mt19937& random, int count) {
  static const char* const pieces[] = {"a",
                                       "A",
                                       "b",
                                       "B",
                                       "z",
                                       "abc",
                                       "ABC",
                                       "Abc",
                                       "a1",
                                       "A1",
                                       "1",
                                       "-",
                                       " ",
                                       "\t",
                                       "\xa2\xcf",
                                       /* Ａ */ "\xa2\xe9",
                                       /* ａ */ "\xa4\x40",
                                       /* 一 */ "\xae\x61", /* 家 */
                                       "\xac\xf0",
                                       "\xa7\x41",
                                       "\xa1\x43",
                                       /* ， */ "\x80",
                                       "\xc6\xa1",
                                       "\xf9\xfe"};
  // A line is made of 0 to 4 pieces, and 0 gives an empty line. One draw in ten repeats an earlier
  // line, once there is one.
  std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1), length(0, 4), choice(0, 9);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    if (!lines.empty() && choice(random) == 0) {  // a duplicate of an earlier line
      lines.push_back(lines[std::uniform_int_distribution<size_t>(0, lines.size() - 1)(random)]);
      continue;
    }
    std::string line;
    for (int n = length(random); n > 0; --n) line += pieces[piece(random)];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows that
// the test of the same name reads with QFETCH.
class BuildCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void buildReportsAndWritesWhatZdbuildWrites_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("dictionary");
    QTest::newRow("qs") << 1 << "lkt-qs1.zd";
    QTest::newRow("py") << 12 << "lkt-py2.zd";
    QTest::newRow("ib") << 30 << "lkt-ib0.zd";
  }
  void buildReportsAndWritesWhatZdbuildWrites() {
    QFETCH(int, slot);
    QFETCH(QString, dictionary);
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.SelectSlot(slot);
    // The comment line and the blank line make no entry, which leaves five. The é has no Big5 code
    // and is there for the warning at the save below.
    form.mm4indata1->setPlainText(
        QStringLiteral("// sample\nchhan5-hng5 田園\nka1 家\na1-kong1 阿公\na1-ma2\tBig5 外 "
                       "\u00e9\n\nthau5-ke1 頭家"));
    const QString report = messageOf([&] { form.Jejok(1); });
    QCOMPARE(report, QStringLiteral("總共有 5 個詞條") + kDone + "C:\\qisong\\" + dictionary);
    QVERIFY(modified());  // the build reads the window, the flag stays
    const QByteArray built = run.read(dictionary.toStdString());
    // The build took its text from the window, but zdbuild is told only the slot number, so the
    // text has to be on disk before it runs.
    QVERIFY(messageOf([&] { QVERIFY(form.mn4save1Click()); }).contains(QStringLiteral("\u00e9")));
    // Removed so that the comparison below reads what zdbuild wrote and not the editor's own file,
    // whose bytes are already in built.
    QFile::remove(QString::fromStdString(run.file(dictionary.toStdString())));
    const RunResult zdbuild = runProgram(ZDBUILD_PATH, {"--slot=" + std::to_string(slot)});
    QCOMPARE(zdbuild.status, 0);
    QVERIFY(built == run.read(dictionary.toStdString()));
  }

  void emptyTextBuildsNoEntries() {
    EditorRun run;
    run.form().FormActivate();
    QCOMPARE(messageOf([&] { run.form().bnJejok1Click(); }),
             QStringLiteral("總共有 0 個詞條") + kDone + "C:\\qisong\\lkt-qs1.zd");
    QCOMPARE(run.read("lkt-qs1.zd").size(), 32);  // the header alone
  }

  void includedLinesStepTheBar() {
    EditorRun run;
    // The included file has to be Big5 with CR LF, so the character and the line ends of the UTF-8
    // text are replaced byte for byte.
    run.write("inc.txt",
              numberedLines(3000).toUtf8().replace("家", "\xae\x61").replace("\n", "\r\n"));
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("#include C:\\qisong\\inc.txt\n"));
    int steps = 0, wraps = 0, previous = form.ProgressBar1->Position();
    connect(form.ProgressBar1, &TProgressBar::stepped, [&](int position) {
      ++steps;
      if (previous == 1000 && position == 0) ++wraps;
      // The bar moves one position at a time and goes from 1000 back to 0, a cycle of 1001 steps.
      QCOMPARE(position, previous == 1000 ? 0 : previous + 1);
      previous = position;
    });
    const QString report = messageOf([&] { form.Jejok(1); });
    QVERIFY2(report.startsWith(QStringLiteral("總共有 3000 個詞條")), qPrintable(report));
    // One step for each of the 3000 included lines and one more. Starting at 0, the bar returns to
    // 0 at steps 1001 and 2002 and stands at 999 after the last step, so the 0 checked below is a
    // reset at the end of the build, made without a step signal.
    QCOMPARE(steps, 3001);
    QCOMPARE(wraps, 2);
    QCOMPARE(form.ProgressBar1->Position(), 0);
    QCOMPARE(form.ProgressBar1->value(), 0);
  }

  void unwritableDictionaryIsReported_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("F3") << "F3";
    QTest::newRow("button") << "button";
    QTest::newRow("F5") << "F5";
  }
  // The three commands have handlers of their own and must all give the same report. That includes
  // F5, which shows nothing when the save and the build both succeed.
  void unwritableDictionaryIsReported() {
    QFETCH(QString, command);
    EditorRun run;
    std::filesystem::create_directory(run.file("lkt-qs1.zd"));  // no file can take its place
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("ka1 家\n"));
    const QString report = messageOf([&] {
      if (command == "F3")
        form.mn4jejok1Click();
      else if (command == "button")
        form.bnJejok1Click();
      else
        form.mn4sj1Click();
    });
    QCOMPARE(report, QStringLiteral("總共有 1 個詞條") + kFailed + "C:\\qisong\\lkt-qs1.zd");
  }

  // A phrase pack's o= line names the user's table: it stays, and the
  // report names that file, not the slot's dictionary.
  void outputOptionNamesTheFileInTheReport() {
    EditorRun run;
    run.write("lkt-qs2.txt", "ka1 \xae\x61\r\n");
    run.write("pack.txt", "a b\r\n  #include <o=C:\\qisong\\lkt-qs2.txt>\r\n");
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("#include <C:\\qisong\\pack.txt>\n"));
    // The output file exists and is a phrase table, not a dictionary, so the write is refused. The
    // entry was still counted: the report gives 1 and then the failure.
    QCOMPARE(messageOf([&] { form.Jejok(1); }),
             QStringLiteral("總共有 1 個詞條") + kFailed + "C:\\qisong\\lkt-qs2.txt");
    QCOMPARE(run.read("lkt-qs2.txt"), QByteArray("ka1 \xae\x61\r\n"));
    // Only the pack on disk changes, not the text in the window, so the second build has to read
    // the pack again to find its new target.
    run.write("pack.txt", "a b\r\n  #include <o=C:\\qisong\\other.zd>\r\n");
    QCOMPARE(messageOf([&] { form.Jejok(1); }),
             QStringLiteral("總共有 1 個詞條") + kDone + "C:\\qisong\\other.zd");
    QVERIFY(std::filesystem::exists(run.file("other.zd")));
  }

  void saveAndBuildReportsNothingWhenAllGoesWell() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("ka1 家\n"));
    QCOMPARE(messageOf([&] { form.mn4sj1Click(); }), QString());
    QCOMPARE(run.read("lkt-qs1.txt"), QByteArray("ka1 \xae\x61\r\n"));
    QVERIFY(run.read("lkt-qs1.zd").size() > 32);
    // The save clears the flag; a build alone, as in the first test, leaves it set.
    QVERIFY(!modified());
  }

  void saveAndBuildStopsWhenTheSaveFails() {
    EditorRun run(false);  // no C:\qisong
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("ka1 家\n"));
    ZdReset(0);
    ZdAddLine("marker x");
    QCOMPARE(messageOf([&] { form.mn4sj1Click(); }), QString());
    // The failed save arrives as an exception that the run records, not as a message, which is why
    // the message above is empty.
    QCOMPARE(run.exceptions.size(), 1);
    QCOMPARE(ZdCount(), 1);  // no build ran
  }

  void caretComesBackAfterTheReport() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(numberedLines(40));
    form.placeCaret(120);
    messageOf([&] { form.Jejok(1); });
    QCOMPARE(form.caretOffset(), 120);
    QVERIFY(!form.mm4indata1->textCursor().hasSelection());
  }

  void caretComesBackInTheOriginalsUnits() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("a1 阿\nka1 家\n"));
    // Caret offsets count Big5 bytes with CR LF line ends: 3 + 2 for "a1 阿", 2 for the break and 4
    // for "ka1 " make 11. Qt counts a Chinese character and a break as one unit each, so the same
    // place is 4 + 1 + 4 = 9.
    form.placeCaret(11);  // "a1 阿" CR LF "ka1 " then 家
    QCOMPARE(form.mm4indata1->textCursor().position(), 9);
    messageOf([&] { form.Jejok(1); });
    QCOMPARE(form.caretOffset(), 11);
    QCOMPARE(form.mm4indata1->textCursor().position(), 9);
    form.bnSort1Click();
    QCOMPARE(form.caretOffset(), 11);
  }

  void bigTextsBuildButDoNotSort() {
    // 8000 lines is the most the sort accepts. One more brings the message and leaves text and
    // flag alone, while the build takes both sizes.
    for (const int lines : {8000, 8001}) {
      EditorRun run;
      TForm1& form = run.form();
      form.FormActivate();
      form.mm4indata1->setPlainText(numberedLines(lines));
      // Cleared after the text is set, so that the flag checked below tells only what the sort
      // did.
      form.SetDirty(false);
      const QString before = form.text();
      const QString refusal = messageOf([&] { form.bnSort1Click(); });
      if (lines == 8000) {
        QCOMPARE(refusal, QString());
        QVERIFY(form.text() != before);
        QVERIFY(modified());
      } else {
        QCOMPARE(
            refusal,
            QStringLiteral("詞條過頭濟，排序可能有問題，\n\n請用其他工具\n或者是\n減少資料ｅ量"));
        QCOMPARE(form.text(), before);
        QVERIFY(!modified());
      }
      const QString report = messageOf([&] { form.Jejok(1); });
      QVERIFY2(report.startsWith(QStringLiteral("總共有 %1 個詞條").arg(lines)),
               qPrintable(report));
    }
  }

  void sortOrders_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sorted");
    for (const char* locale : {"C", "en_US", "zh_TW"}) {
      // Each line goes before the lines equal to it: "abc 1", then "ABC 1" before it, then "Abc 1"
      // before both, with "b" staying last.
      QTest::addRow("%s: equal lines in reverse", locale) << locale << "abc 1\nABC 1\nb\nAbc 1"
                                                          << "Abc 1\nABC 1\nabc 1\nb\n";
      QTest::addRow("%s: case ignored", locale) << locale << "Banana\napple\nCherry\n"
                                                << "apple\nBanana\nCherry\n";
      QTest::addRow("%s: empty lines first", locale) << locale << "b\n\na\n\n"
                                                     << "\n\na\nb\n";
      QTest::addRow("%s: break added at the end", locale) << locale << "b\na"
                                                          << "a\nb\n";
      // A text that is one line break counts as one empty line, so the sort must not add a second
      // break.
      QTest::addRow("%s: lone line break", locale) << locale << "\n"
                                                   << "\n";
    }
  }
  void sortOrders() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, sorted);
    const QLocale saved;
    // Set before the form exists and before the sort, as a QLocale made without a name takes the
    // default of that moment.
    QLocale::setDefault(QLocale(locale));
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(text);
    form.SetDirty(false);
    form.bnSort1Click();
    // Put back before the comparisons, because a failing QCOMPARE leaves the function at once and
    // later tests would run in the wrong locale.
    QLocale::setDefault(saved);
    QCOMPARE(form.text(), sorted);
    QVERIFY(modified());
  }

  // The sort takes the lines last to first through a stable sort with the
  // collator's comparison; it must give what the insertion by sort keys
  // gives, in every locale.
  void sortOrdersAsTheInsertion_data() {
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"C", "en_US", "zh_TW", "de_DE"}) QTest::newRow(locale) << locale;
  }
  void sortOrdersAsTheInsertion() {
    QFETCH(QString, locale);
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    // The fixed seed makes the generator give the same numbers on every run, so a failure named by
    // its line count and round can be repeated.
    std::mt19937 random(20261225);
    for (const int count : {0, 1, 2, 3, 10, 100, 1000, 3000}) {
      // Small counts get 20 rounds to meet many combinations of equal and empty lines; from 100
      // lines on, two rounds are enough work, as insertion slows down with the count.
      for (int round = 0; round < (count < 100 ? 20 : 2); ++round) {
        const std::vector<std::string> text = randomLines(random, count);
        // These are views into the strings of text, which therefore has to live until both sorted
        // results have been compared.
        const std::vector<std::string_view> lines(text.begin(), text.end());
        const std::unique_ptr<LineCollation> collation = localeCollation();
        QVERIFY2(sortedLines(lines, *collation) == insertionOrder(lines),
                 qPrintable(QStringLiteral("%1 lines, round %2").arg(count).arg(round)));
      }
    }
    // The word list of the examples, as many lines as the sort takes.
    QFile words(QStringLiteral(EXAMPLES_DIR "/phrases/taigi-words.txt"));
    QVERIFY(words.open(QIODevice::ReadOnly));
    const std::string all = words.readAll().toStdString();
    std::vector<std::string_view> real = sortLines(all);
    // The file may have fewer lines than the limit; the minimum keeps resize() from adding empty
    // ones.
    real.resize(std::min<size_t>(real.size(), 8000));
    const std::unique_ptr<LineCollation> collation = localeCollation();
    QVERIFY(sortedLines(real, *collation) == insertionOrder(real));
    // The command itself, on a text whose equal lines show their order.
    const std::vector<std::string> text = randomLines(random, 500);
    std::string bytes, expected;
    for (const std::string& line : text) bytes += line + "\r\n";
    // The vector passed in is a temporary, but the views returned point at the strings in text and
    // stay valid through the loop.
    for (const std::string_view line : insertionOrder({text.begin(), text.end()}))
      expected.append(line).append("\r\n");
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    const auto decoded = [](const std::string& big5) {
      return decodeBig5(QByteArray::fromStdString(big5)).replace(QChar::ParagraphSeparator, '\n');
    };
    form.mm4indata1->setPlainText(decoded(bytes));
    form.bnSort1Click();
    QLocale::setDefault(saved);
    QCOMPARE(form.text(), decoded(expected));
  }

  void sortKeepsTheCaretAndAnEmptyTextClean() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    form.bnSort1Click();
    QVERIFY(!modified());
    form.mm4indata1->setPlainText(QStringLiteral("b\na\nc\nd"));
    // Offset 4 is behind the "a" of the second line: one byte for "b", two for the break, one for
    // "a". The sort keeps the offset and not the character, so the caret ends up behind "b".
    form.placeCaret(4);
    form.bnSort1Click();
    QCOMPARE(form.caretOffset(), 4);
    QCOMPARE(form.text(), QStringLiteral("a\nb\nc\nd\n"));
  }

  void sortCanBeUndone() {
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    // The keys sent below, Ctrl+Z among them, are meant for a window that is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.mm4indata1->setPlainText(QStringLiteral("b\na\nc"));
    // The caret is at the start after setPlainText(), so the first line becomes "xb" and now sorts
    // last.
    QTest::keyClicks(form.mm4indata1, "x");
    form.bnSort1Click();
    QCOMPARE(form.text(), QStringLiteral("a\nc\nxb\n"));
    QVERIFY(form.mnUndo1->isEnabled());
    QTest::keyClick(form.mm4indata1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.text(), QStringLiteral("xb\na\nc"));  // the sort, in one step; the typing stays
    form.mnRedo1->trigger();
    QCOMPARE(form.text(), QStringLiteral("a\nc\nxb\n"));
    // The first undo takes back the sort and the second the typed letter. setPlainText() cleared
    // the history, so nothing is left to undo after that.
    form.mnUndo1->trigger();
    form.mnUndo1->trigger();
    QCOMPARE(form.text(), QStringLiteral("b\na\nc"));
    QVERIFY(!form.mnUndo1->isEnabled());
    // The flag stays up though the text is back to what it was: undoing does not count as saving.
    QVERIFY(modified());
  }

  void buildRaisesTheFlagSeenByAnotherProcess() {
    EditorRun run;
    {
      // The variable is needed only while the forms are made, as that is when the library is
      // looked up. In the test's own tree C:\sys is the folder drives/c/sys.
      ScopedEnv system("QISONG_SYSTEM_DIR", "C:\\sys");
      destroyForms();  // made anew with the library in the system directory
      std::filesystem::create_directories(run.dir.path() + "/drives/c/sys");
      std::filesystem::copy_file(QS32ZD_PATH, run.dir.path() + "/drives/c/sys/qs32zd.dll");
      createForms();
    }
    QVERIFY(hZdLib);
    QVERIFY(pSetZDchanged);
    TForm1& form = run.form();
    form.FormActivate();
    {
      // A separate process loads the library and reports the flag. It is finished before the
      // build, so what is read later comes from a process that started after the flag was raised.
      Child before(FLAGCLIENT_PATH, {QS32ZD_PATH});
      QCOMPARE(QString::fromStdString(before.receive()), QStringLiteral("loaded 0"));
      before.finish();
    }
    messageOf([&] { form.Jejok(1); });
    Child after(FLAGCLIENT_PATH, {QS32ZD_PATH});
    // A new process sees 1, so the flag is shared between processes and not kept in the editor's
    // memory alone.
    QCOMPARE(QString::fromStdString(after.receive()), QStringLiteral("loaded 1"));
    after.finish();
    // Closing the form has to let go of the library and clear the function pointer with it, or a
    // later call would go to unloaded code.
    QVERIFY(form.close());
    QVERIFY(!hZdLib);
    QVERIFY(!pSetZDchanged);
  }

  // A library that would crash the editor as it loads, or hang it at its
  // first read, is tried in a process of its own and left out: the editor
  // starts and builds as without one. The bare name's search finds the
  // same file again; both tries together keep to one trial's limit.
  void aLibraryThatCrashesOrHangsIsLeftOut() {
    for (const char* bad : {"3", "2"}) {
      EditorRun run;
      {
        ScopedEnv system("QISONG_SYSTEM_DIR", "C:\\sys");
        destroyForms();
        std::filesystem::create_directories(run.dir.path() + "/drives/c/sys");
        std::filesystem::copy_file(std::string(LIARS_DIR) + "/trialstandin" + bad + ".dll",
                                   run.dir.path() + "/drives/c/sys/qs32zd.dll");
        // Started after the copy, so that only making the forms is timed. The second added below
        // is allowance for the work besides the trial.
        QElapsedTimer started;
        started.start();
        createForms();
        QCOMPARE_LT(started.elapsed(), kTrialMilliseconds + 1000);
      }
      QVERIFY(!hZdLib);
      QVERIFY(!pSetZDchanged);
      run.form().FormActivate();
      run.form().mm4indata1->setPlainText(QStringLiteral("ka1 家"));
      QVERIFY(
          messageOf([&] { run.form().Jejok(1); }).startsWith(QStringLiteral("總共有 1 個詞條")));
    }
  }

  // A library that passes its trial and crashes when the flag is raised:
  // the build's call runs in the trial's helper, and the editor with the
  // text typed before F3 lives on.
  void aLibraryThatCrashesAtTheFlagTakesNoEdit() {
    EditorRun run;
    {
      ScopedEnv system("QISONG_SYSTEM_DIR", "C:\\sys");
      destroyForms();
      std::filesystem::create_directories(run.dir.path() + "/drives/c/sys");
      std::filesystem::copy_file(std::string(LIARS_DIR) + "/trialstandin10.dll",
                                 run.dir.path() + "/drives/c/sys/qs32zd.dll");
      createForms();
    }
    // A loaded library shows that the trial was passed, so the crash can come only later, when the
    // build raises the flag.
    QVERIFY(hZdLib);
    QVERIFY(pSetZDchanged);
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QStringLiteral("ka1 家"));
    QVERIFY(messageOf([&] { form.Jejok(1); }).startsWith(QStringLiteral("總共有 1 個詞條")));
    // The text and the modified flag are checked after the report to show that the editor went on
    // with the user's unsaved work intact.
    QCOMPARE(form.text(), QStringLiteral("ka1 家"));
    QVERIFY(modified());
    releaseZdLibrary();  // as closing would, without its question
  }

  void buildsWithoutTheLibrary() {
    EditorRun run;
    // No library was put in place for this run, so the build has to skip the notification and
    // still report its entry.
    QVERIFY(!hZdLib);
    run.form().FormActivate();
    run.form().mm4indata1->setPlainText(QStringLiteral("ka1 家"));
    QVERIFY(messageOf([&] { run.form().Jejok(1); }).startsWith(QStringLiteral("總共有 1 個詞條")));
  }
};

// Makes a full QApplication, which the form and its widgets need.
QTEST_MAIN(BuildCommandsTest)
#include "buildcommands_test.moc"
