// The text area: editing keys, selections, offsets, the input method.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "editor/memoedit.h"

namespace {

// "ab|c\nd" is the text "abc\nd" with the caret after "ab".
void setMarked(MemoEdit& edit, const QString& marked) {
  // The text must hold a bar: its index is both the place of the one character taken out and the
  // length of the part before the caret. A second bar would stay as text.
  const qsizetype at = marked.indexOf(QLatin1Char('|'));
  QString text = marked;
  text.remove(at, 1);
  edit.setPlainText(text);
  const QString before = marked.left(at);
  const int line = static_cast<int>(before.count(QLatin1Char('\n')));
  // The column counts from the last line break before the caret: for "ab\nc|d" the part before has
  // 4 characters with the break at 2, so 4 - 2 - 1 = 1. On the first line lastIndexOf() gives -1
  // and the column is the whole length.
  edit.setCaret({line, static_cast<int>(before.size() - before.lastIndexOf(QLatin1Char('\n')) - 1)});
}

// The inverse of setMarked(), so that one string comparison checks text and caret together. A
// selection does not show in it.
QString marked(const MemoEdit& edit) {
  QString text;
  for (int i = 0; i < edit.blockCount(); ++i) {
    QString line = edit.line(i);
    // Columns count UTF-16 units, as QString does. A column past the end of the line would be
    // padded with blanks here and fail the comparison.
    if (i == edit.caret().line) line.insert(edit.caret().column, QLatin1Char('|'));
    text += (i ? "\n" : "") + line;
  }
  return text;
}

// Each command is a key sequence ("Shift+Right") or, after "=", text to type.
void run(MemoEdit& edit, const QStringList& commands) {
  for (const QString& command : commands) {
    if (command.startsWith(QLatin1Char('='))) {
      // Key events carrying the text, as a keyboard or an input method sends them.
      for (const QChar c : command.mid(1)) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' goes out as 0x41,
        // Qt::Key_A. A character beyond ASCII is known by its text alone.
        const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        // One press per UTF-16 unit, with no release: a character outside the basic plane would
        // arrive as two halves.
        QKeyEvent press(QEvent::KeyPress, key, {}, QString(c));
        QApplication::sendEvent(&edit, &press);
      }
    } else QTest::keySequence(&edit, QKeySequence(command));
  }
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a case starts
// with a new, empty widget and inherits no caret, selection or undo steps.
class MemoEditTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    edit = new MemoEdit;
    edit->resize(300, 200);
    edit->show();
    // The mouse and paging tests need a window that is really laid out. On failure QVERIFY leaves
    // init() before the focus is set.
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    edit->setFocus();
  }
  void cleanup() { delete edit; }

  // Letters typed midway through a row mark where the caret stood between two moves, which the
  // final caret alone could not show.
  void keys_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("after");
    QTest::newRow("typing") << "|" << QStringList{"=ka1 家"} << "ka1 家|";
    QTest::newRow("enter splits a line") << "ab|cd" << QStringList{"Return"} << "ab\n|cd";
    QTest::newRow("tab types a tab") << "a|b" << QStringList{"Tab"} << "a\t|b";
    QTest::newRow("backspace joins lines") << "ab\n|cd" << QStringList{"Backspace"} << "ab|cd";
    QTest::newRow("backspace at the start") << "|ab" << QStringList{"Backspace"} << "|ab";
    QTest::newRow("delete joins lines") << "ab|\ncd" << QStringList{"Delete"} << "ab|cd";
    QTest::newRow("delete at the end") << "ab|" << QStringList{"Delete"} << "ab|";
    // U+1F600 takes two UTF-16 units, so the caret starts at column 3 and one Backspace has to
    // remove columns 1 and 2 together.
    QTest::newRow("backspace takes a pair whole") << "a\U0001F600|" << QStringList{"Backspace"} << "a|";
    QTest::newRow("delete takes a pair whole") << "a|\U000F0081b" << QStringList{"Delete"} << "a|b";
    // One Left goes from column 3 to column 1. A stop at column 2 would let the x split the pair.
    QTest::newRow("left steps over a pair") << "a\U0001F600|" << QStringList{"Left", "=x"} << "ax|\U0001F600";
    QTest::newRow("left goes up a line") << "ab\n|cd" << QStringList{"Left"} << "ab|\ncd";
    QTest::newRow("right goes down a line") << "ab|\ncd" << QStringList{"Right"} << "ab\n|cd";
    QTest::newRow("home and end") << "ab|cd" << QStringList{"Home", "=x", "End", "=y"} << "xabcdy|";
    QTest::newRow("document start and end") << "a\nb|\nc" << QStringList{"Ctrl+Home", "=x", "Ctrl+End", "=y"}
                                            << "xa\nb\ncy|";
    // Up keeps column 2, and typing x moves the caret to column 3. The two Downs keep that column,
    // which is the end of the last "abc".
    QTest::newRow("up and down") << "abc\nab|c\nabc" << QStringList{"Up", "=x", "Down", "Down", "=y"}
                                 << "abxc\nabc\nabcy|";
    // Column 6 does not exist in "ab", so the caret stops at its end, column 2.
    QTest::newRow("down to a shorter line") << "abcdef|\nab" << QStringList{"Down"} << "abcdef\nab|";
    QTest::newRow("typing replaces a selection") << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "=x"}
                                                 << "ax|d";
    QTest::newRow("backspace removes lines selected")
        << "a|b\ncd\nef" << QStringList{"Shift+Down", "Shift+Down", "Backspace"} << "a|f";
    // Left has to drop the selection as well as move: were c still selected, the x would replace
    // it.
    QTest::newRow("left ends a selection at its start") << "ab|cd" << QStringList{"Shift+Right", "Left", "=x"}
                                                        << "abx|cd";
    QTest::newRow("control keys type nothing") << "a|" << QStringList{"Ctrl+Q", "Ctrl+B"} << "a|";
    QTest::newRow("select all and type") << "a\nb|" << QStringList{"Ctrl+A", "=z"} << "z|";
    QTest::newRow("undo typing") << "k|" << QStringList{"=abc", "Ctrl+Z"} << "k|";
    // A space starts a new undo step and belongs to the word after it, so one undo takes " cd"
    // away.
    QTest::newRow("undo word by word") << "|" << QStringList{"=ab cd", "Ctrl+Z"} << "ab|";
    QTest::newRow("undo a line break") << "ab|cd" << QStringList{"Return", "Ctrl+Z"} << "ab|cd";
    QTest::newRow("undo backspace over lines") << "ab\n|cd" << QStringList{"Backspace", "Ctrl+Z"} << "ab\n|cd";
    QTest::newRow("undo delete") << "a|bc" << QStringList{"Delete", "Delete", "Ctrl+Z", "Ctrl+Z"} << "a|bc";
    // Removing the selection and typing the x form one undo step. Undoing it also puts the caret
    // back at column 3, where the selecting had left it.
    QTest::newRow("undo a replaced selection") << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "=x", "Ctrl+Z"}
                                               << "abc|d";
    QTest::newRow("redo") << "|" << QStringList{"=ab", "Return", "Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z"}
                          << "ab\n|";
    QTest::newRow("undo with nothing to undo") << "a|" << QStringList{"Ctrl+Z", "Ctrl+Shift+Z"} << "a|";
  }
  void keys() {
    QFETCH(QString, before);
    QFETCH(QStringList, commands);
    QFETCH(QString, after);
    setMarked(*edit, before);
    run(*edit, commands);
    QCOMPARE(marked(*edit), after);
  }

  void pasteSplitsLines() {
    setMarked(*edit, "a|b");
    // CR LF, a lone CR and a lone LF each count as one line break, so four lines come out of this
    // and no empty one.
    QApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\n4"));
    edit->paste();
    QCOMPARE(marked(*edit), QStringLiteral("a1\n2\n3\n4|b"));
    // The whole paste is one undo step, however many lines it brought.
    edit->undo();
    QCOMPARE(marked(*edit), QStringLiteral("a|b"));
    edit->redo();
    QCOMPARE(marked(*edit), QStringLiteral("a1\n2\n3\n4|b"));
    edit->setCaret({0, 0});
    // With true as second argument the caret moves and the selection stretches from where it
    // stood, here over "a1\n2".
    edit->setCaret({1, 1}, true);
    edit->cut();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a1\n2"));
    QCOMPARE(marked(*edit), QStringLiteral("|\n3\n4b"));
  }

  void randomEditingUndoesToTheStart() {
    const QString start = QStringLiteral("ka1 家\na1-kong1\t阿公\n\n\U0001F600 x");
    edit->setPlainText(start);
    const QStringList commands = {"Left", "Right", "Up", "Down", "Home", "End", "Ctrl+Home", "Ctrl+End",
                                  "Shift+Left", "Shift+Right", "Shift+Up", "Shift+Down", "Ctrl+Left",
                                  "Ctrl+Right", "Backspace", "Delete", "Return", "Tab", "PgDown", "PgUp",
                                  "=a", "= ", "=\u9752", "Shift+End", "Ctrl+A"};
    // A fixed seed makes a failing run repeatable.
    QRandomGenerator random(410);
    for (int i = 0; i < 600; ++i) {
      // The two numbers past the end of the list stand for the actions that are not key commands:
      // inserting text with mixed line ends, and placing the caret.
      const int pick = random.bounded(static_cast<int>(commands.size()) + 2);
      if (pick == commands.size()) {
        edit->insertPlainText(QStringLiteral("p\r\nq\rr"));
      } else if (pick == commands.size() + 1) {
        // The line can be up to blockCount() + 1 and the column up to 11, so setCaret() is often
        // handed places that do not exist and must bring them into the text.
        edit->setCaret({random.bounded(edit->blockCount() + 2), random.bounded(12)}, random.bounded(2));
      } else {
        run(*edit, {commands[pick]});
      }
      // These hold after every step: there is at least one line, and the caret lies on an existing
      // line, no further than its end.
      QVERIFY(edit->blockCount() >= 1);
      QVERIFY(edit->caret().line < edit->blockCount());
      QVERIFY(edit->caret().column <= edit->line(edit->caret().line).size());
    }
    const QString end = edit->toPlainText();
    // 700 is more than the 600 rounds, so the surplus undos, and the redos below, must also change
    // nothing.
    for (int i = 0; i < 700; ++i) edit->undo();
    QCOMPARE(edit->toPlainText(), start);
    for (int i = 0; i < 700; ++i) edit->redo();
    QCOMPARE(edit->toPlainText(), end);
  }

  void loadingForgetsTheUndo() {
    setMarked(*edit, "a|");
    run(*edit, {"=bc"});
    edit->setPlainText(QStringLiteral("new"));
    run(*edit, {"Ctrl+Z"});
    // Had the old steps survived, Ctrl+Z would apply them to a text they do not belong to.
    QCOMPARE(edit->toPlainText(), QStringLiteral("new"));
  }

  void lineEndsOfSetPlainText() {
    edit->setPlainText(QStringLiteral("a\r\nb\rc\nd\n"));
    // The break at the end opens a fifth, empty line, which is how toPlainText() can give that
    // last "\n" back.
    QCOMPARE(edit->blockCount(), 5);
    QCOMPARE(edit->toPlainText(), QStringLiteral("a\nb\nc\nd\n"));
    QCOMPARE(edit->caret(), MemoEdit::Cursor{});
  }

  void offsets_data() {
    QTest::addColumn<long long>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The offset that offsetOf() returns for the place found. It differs from the one put in where
    // that was negative, inside a line end or too large.
    QTest::addColumn<long long>("back");
    // "abc\r\nde\r\n\r\nf" as the settings file counts it
    QTest::newRow("start") << 0LL << 0 << 0 << 0LL;
    QTest::newRow("negative") << -5LL << 0 << 0 << 0LL;
    QTest::newRow("end of the first line") << 3LL << 0 << 3 << 3LL;
    QTest::newRow("between CR and LF") << 4LL << 0 << 3 << 3LL;
    QTest::newRow("second line") << 6LL << 1 << 1 << 6LL;
    // "abc" and its line end take 5, "de" and its line end 4 more, so the empty line starts at 9.
    QTest::newRow("empty line") << 9LL << 2 << 0 << 9LL;
    QTest::newRow("last line") << 12LL << 3 << 1 << 12LL;
    QTest::newRow("beyond the end") << 500LL << 3 << 1 << 12LL;
  }
  void offsets() {
    QFETCH(long long, offset);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(long long, back);
    edit->setPlainText(QStringLiteral("abc\nde\n\nf"));
    // The widget's text has single line breaks. The 2 is the width each of them counts for in the
    // offsets.
    const MemoEdit::Cursor at = edit->cursorAt(offset, 2);
    QCOMPARE(at, (MemoEdit::Cursor{line, column}));
    QCOMPARE(edit->offsetOf(at, 2), back);
  }

  void changesAreSignalledMovesAreNot() {
    QSignalSpy changes(edit, &MemoEdit::textChanged);
    edit->setPlainText(QStringLiteral("ab\ncd"));
    QCOMPARE(changes.count(), 1);
    run(*edit, {"Down", "End", "Shift+Home", "Ctrl+End"});
    QCOMPARE(changes.count(), 1);
    // One signal for the x and one for the Backspace bring the count from 1 to 3.
    run(*edit, {"=x", "Backspace"});
    QCOMPARE(changes.count(), 3);
  }

  void inputMethodCommits() {
    setMarked(*edit, "a|b");
    // Text still being composed must stay out of the document; only the commit string below enters
    // it.
    QInputMethodEvent composing(QStringLiteral("ㄐ"), {});
    QApplication::sendEvent(edit, &composing);
    QCOMPARE(marked(*edit), QStringLiteral("a|b"));
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("家"));
    QApplication::sendEvent(edit, &done);
    QCOMPARE(marked(*edit), QStringLiteral("a家|b"));
    QVERIFY(edit->inputMethodQuery(Qt::ImEnabled).toBool());
    QCOMPARE(edit->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a家b"));
  }

  void clickPlacesTheCaret() {
    edit->setPlainText(QStringLiteral("first\nsecond\nthird"));
    const int height = edit->fontMetrics().lineSpacing();
    // Two and a half line heights down is the middle of the third line, whatever the font.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(1, height * 2 + height / 2));
    QCOMPARE(edit->caret(), (MemoEdit::Cursor{2, 0}));
    // Far to the right of "first", so the caret goes to the line's end.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(280, 1));
    QCOMPARE(edit->caret(), (MemoEdit::Cursor{0, 5}));
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, height + height / 2));
    QCOMPARE(edit->selectedText(), QStringLiteral("second"));
  }

  void caretFollowsIntoAScrolledView() {
    QString text;
    // The break after 999 leaves an empty line with index 1000, where Ctrl+End puts the caret.
    for (int i = 0; i < 1000; ++i) text += QString::number(i) + QLatin1Char('\n');
    edit->setPlainText(text);
    run(*edit, {"Ctrl+End"});
    QVERIFY(edit->verticalScrollBar()->value() > 900);
    run(*edit, {"PgUp"});
    QVERIFY(edit->caret().line < 1000);
    // The scroll bar counts in lines, so this says that the caret is not above the first visible
    // line.
    QVERIFY(edit->verticalScrollBar()->value() <= edit->caret().line);
  }

 private:
  MemoEdit* edit = nullptr;
};

// The widget needs the QApplication made here. The .moc is included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(MemoEditTest)
#include "memoedit_test.moc"
