// SPDX-License-Identifier: LGPL-2.1-or-later
// The main window: slots, the modified flag, saving, the settings file.
#include <sys/resource.h>

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <filesystem>

#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/memo.h"
#include "editor/qt/mmDirty.h"
#include "tests/editor/editorrun.h"

namespace {

// Drives the main window as a user would, by buttons, keys and menu commands, and checks the text
// shown, the modified flag and the bytes on disk. A test usually writes its files first, since the
// first activation reads the settings and loads a slot. It then arms an answer for any dialog the
// next step will open, takes that step and compares. Offsets and settings count bytes of the saved
// file, where a line break is two and a Big5 character is two. This text heads the settings file.
const QByteArray kComment =
    "//lktv4.ini, unless you know what you are doing, don't change this file, but deleting this "
    "file is alright";

// The whole settings file as the editor writes it on closing: settings(21, 57) gives the comment,
// f=21 and s=57, each ended by CR LF.
QByteArray settings(int slot, int caret) {
  return kComment + "\r\nf=" + QByteArray::number(slot) + "\r\ns=" + QByteArray::number(caret) +
         "\r\n";
}

// The flag lives in the unsaved-changes dialog, not in the main window, so this holds only while
// the windows of an EditorRun exist.
bool modified() { return forms().mmDirtyWarning1->dirty; }

// While it lives, the address space this process may take is what it has
// taken and room bytes more (nothing changes for a negative room).
class AddressSpaceRoom {
 public:
  // The old limit is read before the early return, because the destructor sets it again in either
  // case.
  explicit AddressSpaceRoom(long long room) {
    getrlimit(RLIMIT_AS, &saved_);
    if (room < 0) return;
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    long long used = 0;
    // The figure is in kB, so it is shifted by 10 to give bytes: "VmSize: 200000 kB" becomes
    // 204800000. mid(7) cuts off the label with its colon.
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ')[0].toLongLong() << 10;
    QVERIFY(used > 0);
    rlimit tight = saved_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(used + room);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
  }
  ~AddressSpaceRoom() { setrlimit(RLIMIT_AS, &saved_); }

 private:
  rlimit saved_{};
};

// Goes in as an edit at the caret, so it marks the text modified and can be undone, and it leaves
// the caret behind the new text.
void typeAtStart(TForm1& form, const QString& text) {
  form.placeCaret(0);
  form.mm4indata1->insertPlainText(text);
}

}  // namespace

// Each test makes its own EditorRun, so no file, slot or flag carries over from one test to the
// next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // A break at the end closes the last line and does not begin another: "a\nb\nc\n" counts 3, a
  // single break counts 1, and only an empty text counts 0.
  void statusCountsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("count");
    QTest::newRow("empty") << ""
                           << "0 列";
    QTest::newRow("one line") << "a"
                              << "1 列";
    QTest::newRow("three") << "a\nb\nc"
                           << "3 列";
    QTest::newRow("three and a break") << "a\nb\nc\n"
                                       << "3 列";
    QTest::newRow("one break") << "\n"
                               << "1 列";
    QTest::newRow("empty lines inside") << "a\n\n\nb"
                                        << "4 列";
  }
  void statusCountsLines() {
    QFETCH(QString, text);
    QFETCH(QString, count);
    EditorRun run;
    // The window is not shown here, so its activation is called by hand; the first one loads the
    // settings and the slot.
    run.form().FormActivate();
    run.form().mm4indata1->setPlainText(text);
    QCOMPARE(run.form().StatusPanel[0]->text(), QStringLiteral("總共"));
    QCOMPARE(run.form().StatusPanel[1]->text(), count);
    QCOMPARE(run.form().StatusPanel[3]->text(), QString());
  }

  // The flag and its text in the third status panel must change together, on at the first key and
  // off after the save.
  void typingMarksModifiedAndSaveClearsIt() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    QCOMPARE(form.StatusPanel[2]->text(), QString());
    QTest::keyClicks(form.mm4indata1, "a");
    QCOMPARE(form.StatusPanel[2]->text(), QStringLiteral("資料修改過"));
    QVERIFY(modified());
    form.mn4save1Click();
    QVERIFY(!modified());
    QCOMPARE(form.StatusPanel[2]->text(), QString());
    QCOMPARE(run.read("lkt-qs1.txt"), QByteArray("a"));
  }

  // Saving also turns the file's LF into CR LF, so firstFile shows whether the first slot was
  // written at all: "xold\r\nline" after yes, the untouched "old\nline" otherwise.
  void slotSwitchAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("firstFile");
    QTest::addColumn<bool>("stillModified");
    QTest::newRow("yes") << "yes" << 2 << QByteArray("xold\r\nline") << false;
    QTest::newRow("enter") << "enter" << 2 << QByteArray("xold\r\nline") << false;
    QTest::newRow("no") << "no" << 2 << QByteArray("old\nline") << false;
    QTest::newRow("enter on no") << "enter on no" << 2 << QByteArray("old\nline") << false;
    QTest::newRow("enter on cancel") << "enter on cancel" << 1 << QByteArray("old\nline") << true;
    QTest::newRow("cancel") << "cancel" << 1 << QByteArray("old\nline") << true;
    QTest::newRow("escape") << "escape" << 1 << QByteArray("old\nline") << true;
    QTest::newRow("close box") << "closebox" << 1 << QByteArray("old\nline") << true;
  }
  void slotSwitchAnswers() {
    QFETCH(QString, how);
    QFETCH(int, slot);
    QFETCH(QByteArray, firstFile);
    QFETCH(bool, stillModified);
    EditorRun run;
    run.write("lkt-qs1.txt", "old\nline");
    run.write("lkt-qs2.txt", "second");
    TForm1& form = run.form();
    form.FormActivate();
    typeAtStart(form, "x");
    // The click below does not return until the dialog is answered, so the answer has to be
    // waiting by then.
    answerDirtyDialog(how);
    form.SpeedButton[2]->click();
    QCOMPARE(form.currentSlot(), slot);
    // The click has already pressed button 2. When the user cancels, button 1 must be the checked
    // one again, in step with the slot, the text and the two file names.
    QVERIFY(form.Button4slot(slot)->isChecked());
    QCOMPARE(form.slotGroup->checkedId(), slot);
    QCOMPARE(run.read("lkt-qs1.txt"), firstFile);
    QCOMPARE(modified(), stillModified);
    QCOMPARE(form.text(), slot == 2 ? QStringLiteral("second") : QStringLiteral("xold\nline"));
    QCOMPARE(form.ed4ifn1->text(), form.ifn4slot(slot));
    QCOMPARE(form.ed4ofn1->text(), form.ofn4slot(slot));
  }

  void failedSaveInSlotSwitchKeepsSlotAndText() {
    EditorRun run(false);  // no C:\qisong: nothing can be saved
    TForm1& form = run.form();
    form.FormActivate();
    QTest::keyClicks(form.mm4indata1, "kept");
    answerDirtyDialog("yes");
    // The answer is yes, but the save fails, so the switch is given up as if cancelled; going on
    // would lose the typed text.
    form.SpeedButton[12]->click();
    QCOMPARE(form.currentSlot(), 1);
    QVERIFY(form.SpeedButton[1]->isChecked());
    QCOMPARE(form.text(), QStringLiteral("kept"));
    QVERIFY(modified());
    QCOMPARE(run.exceptions.size(), 1);
    QVERIFY(run.exceptions[0].startsWith(
        QStringLiteral("Cannot create file C:\\qisong\\lkt-qs1.txt.")));
  }

  void failedSaveKeepsTheOldFile() {
    EditorRun run;
    // The two texts use different letters, so even a partly overwritten file would differ from the
    // old one.
    const QByteArray old(5000, 'o');
    run.write("lkt-qs1.txt", old);
    TForm1& form = run.form();
    form.FormActivate();
    form.mm4indata1->setPlainText(QString(100000, 'n'));
    // A file size limit makes the write fail part of the way.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. Ignored, as above, it lets the write past 4096 bytes
    // fail with an error that the editor can report.
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved1 = form.bn4saveClick();
    // The limit and the signal are put back before any check, since a failing QVERIFY leaves the
    // function at once and later tests would run under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!saved1);
    QCOMPARE(run.read("lkt-qs1.txt"), old);
    QVERIFY(modified());
    QCOMPARE(run.exceptions.size(), 1);
    QVERIFY(run.exceptions[0].contains(QStringLiteral("C:\\qisong\\lkt-qs1.txt")));
    // Counts the entries of the data folder; the one expected is lkt-qs1.txt itself.
    const auto leftovers = std::distance(std::filesystem::directory_iterator(run.file("")),
                                         std::filesystem::directory_iterator());
    QCOMPARE(leftovers, 1);  // no temporary file left behind
  }

  void saveFollowsALinkAndKeepsThePermissions() {
    EditorRun run;
    // The real file lies outside the data folder, so the link has to be followed to reach it.
    const std::string real = run.dir.file("elsewhere.txt");
    writeFile(real, "old");
    std::filesystem::permissions(
        real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, run.file("lkt-qs1.txt"));
    TForm1& form = run.form();
    form.FormActivate();
    QCOMPARE(form.text(), QStringLiteral("old"));
    QTest::keyClicks(form.mm4indata1, "new ");
    QVERIFY(form.mn4save1Click());
    // Replacing the link by a new file would leave the text under the right name but cut it off
    // from the real file, so both are checked, along with the owner-only permissions.
    QVERIFY(std::filesystem::is_symlink(run.file("lkt-qs1.txt")));
    QCOMPARE(QByteArray::fromStdString(readFile(real)), QByteArray("new old"));
    QCOMPARE(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // On loading, CR LF, a lone CR and a lone LF each end one line, and saving writes CR LF for all
  // of them. CR CR LF is thus a lone CR and then a CR LF: three lines, the middle one empty. LF CR
  // is two breaks as well.
  void lineEndsOnLoadAndSave_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("LF only") << QByteArray("a b\nc d\n") << 2 << QByteArray("a b\r\nc d\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb") << 2 << QByteArray("a\r\nb");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << 2 << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << 3 << QByteArray("a\r\n\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << 3 << QByteArray("a\r\n\r\nb");
  }
  void lineEndsOnLoadAndSave() {
    QFETCH(QByteArray, file);
    QFETCH(int, lines);
    QFETCH(QByteArray, saved);
    EditorRun run;
    run.write("lkt-qs1.txt", file);
    TForm1& form = run.form();
    form.FormActivate();
    QCOMPARE(form.lineCount(), lines);
    // The line ends were changed on the way in, but that alone must not count as a change by the
    // user.
    QVERIFY(!modified());
    form.mn4save1Click();
    QCOMPARE(run.read("lkt-qs1.txt"), saved);
  }

  void roundTripOfArbitraryBytes() {
    EditorRun run;
    QByteArray bytes;
    // CR and LF are left out because a lone one would be saved as CR LF and the bytes would no
    // longer match.
    for (int c = 0; c < 256; ++c)
      if (c != '\r' && c != '\n') bytes.append(static_cast<char>(c));
    // 126 lead bytes with 191 trail bytes give 24066 pairs, whether or not a character is assigned
    // to them. The blank after each keeps one pair from running into the next.
    for (int lead = 0x81; lead <= 0xFE; ++lead)  // every pair of the Big5 ranges
      for (int trail = 0x40; trail <= 0xFE; ++trail)
        bytes.append(char(lead)).append(char(trail)).append(' ');
    // A fixed seed, so that a failure comes back with the same bytes on the next run.
    QRandomGenerator random(1994);
    for (int i = 0; i < 200000; ++i) {
      const char c = static_cast<char>(random.bounded(256));
      if (c != '\r' && c != '\n')
        bytes.append(c);
      else
        bytes.append("\r\n");
    }
    run.write("lkt-qs1.txt", bytes);
    TForm1& form = run.form();
    form.FormActivate();
    form.mn4save1Click();
    QVERIFY(run.read("lkt-qs1.txt") == bytes);
    QVERIFY(run.exceptions.isEmpty());
  }

  void unencodableCharactersAreReplacedAndReported() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    // 家 exists in Big5, the other three characters do not. Each of them becomes one "?", even the
    // emoji, which takes two QChars.
    form.mm4indata1->setPlainText(QStringLiteral("ka 家\u00e9\U0001F600\u00e9"));
    QString message;
    closeMessage(&message);
    QVERIFY(form.mn4save1Click());
    QCOMPARE(run.read("lkt-qs1.txt"), QByteArray("ka \xae\x61???"));
    // The report names each lost character once: é stands twice in the text but is not repeated
    // after the emoji.
    QVERIFY(message.contains(QStringLiteral("\u00e9\U0001F600")));
    QVERIFY(!message.contains(QStringLiteral("\u00e9\U0001F600\u00e9")));
  }

  // A data file that cannot be read, or that the memory the editor may use
  // cannot hold (here under an address-space limit a little above what it
  // uses): said so, and never replaced by a save.
  void unreadableDataFileIsNeverReplaced_data() {
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("why");
    QTest::newRow("a directory") << true << "not a file that can be read";
    QTest::newRow("too large for the memory") << false << "too large for the memory";
  }
  void unreadableDataFileIsNeverReplaced() {
    QFETCH(bool, directory);
    QFETCH(QString, why);
    EditorRun run;
    QByteArray table;
    if (directory) {
      std::filesystem::create_directory(run.file("lkt-qs3.txt"));  // exists, cannot be read
    } else {
      // A line is 16 bytes, so the file has 3200000 bytes.
      for (int i = 0; i < 200000; ++i) table += "tai5-oan5 \xa5\x78\xc6\x57\r\n";
      run.write("lkt-qs3.txt", table);
    }
    TForm1& form = run.form();
    form.FormActivate();
    {
      // 24 << 20 is 24 MiB above what is in use, and -1 sets no limit. The block ends the limit
      // right after the click, so that the typing, saving and checking below have memory again.
      AddressSpaceRoom room(directory ? -1 : 24 << 20);
      form.SpeedButton[3]->click();
    }
    // The slot is changed although its file could not be loaded; the window then shows an empty
    // text under the new slot's name.
    QCOMPARE(form.currentSlot(), 3);
    QCOMPARE(form.text(), QString());
    QCOMPARE(run.exceptions.size(), 1);
    QVERIFY(run.exceptions[0].contains(QStringLiteral("C:\\qisong\\lkt-qs3.txt")));
    QVERIFY2(run.exceptions[0].contains(why), qPrintable(run.exceptions[0]));
    // The text on the screen is not the file's, so saving it would destroy data that was never
    // shown. The save must refuse and leave the text marked as modified.
    QTest::keyClicks(form.mm4indata1, "new");
    QVERIFY(!form.mn4save1Click());
    if (directory)
      QVERIFY(std::filesystem::is_directory(run.file("lkt-qs3.txt")));
    else
      QCOMPARE(run.read("lkt-qs3.txt"), table);
    QVERIFY(modified());
  }

  void sameSlotReloadsFromDisk() {
    EditorRun run;
    run.write("lkt-qs1.txt", "one");
    TForm1& form = run.form();
    form.FormActivate();
    // Changed behind the editor's back after the first load, so only a fresh read can show "two".
    run.write("lkt-qs1.txt", "two");
    form.SpeedButton[1]->click();
    QCOMPARE(form.text(), QStringLiteral("two"));
    QVERIFY(form.SpeedButton[1]->isChecked());
  }

  // Going back to a slot shows its file as it is on the disk now, however
  // the text shown before it was left.
  void goingBackShowsTheFileAsItIsNow_data() {
    QTest::addColumn<QString>("before");   // what happens in slot 1 before slot 2
    QTest::addColumn<QString>("between");  // what happens in slot 2
    QTest::addColumn<QString>("shown");
    QTest::newRow("unchanged") << ""
                               << ""
                               << "one\nline";
    QTest::newRow("file rewritten meanwhile") << ""
                                              << "rewrite"
                                              << "two\nline";
    QTest::newRow("typed, changes dropped") << "type"
                                            << ""
                                            << "one\nline";
    QTest::newRow("typed and taken back, dropped") << "type, undo"
                                                   << ""
                                                   << "one\nline";
    QTest::newRow("typed and saved") << "type, save"
                                     << ""
                                     << "xone\nline";
    QTest::newRow("saved with characters Big5 lacks") << "type \u00e9, save"
                                                      << ""
                                                      << "?one\nline";
    QTest::newRow("by way of two other slots") << ""
                                               << "slot 3"
                                               << "one\nline";
    QTest::newRow("rewritten with three slots between") << ""
                                                        << "slot 3, rewrite"
                                                        << "two\nline";
  }
  void goingBackShowsTheFileAsItIsNow() {
    QFETCH(QString, before);
    QFETCH(QString, between);
    QFETCH(QString, shown);
    EditorRun run;
    run.write("lkt-qs1.txt", "one\r\nline");
    run.write("lkt-qs2.txt", "second");
    run.write("lkt-qs3.txt", "third");
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // These rows type é, which Big5 lacks, so the save reports it in a message window that has to
    // be closed.
    const bool unencodable = before.startsWith("type \u00e9");
    if (before.startsWith("type")) typeAtStart(form, unencodable ? QStringLiteral("\u00e9") : "x");
    if (before.endsWith("undo")) QTest::keyClick(form.mm4indata1, Qt::Key_Z, Qt::ControlModifier);
    if (before.endsWith("save")) {
      QString message;
      if (unencodable) closeMessage(&message);  // the report of the "?"
      QVERIFY(form.mn4save1Click());
    }
    // Asks the flag instead of the row, because after an undo the text may or may not still count
    // as modified; an answer armed without need could meet a later dialog.
    if (modified()) answerDirtyDialog("no");
    form.SpeedButton[2]->click();
    QCOMPARE(form.text(), QStringLiteral("second"));
    // The row "slot 3, rewrite" matches both this test and the one for "rewrite" below, so it does
    // both in turn.
    if (between.startsWith("slot 3")) {
      form.SpeedButton[3]->click();
      QCOMPARE(form.text(), QStringLiteral("third"));
      form.SpeedButton[2]->click();
      QCOMPARE(form.text(), QStringLiteral("second"));
    }
    if (between.endsWith("rewrite")) run.write("lkt-qs1.txt", "two\nline");
    form.SpeedButton[1]->click();
    QCOMPARE(form.text(), shown);
    QVERIFY(!modified());
    // An undo step left from the earlier text would bring back contents that do not belong to the
    // file now shown.
    QVERIFY(!form.mnUndo1->isEnabled());
    QVERIFY(!form.mnRedo1->isEnabled());
    QCOMPARE(form.caretOffset(), 0);
    // The text shown is the one edited and saved.
    form.placeCaret(0);
    QTest::keyClicks(form.mm4indata1, "k");
    QVERIFY(modified());
    QVERIFY(form.mnUndo1->isEnabled());
    QVERIFY(form.mn4save1Click());
    // For the first row this is "kone\r\nline": the new key, the text shown, and CR LF on disk.
    QCOMPARE(run.read("lkt-qs1.txt"), (QStringLiteral("k") + shown).toUtf8().replace("\n", "\r\n"));
  }

  void firstStartWithoutSettings() {
    EditorRun run;
    run.write("lkt-qs1.txt", "a b\r\nc d\r\n");
    TForm1& form = run.form();
    // Shown for real, so that the window's own activation does the loading, here without a
    // settings file to name a slot or a caret.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.currentSlot(), 1);
    QVERIFY(form.SpeedButton[1]->isChecked());
    QCOMPARE(form.caretOffset(), 0);
    QCOMPARE(form.text(), QStringLiteral("a b\nc d\n"));
    QCOMPARE(form.ed4ifn1->text(), QStringLiteral("C:\\qisong\\lkt-qs1.txt"));
    QCOMPARE(form.ed4ofn1->text(), QStringLiteral("C:\\qisong\\lkt-qs1.zd"));
  }

  void settingsGiveSlotAndCaret() {
    EditorRun run;
    run.write("lktv4.ini", "f=25\r\ns=40\r\n");
    QByteArray data;
    // A line such as "line0 x" with its CR LF is 9 bytes, so offset 40 is four lines of 9 and 4
    // bytes more: block 4, position 4.
    for (int i = 0; i < 10; ++i) data += "line" + QByteArray::number(i) + " x\r\n";
    run.write("lkt-ib5.txt", data);
    TForm1& form = run.form();
    form.FormActivate();
    // Slots 21 to 30 are the ib files, with the slot's last digit in the name: 25 is lkt-ib5.txt.
    QCOMPARE(form.currentSlot(), 25);
    QVERIFY(form.SpeedButton[25]->isChecked());
    QCOMPARE(form.ed4ifn1->text(), QStringLiteral("C:\\qisong\\lkt-ib5.txt"));
    QCOMPARE(form.caretOffset(), 40);
    const QTextCursor caret = form.mm4indata1->textCursor();  // four CR LF before it
    QCOMPARE(caret.blockNumber(), 4);
    QCOMPARE(caret.positionInBlock(), 4);
    QVERIFY(!caret.hasSelection());
  }

  void caretBeyondTheEndStopsThere() {
    EditorRun run;
    run.write("lktv4.ini", "f=2\r\ns=999\r\n");
    // Six bytes with the CR LF, so the offset 999 is cut back to 6.
    run.write("lkt-qs2.txt", "ab\r\ncd");
    TForm1& form = run.form();
    form.FormActivate();
    QCOMPARE(form.caretOffset(), 6);
  }

  // For a number outside 1 to 30 the file name still follows its last digit, counted upwards for
  // negatives: 31 gives qs1 and -7 gives qs3, as -7 + 10 is 3. A value that is empty or no number
  // acts as 0. The last two rows hold no valid key, so the editor starts as if nothing were set.
  void slotsOutsideTheRange_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("dataFile");
    QTest::newRow("0") << QByteArray("f=0\r\n") << "C:\\qisong\\lkt-qs0.txt";
    QTest::newRow("empty value") << QByteArray("f=\r\n") << "C:\\qisong\\lkt-qs0.txt";
    QTest::newRow("31") << QByteArray("f=31\r\n") << "C:\\qisong\\lkt-qs1.txt";
    QTest::newRow("negative") << QByteArray("f=-7\r\n") << "C:\\qisong\\lkt-qs3.txt";
    QTest::newRow("huge") << QByteArray("f=99999999999999999999\r\ns=-99999999999999\r\n")
                          << "C:\\qisong\\lkt-qs7.txt";
    QTest::newRow("no number") << QByteArray("f=abc\r\n") << "C:\\qisong\\lkt-qs0.txt";
    QTest::newRow("blanks beside =") << QByteArray("f = 7\r\n") << "C:\\qisong\\lkt-qs1.txt";
    QTest::newRow("upper case key") << QByteArray("F=7\r\n") << "C:\\qisong\\lkt-qs1.txt";
  }
  void slotsOutsideTheRange() {
    // Inside this test the fetched value hides the settings() function of the same name.
    QFETCH(QByteArray, settings);
    QFETCH(QString, dataFile);
    EditorRun run;
    run.write("lktv4.ini", settings);
    TForm1& form = run.form();
    form.FormActivate();
    // No button belongs to such a slot, so button 1 is checked in every row, even where the file
    // name is another slot's.
    QCOMPARE(form.slotGroup->checkedId(), 1);
    QCOMPARE(form.ed4ifn1->text(), dataFile);
    QCOMPARE(form.caretOffset(), 0);
    form.close();  // and it closes like any other
  }

  void closeWritesTheSettings() {
    EditorRun run;
    run.write("lktv4.ini", "//old\r\nx=hello\r\nfree line\r\nf=3\r\n");
    // Long enough for the caret at 57 to lie inside the text.
    QByteArray data(200, 'a');
    run.write("lkt-ib1.txt", data);
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.currentSlot(), 3);
    form.SpeedButton[21]->click();
    form.placeCaret(57);
    QVERIFY(form.close());
    // The file is written anew from the current slot and caret: the old comment, the key x and the
    // free line are gone, and f is 21 instead of 3.
    QCOMPARE(run.read("lktv4.ini"), settings(21, 57));
  }

  // Yes saves and closes, no closes without saving. Esc and the close box keep the window open and
  // write neither file.
  void closeAsksFirst_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("dataFile");
    QTest::newRow("yes") << "yes" << true << QByteArray("xdata");
    QTest::newRow("enter") << "enter" << true << QByteArray("xdata");
    QTest::newRow("no") << "no" << true << QByteArray("data");
    QTest::newRow("escape") << "escape" << false << QByteArray("data");
    QTest::newRow("close box") << "closebox" << false << QByteArray("data");
  }
  void closeAsksFirst() {
    QFETCH(QString, how);
    QFETCH(bool, closed);
    QFETCH(QByteArray, dataFile);
    EditorRun run;
    run.write("lkt-qs1.txt", "data");
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    typeAtStart(form, "x");
    answerDirtyDialog(how);
    QCOMPARE(form.close(), closed);
    QCOMPARE(form.isVisible(), !closed);
    QCOMPARE(run.read("lkt-qs1.txt"), dataFile);
    // The caret stands behind the typed x, hence settings(1, 1). Where closing was refused, no
    // settings file exists and read returns its marker.
    QCOMPARE(run.read("lktv4.ini"), closed ? settings(1, 1) : QByteArray("<missing>"));
  }

  void laterActivationsChangeNothing() {
    EditorRun run;
    run.write("lktv4.ini", "f=4\r\ns=0\r\n");
    TForm1& form = run.form();
    form.FormActivate();
    form.SpeedButton[7]->click();
    QTest::keyClicks(form.mm4indata1, "abc");
    // Were the settings read again here, the editor would go back to slot 4 and lose the typed
    // text.
    form.FormActivate();  // back from the manual window
    QCOMPARE(form.currentSlot(), 7);
    QCOMPARE(form.caretOffset(), 3);
    QVERIFY(modified());
  }

  void saveKeepsTheCaret() {
    EditorRun run;
    run.write("lkt-qs1.txt", "abc\r\ndef\r\nghi");
    TForm1& form = run.form();
    form.FormActivate();
    QTextCursor selection = form.mm4indata1->textCursor();
    // Document positions count a line break as one, unlike caretOffset. The caret at position 5 is
    // behind the d, which is 3 + 2 + 1 = 6 bytes into the file. The anchor at 9 makes a selection
    // that the save must drop while the caret stays.
    selection.setPosition(9);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    form.mm4indata1->setTextCursor(selection);
    QVERIFY(form.bn4saveClick());
    QCOMPARE(form.caretOffset(), 6);
    QVERIFY(!form.mm4indata1->textCursor().hasSelection());
  }

  void layoutOfTheSlotButtons() {
    EditorRun run;
    TForm1& form = run.form();
    // Three rows of ten, 16 pixels apart across and 24 down. Button 15 has column 4 and row 1, so
    // it stands at 152, 32 and is labelled 5; the tenth of each row is labelled 0.
    for (int n = 1; n <= 30; ++n) {
      QToolButton* button = form.SpeedButton[n];
      QCOMPARE(button->objectName(), QStringLiteral("SpeedButton%1").arg(n));
      QCOMPARE(button->text(), QString(QChar("0123456789"[n % 10])));
      QCOMPARE(button->geometry(),
               QRect(88 + 16 * ((n - 1) % 10), 8 + 24 * ((n - 1) / 10), 17, 17));
      QCOMPARE(form.Button4slot(n), button);
    }
    // A number outside 1 to 30 gets button 1, so a caller never has to deal with a missing button.
    QCOMPARE(form.Button4slot(0), form.SpeedButton[1]);
    QCOMPARE(form.Button4slot(31), form.SpeedButton[1]);
    QCOMPARE(form.windowTitle(),
             QStringLiteral("lktv410  青松輸入法 對照表輸入 資料/詞典 製作 程式"));
    // Taken before the window is shown. Once it is on the screen, the test below expects the same
    // 572 by 450 with the frame included.
    QCOMPARE(form.geometry().size(), QSize(572, 450));
  }

  void outerSizeOfTheWindow() {
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().size(), QSize(572, 450));  // the frame included
  }

  // One slot from each family of names: 1 to 10 are qs, 11 to 20 py and 21 to 30 ib, the tenth of
  // each having the digit 0.
  void fileNameBoxesShowTheWholePath_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("qs1") << 1;
    QTest::newRow("py0") << 20;
    QTest::newRow("ib9") << 29;
  }
  void fileNameBoxesShowTheWholePath() {
    QFETCH(int, slot);
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SelectSlot(slot);
    for (QLineEdit* box : {form.ed4ifn1, form.ed4ofn1}) {
      QCOMPARE(box->toolTip(), box->text());
      // The text's dark pixels stop short of the box's inner right edge:
      // the end of the path is not cut off.
      const QImage image = box->grab().toImage();
      // Starts with an empty span, so a picture without dark pixels leaves right at -1 and fails
      // the first check below.
      int left = image.width(), right = -1;
      // Leaves out 3 pixels on each side so that the box's own border is not taken for text.
      for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
          if (qGray(image.pixel(x, y)) < 96) left = std::min(left, x), right = std::max(right, x);
      QVERIFY2(right >= 0, qPrintable(box->objectName()));
      QVERIFY2(right < image.width() - 4,
               qPrintable(QString("%1: %2 of %3").arg(box->text()).arg(right).arg(image.width())));
      QVERIFY2(right - left > image.width() / 2, qPrintable(box->text()));
      // Nor is the middle left out: a change there shows.
      const QString path = box->text();
      QString changed = path;
      // Puts a W in the middle, or an M if a W is there already, so that the changed path always
      // differs. If the picture stays the same, the middle was not drawn.
      changed[changed.size() / 2] =
          changed[changed.size() / 2] == QLatin1Char('W') ? QLatin1Char('M') : QLatin1Char('W');
      box->setText(changed);
      QVERIFY2(box->grab().toImage() != image, qPrintable(path));
      box->setText(path);
    }
  }

  void statusTextsStandClearOfTheirFrames() {
    EditorRun run;
    TForm1& form = run.form();
    form.FormActivate();
    // Fills the line count, and the key typed next brings up the modified text, so that the panels
    // are measured with their texts in them.
    form.mm4indata1->setPlainText(QString(3, QLatin1Char('\n')));
    QTest::keyClicks(form.mm4indata1, "x");
    for (QLabel* panel : form.StatusPanel) {
      // At least two pixels must stay free between frame and text on both sides. QRect::right is
      // the last pixel inside, hence the extra 1 on that side.
      const QRect inside = panel->contentsRect();
      QVERIFY(inside.left() >= panel->frameWidth() + 2);
      QVERIFY(inside.right() <= panel->width() - 1 - panel->frameWidth() - 2);
      QVERIFY2(panel->fontMetrics().horizontalAdvance(panel->text()) <= inside.width(),
               qPrintable(panel->text()));
    }
  }

  void functionKeysReachTheWindowFromTheTextArea() {
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The keys go to the text area on purpose: it must neither swallow F2 nor keep the menu's
    // shortcuts from working.
    form.mm4indata1->setFocus();
    QTest::keyClicks(form.mm4indata1, "ka1 ka");
    QTest::keyClick(form.mm4indata1, Qt::Key_F2);
    QCOMPARE(run.read("lkt-qs1.txt"), QByteArray("ka1 ka"));
    QVERIFY(!modified());
    // The undo survives the save, and the six characters typed in a row come back out as one step.
    QTest::keyClick(form.mm4indata1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.text(), QString());
    QTest::keyClick(form.mm4indata1, Qt::Key_Y,
                    Qt::ControlModifier);  // through the menu's shortcut
    QCOMPARE(form.text(), QStringLiteral("ka1 ka"));
  }

  void loadingASlotForgetsTheUndo() {
    EditorRun run;
    run.write("lkt-qs1.txt", "ka1 ka");
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(!form.mnUndo1->isEnabled());
    QTest::keyClicks(form.mm4indata1, "x");
    QVERIFY(form.mnUndo1->isEnabled());
    // Saved first, so that clicking the slot again asks no question and finds the x in the file.
    QVERIFY(form.mn4save1Click());
    form.SpeedButton[1]->click();  // the same slot, again from the disk
    QVERIFY(!form.mnUndo1->isEnabled());
    // There is nothing left to undo, so the key must change neither the text nor the flag.
    QTest::keyClick(form.mm4indata1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.text(), QStringLiteral("xka1 ka"));
    QVERIFY(!modified());
  }

  void contextMenuHasTheEditCommands() {
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QStringList seen;
    // Set before the event is sent, because the menu holds up sendEvent until it is closed. The
    // timer fires inside that wait, notes the entries and closes the menu; if no menu is open,
    // seen stays empty and the comparison fails.
    QTimer::singleShot(50, [&seen] {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) return;
      for (QAction* action : popup->actions())
        seen << (action->isSeparator() ? "-" : action->objectName());
      popup->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            form.mm4indata1->mapToGlobal(QPoint(20, 20)));
    // Goes to the viewport, the part of a text area that mouse events reach first.
    QApplication::sendEvent(form.mm4indata1->viewport(), &click);
    QCOMPARE(seen, (QStringList{"mnUndo1", "mnRedo1", "-", "mnCut1", "mnCopy1", "mnPaste1", "-",
                                "mnAll1"}));
  }

  void caretOfTheSettingsInBig5Bytes() {
    EditorRun run;
    run.write("lktv4.ini", "f=1\r\ns=9\r\n");
    run.write("lkt-qs1.txt", "ka1 \xae\x61\r\na1 \xaa\xfc x");  // 家, 阿
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QTextCursor caret = form.mm4indata1->textCursor();
    QCOMPARE(caret.blockNumber(), 1);
    QCOMPARE(caret.positionInBlock(), 1);  // "ka1 家" and CR LF are 8 bytes
    // The second line is 7 bytes long, with 阿 counting as two, so its end is at 8 + 7 = 15.
    QTest::keyClick(form.mm4indata1, Qt::Key_End);
    QVERIFY(form.close());
    QCOMPARE(run.read("lktv4.ini"), settings(1, 15));
  }

  // An empty key sequence means that the command has no shortcut, which is checked just as
  // strictly as a given one.
  void menuCommands_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("save") << "mn4save1"
                          << "儲存 資料 (&S)" << QKeySequence(Qt::Key_F2);
    QTest::newRow("build") << "mn4jejok1"
                           << "製作 對照表(&J)" << QKeySequence(Qt::Key_F3);
    QTest::newRow("save and build") << "mn4sj1"
                                    << "儲存 並 製作 (&A)" << QKeySequence(Qt::Key_F5);
    QTest::newRow("exit") << "mn4exi1"
                          << "結束程式 (&X)" << QKeySequence();
    QTest::newRow("undo") << "mnUndo1"
                          << "復原 (&U)" << QKeySequence(Qt::CTRL | Qt::Key_Z);
    QTest::newRow("redo") << "mnRedo1"
                          << "重做 (&R)" << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("cut") << "mnCut1"
                         << "剪起來 (&T)" << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("copy") << "mnCopy1"
                          << "複製 (&C)" << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("paste") << "mnPaste1"
                           << "貼落去 (&P)" << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("select all") << "mnAll1"
                                << "全選 (&L)" << QKeySequence();
    QTest::newRow("manual") << "mnCheh1"
                            << "使用小手冊 (&S)" << QKeySequence(Qt::Key_F1);
    QTest::newRow("about") << "mnAbout1"
                           << "關於 青松輸入法(&A)" << QKeySequence();
  }
  void menuCommands() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, key);
    EditorRun run;
    // Found by object name, so renaming an action breaks this test and the one for the context
    // menu.
    auto* action = run.form().findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), key);
  }
};

// Supplies main with a QApplication and runs the private slots in order. The moc output is
// included after it because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
