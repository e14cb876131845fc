// SPDX-License-Identifier: LGPL-2.1-or-later
// The text area: editing keys, undo, offsets in the original's units, the
// input method.
#include "editor/qt/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

#include "editor/qt/looks.h"

namespace {

// "ab|c\nd" is the text "abc\nd" with the caret after "ab".
void setMarked(TMemo& memo, const QString& marked) {
  // The text needs its '|'. The mark's index is the caret position, because the characters before
  // it keep their places when it is removed: "ab|c\nd" gives 2.
  const qsizetype at = marked.indexOf(QLatin1Char('|'));
  QString text = marked;
  text.remove(at, 1);
  // The text goes in before the caret, since loading puts the caret back to 0.
  memo.setPlainText(text);
  // textCursor() hands out a copy, so moving it does nothing to the memo until setTextCursor()
  // takes it back.
  QTextCursor caret = memo.textCursor();
  caret.setPosition(static_cast<int>(at));
  memo.setTextCursor(caret);
}

// The inverse of setMarked. It shows the moving end of the cursor only, so a selection that is
// still open does not appear in the result.
QString marked(const TMemo& memo) {
  // text() has one character for each line break, as the document has one position, so the cursor
  // position can index the string directly.
  QString text = memo.text();
  text.insert(memo.textCursor().position(), QLatin1Char('|'));
  return text;
}

// Each command is a key sequence ("Shift+Right") or, after "=", text to type.
void run(TMemo& memo, const QStringList& commands) {
  for (const QString& command : commands) {
    if (command.startsWith(QLatin1Char('='))) {
      // Key events carrying the text, as a keyboard sends them.
      for (const QChar c : command.mid(1)) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' is sent as 0x41.
        // Other characters have no key here and arrive only through the event's text.
        const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        // One event goes out per UTF-16 unit, with no modifiers even for a capital.
        QKeyEvent press(QEvent::KeyPress, key, {}, QString(c));
        // sendEvent delivers before it returns, so the event may live on the stack and the next
        // command sees the result of this one.
        QApplication::sendEvent(&memo, &press);
      }
    } else {
      QTest::keySequence(&memo, QKeySequence(command));
    }
  }
}

// The rows of the view from the top of line first on, as drawn.
QImage rowsFrom(TMemo& memo, int first) {
  // cursorRect gives viewport coordinates, so the result depends on how far the view is scrolled.
  // Two images compare well only with the same scroll position.
  const QRect line = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(first)));
  const QImage view = memo.viewport()->grab().toImage();
  return view.copy(0, line.top(), view.width(), view.height() - line.top());
}

QImage rowsAbove(TMemo& memo, int line) {
  const QRect rect = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(line)));
  return memo.viewport()->grab().toImage().copy(0, 0, memo.viewport()->width(), rect.top());
}

}  // namespace

// Qt Test calls the private slots by name: initTestCase once, init and cleanup around each test
// and each data row, and a "_data" slot to fill the table for the test it is named after. Thus no
// row sees the text, selection or undo history of another.
class MemoTest : public QObject {
  Q_OBJECT

 private slots:
  // Done once before the first memo exists, so that fontNamed in init already finds the
  // substitutes.
  void initTestCase() { installFontSubstitutes(); }
  void init() {
    memo = new TMemo;
    memo->setFont(fontNamed("MS Sans Serif", 16));  // as the main window has it
    memo->resize(300, 200);
    memo->show();
    // The tests grab the viewport and ask for caret rectangles, so they wait until the window is
    // really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    memo->setFocus();
  }
  // The memo has no parent that would delete it. The pointer dangles from here until the next init
  // sets it.
  void cleanup() { delete memo; }

  // Both "before" and "after" use the '|' notation, so each row checks the caret as well as the
  // text. The column types must match those in the QFETCH lines of keys().
  void keys_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("after");
    QTest::newRow("typing") << "|" << QStringList{"=ka1 家"} << "ka1 家|";
    QTest::newRow("enter splits a line") << "ab|cd" << QStringList{"Return"} << "ab\n|cd";
    QTest::newRow("shift+enter splits it the same")
        << "ab|cd" << QStringList{"Shift+Return"} << "ab\n|cd";
    QTest::newRow("tab types a tab") << "a|b" << QStringList{"Tab"} << "a\t|b";
    QTest::newRow("backspace joins lines") << "ab\n|cd" << QStringList{"Backspace"} << "ab|cd";
    QTest::newRow("backspace at the start") << "|ab" << QStringList{"Backspace"} << "|ab";
    QTest::newRow("delete joins lines") << "ab|\ncd" << QStringList{"Delete"} << "ab|cd";
    QTest::newRow("delete at the end") << "ab|" << QStringList{"Delete"} << "ab|";
    // U+1F600 takes two UTF-16 units, so the caret goes from position 3 to 1. Removing a single
    // unit would leave half a pair in the text.
    QTest::newRow("backspace takes a pair whole")
        << "a\U0001F600|" << QStringList{"Backspace"} << "a|";
    QTest::newRow("delete takes a pair whole") << "a|\U000F0081b" << QStringList{"Delete"} << "a|b";
    QTest::newRow("left steps over a pair")
        << "a\U0001F600|" << QStringList{"Left", "=x"} << "ax|\U0001F600";
    // The word goes but the space before it stays, while Ctrl+Delete in the next row takes the
    // space after the word along with it.
    QTest::newRow("ctrl+backspace takes a word")
        << "ka1 ka|" << QStringList{"Ctrl+Backspace"} << "ka1 |";
    QTest::newRow("ctrl+delete takes a word") << "|ka1 ka" << QStringList{"Ctrl+Delete"} << "|ka";
    QTest::newRow("left goes up a line") << "ab\n|cd" << QStringList{"Left"} << "ab|\ncd";
    QTest::newRow("right goes down a line") << "ab|\ncd" << QStringList{"Right"} << "ab\n|cd";
    QTest::newRow("home and end") << "ab|cd" << QStringList{"Home", "=x", "End", "=y"} << "xabcdy|";
    QTest::newRow("document start and end")
        << "a\nb|\nc" << QStringList{"Ctrl+Home", "=x", "Ctrl+End", "=y"} << "xa\nb\ncy|";
    // Typing x moves the caret from column 2 to 3, and the two Downs then keep to the new column:
    // y lands after "abc", not after "ab".
    QTest::newRow("up and down") << "abc\nab|c\nabc"
                                 << QStringList{"Up", "=x", "Down", "Down", "=y"}
                                 << "abxc\nabc\nabcy|";
    QTest::newRow("down to a shorter line")
        << "abcdef|\nab" << QStringList{"Down"} << "abcdef\nab|";
    // Left with a selection only collapses it: "c" is selected from 2 to 3 and the caret ends at
    // 2, not at 1.
    QTest::newRow("left ends a selection at its start")
        << "ab|cd" << QStringList{"Shift+Right", "Left", "=x"} << "abx|cd";
    QTest::newRow("typing replaces a selection")
        << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "=x"} << "ax|d";
    // The selection runs from position 1 to 7, over both breaks, so just the first "a" and the
    // last "f" remain.
    QTest::newRow("backspace removes lines selected")
        << "a|b\ncd\nef" << QStringList{"Shift+Down", "Shift+Down", "Backspace"} << "a|f";
    QTest::newRow("control keys type nothing")
        << "a|" << QStringList{"Ctrl+Q", "Ctrl+B", "F2", "F5"} << "a|";
    QTest::newRow("select all and type") << "a\nb|" << QStringList{"Ctrl+A", "=z"} << "z|";
    // Three typed letters come back out with a single Ctrl+Z, so a run of typing has to merge into
    // one undo step.
    QTest::newRow("undo typing") << "k|" << QStringList{"=abc", "Ctrl+Z"} << "k|";
    QTest::newRow("undo a line break") << "ab|cd" << QStringList{"Return", "Ctrl+Z"} << "ab|cd";
    QTest::newRow("undo backspace over lines")
        << "ab\n|cd" << QStringList{"Backspace", "Ctrl+Z"} << "ab\n|cd";
    // One undo both removes the x and restores "bc". The caret then stands after the restored
    // text, at 3, and not where the selection began.
    QTest::newRow("undo a replaced selection")
        << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "=x", "Ctrl+Z"} << "abc|d";
    QTest::newRow("undo a deleted word")
        << "ka1 ka|" << QStringList{"Ctrl+Backspace", "Ctrl+Z"} << "ka1 ka|";
    QTest::newRow("redo with ctrl+shift+z")
        << "|" << QStringList{"=ab", "Ctrl+Z", "Ctrl+Shift+Z"} << "ab|";
    QTest::newRow("redo with ctrl+y") << "|" << QStringList{"=ab", "Ctrl+Z", "Ctrl+Y"} << "ab|";
    QTest::newRow("undo with nothing to undo") << "a|" << QStringList{"Ctrl+Z", "Ctrl+Y"} << "a|";
  }
  void keys() {
    QFETCH(QString, before);
    QFETCH(QStringList, commands);
    QFETCH(QString, after);
    setMarked(*memo, before);
    run(*memo, commands);
    QCOMPARE(marked(*memo), after);
  }

  void pasteSplitsLines() {
    setMarked(*memo, "a|b");
    // Four kinds of break in one text: CR LF, CR, LF and U+2028. CR LF must count once, which
    // makes five blocks of the pasted text.
    QApplication::clipboard()->setText(
        QStringLiteral("1\r\n2\r3\n4\u2028"
                       "5"));
    memo->paste();
    QCOMPARE(marked(*memo), QStringLiteral("a1\n2\n3\n4\n5|b"));
    QCOMPARE(memo->document()->blockCount(), 5);
    // The whole paste is one undo step, although it makes several blocks.
    memo->undo();
    QCOMPARE(marked(*memo), QStringLiteral("a|b"));
    memo->redo();
    QCOMPARE(marked(*memo), QStringLiteral("a1\n2\n3\n4\n5|b"));
    // A new cursor starts at 0, so keeping the anchor and moving to 4 selects "a1\n2". The cut
    // must put a plain "\n" on the clipboard, not the separator QTextCursor uses for a selection.
    QTextCursor selection(memo->document());
    selection.setPosition(4, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);
    memo->cut();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a1\n2"));
    QCOMPARE(marked(*memo), QStringLiteral("|\n3\n4\n5b"));
  }

  // Checks the undo history as a whole: after any mix of edits, undoing everything must give the
  // first text and redoing everything the last. The start text mixes Chinese, a tab, an empty line
  // and a surrogate pair.
  void randomEditingUndoesToTheStart() {
    const QString start = QStringLiteral("ka1 家\na1-kong1\t阿公\n\n\U0001F600 x");
    memo->setPlainText(start);
    const QStringList commands = {"Left",        "Right",      "Up",
                                  "Down",        "Home",       "End",
                                  "Ctrl+Home",   "Ctrl+End",   "Shift+Left",
                                  "Shift+Right", "Shift+Up",   "Shift+Down",
                                  "Ctrl+Left",   "Ctrl+Right", "Backspace",
                                  "Delete",      "Return",     "Shift+Return",
                                  "Tab",         "PgDown",     "PgUp",
                                  "=a",          "= ",         "=\u9752",
                                  "Shift+End",   "Ctrl+A",     "Ctrl+Backspace",
                                  "Ctrl+Delete"};
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    QRandomGenerator random(410);
    for (int i = 0; i < 600; ++i) {
      // bounded() leaves out its upper limit, so the picks run from 0 to commands.size(). The one
      // past the end stands for inserting a text with mixed line breaks.
      const int pick = random.bounded(static_cast<int>(commands.size()) + 1);
      if (pick == commands.size())
        memo->insertPlainText(QStringLiteral("p\r\nq\rr"));
      else
        run(*memo, {commands[pick]});
    }
    // Taken before the undo loop, as the redo loop is measured against it. No edit may come
    // between the two loops, since an edit would drop the redo steps.
    const QString end = memo->text();
    // Shift+Return is among the commands, and Qt's own text widgets insert U+2028 for it. Here it
    // must have become an ordinary line break.
    QVERIFY(!end.contains(QChar::LineSeparator));
    while (memo->document()->isUndoAvailable()) memo->undo();
    QCOMPARE(memo->text(), start);
    while (memo->document()->isRedoAvailable()) memo->redo();
    QCOMPARE(memo->text(), end);
  }

  void loadingForgetsTheUndo() {
    setMarked(*memo, "a|");
    run(*memo, {"=bc"});
    // Loading starts a new history: Ctrl+Z afterwards must not bring back "abc" or an empty text.
    memo->setPlainText(QStringLiteral("new"));
    QVERIFY(!memo->document()->isUndoAvailable());
    run(*memo, {"Ctrl+Z"});
    QCOMPARE(memo->text(), QStringLiteral("new"));
  }

  void replacingTheTextIsOneUndoStep() {
    setMarked(*memo, "b\na|\nc");
    run(*memo, {"=x"});
    // Unlike setPlainText, replaceText keeps the history. It is a step of its own, not merged with
    // the typed x, so the first undo gives "b\nax\nc" and the second takes the x out.
    memo->replaceText(QStringLiteral("a\nb\nc\n"));
    QCOMPARE(memo->text(), QStringLiteral("a\nb\nc\n"));
    memo->undo();
    QCOMPARE(memo->text(), QStringLiteral("b\nax\nc"));
    memo->undo();
    QCOMPARE(memo->text(), QStringLiteral("b\na\nc"));
    memo->redo();
    memo->redo();
    QCOMPARE(memo->text(), QStringLiteral("a\nb\nc\n"));
  }

  void lineEndsAndLineCount_data() {
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // A break ends a line and does not start another one: "a" and "a\n" both count 1, and the
    // empty text counts 0. This differs from the document's block count, which is never 0.
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("one line") << "a"
                              << "a" << 1;
    QTest::newRow("a break at the end") << "a\n"
                                        << "a\n"
                                        << 1;
    QTest::newRow("one break") << "\n"
                               << "\n"
                               << 1;
    QTest::newRow("every kind of break") << "a\r\nb\rc\nd\n"
                                         << "a\nb\nc\nd\n"
                                         << 4;
    // QTextDocument::toPlainText() turns U+00A0 into a space, so text() must get its characters in
    // a way that keeps them.
    QTest::newRow("no-break space kept") << "a\u00a0b"
                                         << "a\u00a0b" << 1;
  }
  void lineEndsAndLineCount() {
    QFETCH(QString, loaded);
    QFETCH(QString, text);
    QFETCH(int, lines);
    memo->setPlainText(loaded);
    QCOMPARE(memo->text(), text);
    QCOMPARE(memo->lineCount(), lines);
    QCOMPARE(memo->textCursor().position(), 0);
  }

  void offsets_data() {
    QTest::addColumn<long long>("offset");
    QTest::addColumn<int>("position");
    QTest::addColumn<long long>("back");
    // As the saved file counts: "ab" CR LF, 家 (two bytes) "c" CR LF, CR LF,
    // a byte that is no character, "x" CR LF, an "é" that is saved as "?".
    // Bytes:     a0 b1 CR2 LF3 家4,5 c6 CR7 LF8 CR9 LF10 raw11 x12 CR13 LF14 é15, end 16
    // Positions: a0 b1 \n2     家3   c4 \n5     \n6      raw7,8 x9 \n10     é11, end 12
    QTest::newRow("start") << 0LL << 0 << 0LL;
    // Offsets outside the text are clamped: -5 becomes position 0, and 500 in the last row becomes
    // the end, position 12.
    QTest::newRow("negative") << -5LL << 0 << 0LL;
    QTest::newRow("ASCII") << 1LL << 1 << 1LL;
    QTest::newRow("end of a line") << 2LL << 2 << 2LL;
    // CR LF is two bytes but one position, so an offset between them falls back to the start of
    // the break: 3 gives position 2, which converts back to 2.
    QTest::newRow("between CR and LF") << 3LL << 2 << 2LL;
    QTest::newRow("after CR LF") << 4LL << 3 << 4LL;
    // An offset in the middle of a character goes to its start: 5 lies in 家 at bytes 4 and 5, so
    // it gives position 3 and converts back to 4.
    QTest::newRow("inside a Big5 character") << 5LL << 3 << 4LL;
    QTest::newRow("after a Big5 character") << 6LL << 4 << 6LL;
    QTest::newRow("end of the Big5 line") << 7LL << 5 << 7LL;
    QTest::newRow("empty line") << 9LL << 6 << 9LL;
    QTest::newRow("inside the break of an empty line") << 10LL << 6 << 9LL;
    // The reverse case of a line break: the raw byte is one byte but a surrogate pair in the text,
    // so byte 12 is position 9, past both units 7 and 8.
    QTest::newRow("after a raw byte") << 12LL << 9 << 12LL;
    QTest::newRow("unencodable counts one") << 16LL << 12 << 16LL;
    QTest::newRow("beyond the end") << 500LL << 12 << 16LL;
  }
  void offsets() {
    QFETCH(long long, offset);
    QFETCH(int, position);
    QFETCH(long long, back);
    // Loaded with plain "\n", yet every break counts as two in the offsets. The "back" column is
    // therefore the offset rounded down to a character start, and within the text it equals the
    // offset wherever no rounding was needed.
    memo->setPlainText(QStringLiteral("ab\n家c\n\n\U000F0081x\n\u00e9"));
    QCOMPARE(memo->positionOf(offset), position);
    QCOMPARE(memo->offsetOf(position), back);
  }

  void selStartIsTheStartOfTheSelection() {
    memo->setPlainText(QStringLiteral("家家\nab"));
    QTextCursor selection(memo->document());
    // The selection is made backwards, anchor at 5 and caret at 1, so the start is the caret here.
    // One Big5 character precedes it, hence SelStart is 2.
    selection.setPosition(5);
    selection.setPosition(1, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);
    QCOMPARE(memo->SelStart(), 2);
    // Byte 7 lies past 家家 (4 bytes), CR LF (2) and "a" (1), which is position 4. Setting it also
    // drops the selection.
    memo->setSelStart(7);
    QCOMPARE(memo->textCursor().position(), 4);
    QVERIFY(!memo->textCursor().hasSelection());
  }

  void changesAreSignalledMovesAreNot() {
    // The spy is set up before the load, so the load itself is the first counted change. The later
    // counts are running totals.
    QSignalSpy changes(memo, &TMemo::Change);
    memo->setPlainText(QStringLiteral("ab\ncd"));
    QCOMPARE(changes.count(), 1);
    run(*memo, {"Down", "End", "Shift+Home", "Ctrl+End"});
    QCOMPARE(changes.count(), 1);
    run(*memo, {"=x", "Backspace"});
    QCOMPARE(changes.count(), 3);
    QInputMethodEvent composing(QStringLiteral("ㄐ"), {});
    QApplication::sendEvent(memo, &composing);
    QCOMPARE(changes.count(), 3);  // composing is no change yet
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("家"));
    QApplication::sendEvent(memo, &done);
    QCOMPARE(changes.count(), 4);
    // Selects the 家 just committed. Starting a composition over it removes it from the text, and
    // that removal is a change although the composed text itself is not.
    run(*memo, {"Shift+Left"});
    QInputMethodEvent replacing(QStringLiteral("ㄐ"), {});
    QApplication::sendEvent(memo, &replacing);  // composing over a selection removes it
    QCOMPARE(memo->text(), QStringLiteral("ab\ncd"));
    QCOMPARE(changes.count(), 5);
  }

  void cursorRectangleFollowsTheCaret() {
    memo->setPlainText(QStringLiteral("first\nsecond\nthird\nfourth"));
    const QRect top = memo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    run(*memo, {"Down", "Down", "End"});
    const QRect third = memo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int line = memo->fontMetrics().lineSpacing();
    // The caret went down two lines, so its top must be at least two line spacings lower, with one
    // pixel allowed for rounding.
    QVERIFY2(third.top() >= top.top() + 2 * line - 1,
             qPrintable(QString("%1 %2").arg(top.top()).arg(third.top())));
    QVERIFY(third.left() > top.left());
    // The input method is told about the caret's own line only, and the position is counted within
    // that line: 5 is the end of "third", not a position in the document.
    QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("third"));
    QCOMPARE(memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
  }

  void preeditStaysOnItsLineAndCommitsAtTheCaret() {
    QString text;
    for (int i = 0; i < 8; ++i) text += QStringLiteral("c%1 line\n").arg(i);
    memo->setPlainText(text);
    run(*memo, {"Down", "End"});
    // Lets pending painting finish, so that the pictures taken next show the settled view and can
    // be compared pixel by pixel later.
    QTest::qWait(20);
    const QImage belowBefore = rowsFrom(*memo, 2);
    const QImage aboveBefore = rowsAbove(*memo, 1);
    QSignalSpy changes(memo, &TMemo::Change);

    // The two formats stand for what an input method sends: the first character underlined, the
    // second highlighted, with the caret between them at 1.
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QTextCharFormat highlight;
    highlight.setBackground(Qt::darkBlue);
    highlight.setForeground(Qt::white);
    const QList<QInputMethodEvent::Attribute> attributes = {
        {QInputMethodEvent::TextFormat, 0, 1, underline},
        {QInputMethodEvent::TextFormat, 1, 1, highlight},
        {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
    QInputMethodEvent composing(QStringLiteral("臺灣"), attributes);
    QApplication::sendEvent(memo, &composing);
    QTest::qWait(20);
    QCOMPARE(memo->text(), text);
    QCOMPARE(changes.count(), 0);
    // The composed text lives only in the layout of the caret's block. text() and the change count
    // must not show it, and no other block may have a preedit.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
      QCOMPARE(block.layout()->preeditAreaText(),
               block.blockNumber() == 1 ? QStringLiteral("臺灣") : QString());
    QVERIFY(rowsFrom(*memo, 2) == belowBefore);
    QVERIFY(rowsAbove(*memo, 1) == aboveBefore);
    // The caret stands where the engine puts it, inside the composed text.
    const int caretInside = memo->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    // A new event replaces the whole composition. The same text with the caret at 2 instead of 1
    // must move the caret rectangle to the right.
    QInputMethodEvent atEnd(QStringLiteral("臺灣"),
                            {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
    QApplication::sendEvent(memo, &atEnd);
    QVERIFY(memo->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() > caretInside);

    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("臺灣"));
    QApplication::sendEvent(memo, &done);
    QTest::qWait(20);
    QCOMPARE(memo->document()->findBlockByNumber(1).text(), QStringLiteral("c1 line臺灣"));
    QCOMPARE(memo->textCursor().position(), memo->document()->findBlockByNumber(1).position() + 9);
    QCOMPARE(memo->SelStart(), 9 + 7 + 4);
    QVERIFY(rowsFrom(*memo, 2) == belowBefore);
    QCOMPARE(changes.count(), 1);
  }

  void preeditAtTheRightEdgeScrollsIntoView() {
    memo->setPlainText(QString(200, QLatin1Char('x')));
    run(*memo, {"End"});
    const int before = memo->horizontalScrollBar()->value();
    QVERIFY(before > 0);  // the view follows the caret, with no bar shown
    // The composition's caret is at its end, 20 characters further right than the text's own
    // caret, so the view has to scroll for text that is not in the document yet.
    QInputMethodEvent composing(QString(20, QChar(0x81fa)),
                                {{QInputMethodEvent::Cursor, 20, 1, QVariant()}});
    QApplication::sendEvent(memo, &composing);
    QVERIFY(memo->horizontalScrollBar()->value() > before);
    QVERIFY(memo->cursorRect().right() <= memo->viewport()->width());
  }

  void clickPlacesTheCaret() {
    memo->setPlainText(QStringLiteral("first\nsecond\nthird"));
    const QRect third = memo->cursorRect(QTextCursor(memo->document()->findBlockByNumber(2)));
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(1, third.center().y()));
    QCOMPARE(memo->textCursor().position(), 13);
    const QRect first = memo->cursorRect(QTextCursor(memo->document()));
    // A click right of the text puts the caret at the end of that line, position 5. The 500 ms
    // delay keeps it from pairing with the click before it as a double click.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(280, first.center().y()), 500);
    QCOMPARE(memo->textCursor().position(), 5);
    const QRect second = memo->cursorRect(QTextCursor(memo->document()->findBlockByNumber(1)));
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, QPoint(8, second.center().y()), 500);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("second"));
  }

  void caretFollowsIntoAScrolledView() {
    QString text;
    // Every line ends in a break, so there is an empty block after the last number, with block
    // number 1000. Ctrl+End goes there and PgUp must leave it.
    for (int i = 0; i < 1000; ++i) text += QString::number(i) + QLatin1Char('\n');
    memo->setPlainText(text);
    run(*memo, {"Ctrl+End"});
    QVERIFY(memo->verticalScrollBar()->value() > 900);
    run(*memo, {"PgUp"});
    QVERIFY(memo->textCursor().blockNumber() < 1000);
    QVERIFY(memo->cursorRect().top() >= 0);
    QVERIFY(memo->cursorRect().bottom() <= memo->viewport()->height());
  }

  void longLinesDoNotWrap() {
    memo->setPlainText(QString(500, QLatin1Char('w')) + QStringLiteral("\nb"));
    QTest::qWait(20);
    // lineCount() of a layout counts the drawn rows of one block. 500 letters are far wider than
    // the 300 pixel memo, so wrapping would give more than 1.
    QCOMPARE(memo->document()->firstBlock().layout()->lineCount(), 1);
    QCOMPARE(memo->document()->blockCount(), 2);
  }

 private:
  // Owned by the fixture: made in init, deleted in cleanup.
  TMemo* memo = nullptr;
};

// Makes the application object and runs the slots of MemoTest. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MemoTest)
#include "memo_test.moc"
