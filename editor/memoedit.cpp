/*
 * Implements a plain text editing widget that keeps its text as a list of lines without their
 * breaks and lays out a line with QTextLayout whenever it has to draw or measure it. Typing,
 * pasting and deleting end in edit(), which records an undo step and lets replaceRange change the
 * lines; undo and redo replay such steps through the same replaceRange. A load replaces the lines
 * directly and forgets the history. These paths finish in changed(), which refreshes the scroll
 * range and the view and then emits textChanged. The caret and the anchor bound the selection, and
 * the list must hold at least one line.
 */
#include "editor/memoedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr int kMargin = 2;  // pixels between the frame and the text
constexpr int kUndoSteps = 1000;

// True when column falls between the two halves of a surrogate pair, a place where the caret must
// not stand.
bool insidePair(const QString& line, int column) {
  return column > 0 && column < line.size() && line[column - 1].isHighSurrogate() && line[column].isLowSurrogate();
}

// Characters that typing may insert: no control characters but the tab.
bool typable(const QString& text) {
  // Keys such as Shift alone carry no text.
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (c == QLatin1Char('\t')) continue;
    // Besides the range below the space this refuses DEL and 0x80 to 0x9F; Escape, for one,
    // delivers 0x1B as its text.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) return false;
  }
  return true;
}

// Either half of a surrogate pair counts as part of a word, so a double click does not split a
// character that takes two units.
bool wordCharacter(QChar c) { return c.isLetterOrNumber() || c.isSurrogate() || c == QLatin1Char('_'); }

}  // namespace

MemoEdit::MemoEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // The bar counts lines, not pixels: its value is the index of the first line shown.
  verticalScrollBar()->setSingleStep(1);
  updateScrollBars();
}

MemoEdit::~MemoEdit() = default;

void MemoEdit::setPlainText(const QString& text) {
  QList<QString> lines;
  const QChar* data = text.constData();
  const qsizetype size = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i].unicode();
    if (c != u'\n' && c != u'\r') continue;
    lines.append(QString(data + start, i - start));
    // Skips the LF of a CR LF, which would otherwise add an empty line: "a\r\nb" gives two lines,
    // just as "a\rb" does.
    if (c == u'\r' && i + 1 < size && data[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // Appended even when empty, so an empty text gives one empty line and "a\n" gives "a" and an
  // empty one. Other methods index the list without asking whether it is empty.
  lines.append(QString(data + start, size - start));
  lines_ = std::move(lines);
  undo_.clear();
  redo_.clear();
  // Must come before changed(), which lays out the caret's line; the old caret could lie beyond
  // the end of a shorter text.
  caret_ = anchor_ = Cursor{};
  goalX_ = -1;
  xOffset_ = 0;
  verticalScrollBar()->setValue(0);
  changed();
}

QString MemoEdit::toPlainText() const { return lines_.join(QLatin1Char('\n')); }

void MemoEdit::clear() { setPlainText(QString()); }

QString MemoEdit::selectedText() const { return textBetween(selectionStart(), selectionEnd()); }

// Moves the caret to the nearest valid place: line and column are clamped, and a column inside a
// surrogate pair steps back before it. Without keepAnchor the anchor follows, which drops the
// selection.
void MemoEdit::setCaret(Cursor where, bool keepAnchor) {
  where.line = std::clamp(where.line, 0, blockCount() - 1);
  const QString& line = lines_[where.line];
  where.column = std::clamp(where.column, 0, static_cast<int>(line.size()));
  if (insidePair(line, where.column)) --where.column;
  caret_ = where;
  if (!keepAnchor) anchor_ = where;
  // Forgets the x position that vertical moves aim for; moveVertically sets it again after its own
  // call.
  goalX_ = -1;
  ensureCaretVisible();
  restartBlink();
  viewport()->update();
}

long long MemoEdit::offsetOf(Cursor where, int breakWidth) const {
  long long offset = 0;
  const int last = std::clamp(where.line, 0, blockCount() - 1);
  for (int i = 0; i < last; ++i) offset += lines_[i].size() + breakWidth;
  return offset + std::clamp(where.column, 0, static_cast<int>(lines_[last].size()));
}

MemoEdit::Cursor MemoEdit::cursorAt(long long offset, int breakWidth) const {
  if (offset <= 0) return {};
  for (int i = 0; i < blockCount(); ++i) {
    const int length = static_cast<int>(lines_[i].size());
    if (offset <= length) return {i, static_cast<int>(offset)};
    offset -= length + breakWidth;
    if (offset < 0) return {i, length};  // between the two characters of a line break
  }
  return {blockCount() - 1, static_cast<int>(lines_.last().size())};
}

// Expects from not to lie after to. Breaks come out as "\n", the form replaceRange takes back.
QString MemoEdit::textBetween(Cursor from, Cursor to) const {
  if (from.line == to.line) return lines_[from.line].mid(from.column, to.column - from.column);
  QString text = lines_[from.line].mid(from.column);
  for (int i = from.line + 1; i < to.line; ++i) text += QLatin1Char('\n') + lines_[i];
  return text + QLatin1Char('\n') + lines_[to.line].left(to.column);
}

// The one place where edits, undo and redo change the lines; it neither records a step nor moves
// the caret, and returns where the inserted text ends. Expects from not after to, and "\n" as the
// line break in text. Inserting "x\ny" at column 2 of "abcd" gives "abx" and "ycd" and returns
// column 1 of the second line.
MemoEdit::Cursor MemoEdit::replaceRange(Cursor from, Cursor to, const QString& text) {
  if (from.line == to.line) {
    lines_[from.line].remove(from.column, to.column - from.column);
  } else {
    // Joins what is left of the first and last lines before the lines after the first are removed,
    // since the tail is read from one of them.
    lines_[from.line] = lines_[from.line].left(from.column) + lines_[to.line].mid(to.column);
    lines_.remove(from.line + 1, to.line - from.line);
  }
  if (text.isEmpty()) return from;
  const QStringList parts = text.split(QLatin1Char('\n'));
  QString& line = lines_[from.line];
  if (parts.size() == 1) {
    line.insert(from.column, text);
    return {from.line, from.column + static_cast<int>(text.size())};
  }
  const QString tail = line.mid(from.column);
  line.truncate(from.column);
  line += parts.first();
  // The list may move its elements here, so the reference line must not be used from this point
  // on.
  lines_.insert(from.line + 1, parts.size() - 1, QString());
  for (qsizetype i = 1; i < parts.size(); ++i) lines_[from.line + i] = parts[i];
  const int last = from.line + static_cast<int>(parts.size()) - 1;
  lines_[last] += tail;
  return {last, static_cast<int>(parts.last().size())};
}

// Replaces a range as one step to undo. The caret ends behind the inserted text with nothing
// selected.
void MemoEdit::edit(Cursor from, Cursor to, const QString& text, bool typing) {
  // Taken before replaceRange runs: the removed text, the caret and the anchor are what undo
  // brings back.
  Edit change{from, textBetween(from, to), text, caret_, anchor_, typing};
  // The undone steps hold positions in the text as it was, which no longer fit once something else
  // changes.
  redo_.clear();
  // Typing one character after another makes one step to undo.
  if (typing && !undo_.isEmpty() && undo_.last().typing && change.removed.isEmpty() &&
      endOf(undo_.last().from, undo_.last().inserted) == from && !text.contains(QLatin1Char(' '))) {
    // Extends the last step and keeps its caret, so undo returns to where the typing began. A
    // space starts a new step: "ab cd" typed in one go is undone as " cd" and then "ab".
    undo_.last().inserted += text;
  } else {
    if (undo_.size() >= kUndoSteps) undo_.removeFirst();
    undo_.append(change);
  }
  caret_ = anchor_ = replaceRange(from, to, text);
  goalX_ = -1;
  changed();
}

void MemoEdit::removeSelection() {
  if (hasSelection()) edit(selectionStart(), selectionEnd(), QString(), false);
}

void MemoEdit::insertPlainText(const QString& text) {
  QString normal = text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  edit(selectionStart(), selectionEnd(), normal, false);
}

// Replacing a selection is not marked as typing, so it gets a step of its own and later characters
// do not join it.
void MemoEdit::type(const QString& text) { edit(selectionStart(), selectionEnd(), text, !hasSelection()); }

MemoEdit::Cursor MemoEdit::endOf(Cursor from, const QString& text) {
  const qsizetype breaks = text.count(QLatin1Char('\n'));
  if (breaks == 0) return {from.line, from.column + static_cast<int>(text.size())};
  return {from.line + static_cast<int>(breaks),
          static_cast<int>(text.size() - text.lastIndexOf(QLatin1Char('\n')) - 1)};
}

// Puts the removed text back over the range the inserted text takes up, and restores the caret and
// anchor from before the edit, selection included.
void MemoEdit::undo() {
  if (undo_.isEmpty()) return;
  const Edit change = undo_.takeLast();
  replaceRange(change.from, endOf(change.from, change.inserted), change.removed);
  caret_ = change.caret;
  anchor_ = change.anchor;
  redo_.append(change);
  goalX_ = -1;
  changed();
}

// Mirrors undo: the removed text is in place again, so its extent is what the inserted text
// replaces.
void MemoEdit::redo() {
  if (redo_.isEmpty()) return;
  const Edit change = redo_.takeLast();
  caret_ = anchor_ = replaceRange(change.from, endOf(change.from, change.removed), change.inserted);
  undo_.append(change);
  goalX_ = -1;
  changed();
}

void MemoEdit::cut() {
  if (!hasSelection()) return;
  copy();
  removeSelection();
}

void MemoEdit::copy() {
  // Without a selection the clipboard keeps what it has.
  if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

void MemoEdit::paste() {
  const QString text = QApplication::clipboard()->text();
  if (!text.isEmpty()) insertPlainText(text);
}

void MemoEdit::selectAll() {
  anchor_ = {};
  caret_ = {blockCount() - 1, static_cast<int>(lines_.last().size())};
  ensureCaretVisible();
  viewport()->update();
}

void MemoEdit::changed() {
  // The range comes first, because a scroll bar clamps its value to the range and could not follow
  // the caret to a newly added line. The signal comes last, when the view already matches the
  // text.
  updateScrollBars();
  ensureCaretVisible();
  restartBlink();
  viewport()->update();
  emit textChanged();
}

// Lays out one line unwrapped in the widget's font. Drawing, hit testing and caret positions share
// it, so they agree on where the characters stand.
void MemoEdit::layLine(QTextLayout& layout, int index) const {
  layout.setText(lines_[index]);
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(8 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  layout.setTextOption(option);
  // The composed text is shown at the caret but is not part of lines_ until it is committed.
  if (index == caret_.line && !preedit_.isEmpty()) layout.setPreeditArea(caret_.column, preedit_);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(1e9);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

// At least 1, since other methods divide by it.
int MemoEdit::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts whole lines: 100 pixels at 18 a line give 5. The minimum of 1 keeps page moves from
// standing still in a very low view.
int MemoEdit::visibleLines() const { return std::max(1, viewport()->height() / lineHeight()); }

// Measured from the start of the line; callers that need a viewport position subtract xOffset_ and
// add kMargin.
int MemoEdit::caretX() const {
  QTextLayout layout;
  layLine(layout, caret_.line);
  return qRound(layout.lineAt(0).cursorToX(caret_.column));
}

MemoEdit::Cursor MemoEdit::cursorAtPoint(const QPoint& point) const {
  // Integer division rounds toward zero, so a point slightly above the view would give row 0. Row
  // -1 names the line above instead, which lets a drag past the top edge scroll up.
  const int row = point.y() < 0 ? -1 : point.y() / lineHeight();
  const int index = std::clamp(verticalScrollBar()->value() + row, 0, blockCount() - 1);
  QTextLayout layout;
  layLine(layout, index);
  return {index, layout.lineAt(0).xToCursor(point.x() + xOffset_ - kMargin)};
}

// The layout finds character and word boundaries from the text alone, so no line is created. A
// surrogate pair or a letter with its combining marks is passed in one move.
int MemoEdit::nextColumn(int index, int column, bool word) const {
  QTextLayout layout(lines_[index], font());
  return layout.nextCursorPosition(column, word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

int MemoEdit::previousColumn(int index, int column, bool word) const {
  QTextLayout layout(lines_[index], font());
  return layout.previousCursorPosition(column, word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

void MemoEdit::updateScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(visibleLines());
  // The largest value puts the last line at the bottom: 100 lines with 20 visible give 0 to 80.
  bar->setRange(0, std::max(0, blockCount() - visibleLines()));
}

void MemoEdit::ensureCaretVisible() {
  QScrollBar* bar = verticalScrollBar();
  if (caret_.line < bar->value()) bar->setValue(caret_.line);
  else if (caret_.line >= bar->value() + visibleLines()) bar->setValue(caret_.line - visibleLines() + 1);
  const int width = std::max(1, viewport()->width() - 2 * kMargin);
  const int x = caretX();
  const int before = xOffset_;
  // Scrolls further than needed, so that the view does not shift with each character. With a width
  // of 300, a caret at 500 and offset 0, the offset becomes 300 and the caret appears at 200;
  // going left it lands a third of the way in, unless the line's start is reached.
  if (x < xOffset_) xOffset_ = std::max(0, x - width / 3);
  else if (x > xOffset_ + width - 2) xOffset_ = x - width * 2 / 3;
  // No scroll bar tracks the sideways offset, so the repaint has to be asked for here.
  if (xOffset_ != before) viewport()->update();
}

void MemoEdit::restartBlink() {
  // The caret shows at once after a move or an edit instead of waiting for the blink.
  caretShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  // The flash time covers a whole on and off cycle, hence half of it for the timer. Zero or less
  // means no blinking, and the caret stays shown.
  if (flash > 0 && hasFocus()) blink_.start(flash / 2, this);
  else blink_.stop();
}

void MemoEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretShown_ = !caretShown_;
  // Repaints a strip from two pixels left of the caret to two pixels right of it, not the whole
  // view.
  viewport()->update(QRect(caretX() - xOffset_ + kMargin - 2,
                           (caret_.line - verticalScrollBar()->value()) * lineHeight(), 5, lineHeight()));
}

void MemoEdit::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int height = lineHeight();
  // Limits the work to lines that touch the area to repaint. Below the end of the text first
  // exceeds last and the loop does not run.
  const int first = verticalScrollBar()->value() + event->rect().top() / height;
  const int last = std::min(blockCount() - 1, verticalScrollBar()->value() + event->rect().bottom() / height);
  const Cursor from = selectionStart(), to = selectionEnd();
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  painter.setPen(palette().color(QPalette::Text));
  QTextLayout layout;
  for (int i = first; i <= last; ++i) {
    layLine(layout, i);
    const QPointF at(kMargin - xOffset_, (i - verticalScrollBar()->value()) * height);
    QList<QTextLayout::FormatRange> ranges;
    if (hasSelection() && i >= from.line && i <= to.line) {
      const int start = i == from.line ? from.column : 0;
      const int end = i == to.line ? to.column : static_cast<int>(lines_[i].size());
      if (end > start) ranges.append({start, end - start, selected});
      if (i < to.line) {  // the selected line break
        const qreal x = layout.lineAt(0).cursorToX(static_cast<int>(lines_[i].size()));
        // Drawn one space wide, so that an empty line inside the selection can be seen as
        // selected.
        painter.fillRect(QRectF(at.x() + x, at.y(), fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                         palette().brush(QPalette::Highlight));
      }
    }
    layout.draw(&painter, at, ranges);
    if (i == caret_.line && caretShown_ && hasFocus()) {
      // Positions in the layout count the composed text, so adding its length puts the caret
      // behind it.
      layout.drawCursor(&painter, at, caret_.column + static_cast<int>(preedit_.size()), 1);
    }
  }
}

void MemoEdit::moveVertically(int lines, bool keepAnchor) {
  // Keeps aiming for the x where the vertical moves began, so passing through a short line does
  // not lose the column.
  const int goal = goalX_ >= 0 ? goalX_ : caretX();
  const int index = std::clamp(caret_.line + lines, 0, blockCount() - 1);
  QTextLayout layout;
  layLine(layout, index);
  setCaret({index, layout.lineAt(0).xToCursor(goal)}, keepAnchor);
  // setCaret has just reset it, so it is stored again for the next vertical move.
  goalX_ = goal;
  if (lines <= -visibleLines() || lines >= visibleLines()) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines);
  }
}

// Tries the platform's shortcuts first, then the keys with a fixed meaning, and last the text the
// key produces. What none of them takes goes to the base class.
void MemoEdit::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (event == QKeySequence::SelectAll) return selectAll();
  if (event == QKeySequence::Copy) return copy();
  if (event == QKeySequence::Cut) return cut();
  if (event == QKeySequence::Paste) return paste();
  if (event == QKeySequence::Undo) return undo();
  if (event == QKeySequence::Redo) return redo();
  const Cursor here = caret_;
  const int length = static_cast<int>(lines_[here.line].size());
  switch (event->key()) {
    case Qt::Key_Left:
      // Without Shift an arrow key first drops the selection and goes to its near edge, not one
      // character on from the caret.
      if (hasSelection() && !shift) return setCaret(selectionStart());
      if (here.column > 0) return setCaret({here.line, previousColumn(here.line, here.column, control)}, shift);
      if (here.line > 0) return setCaret({here.line - 1, static_cast<int>(lines_[here.line - 1].size())}, shift);
      return setCaret(here, shift);
    case Qt::Key_Right:
      if (hasSelection() && !shift) return setCaret(selectionEnd());
      if (here.column < length) return setCaret({here.line, nextColumn(here.line, here.column, control)}, shift);
      if (here.line + 1 < blockCount()) return setCaret({here.line + 1, 0}, shift);
      return setCaret(here, shift);
    case Qt::Key_Up:
      return moveVertically(-1, shift);
    case Qt::Key_Down:
      return moveVertically(1, shift);
    case Qt::Key_PageUp:
      return moveVertically(-visibleLines(), shift);
    case Qt::Key_PageDown:
      return moveVertically(visibleLines(), shift);
    case Qt::Key_Home:
      return setCaret(control ? Cursor{} : Cursor{here.line, 0}, shift);
    case Qt::Key_End:
      return setCaret(control ? Cursor{blockCount() - 1, static_cast<int>(lines_.last().size())}
                              : Cursor{here.line, length},
                      shift);
    case Qt::Key_Backspace:
      if (event->modifiers() & Qt::AltModifier) return undo();
      if (hasSelection()) return removeSelection();
      if (here.column > 0) {
        // One character back, a surrogate pair as one.
        const int back = insidePair(lines_[here.line], here.column - 1) ? 2 : 1;
        return edit({here.line, here.column - back}, here, QString(), false);
      }
      // At the start of a line the range from the end of the previous line covers just the break,
      // so the two lines join.
      if (here.line > 0) return edit({here.line - 1, static_cast<int>(lines_[here.line - 1].size())}, here, QString(), false);
      return;
    case Qt::Key_Delete:
      if (shift) return cut();
      if (hasSelection()) return removeSelection();
      if (here.column < length) return edit(here, {here.line, nextColumn(here.line, here.column, false)}, QString(), false);
      if (here.line + 1 < blockCount()) return edit(here, {here.line + 1, 0}, QString(), false);
      return;
    case Qt::Key_Insert:
      if (control) return copy();
      if (shift) return paste();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return insertPlainText(QStringLiteral("\n"));
    case Qt::Key_Tab:
      if (!control) return insertPlainText(QStringLiteral("\t"));
      break;
    default:
      break;
  }
  const bool command = control && !(event->modifiers() & Qt::AltModifier);  // AltGr types
  if (!command && typable(event->text())) return type(event->text());
  QAbstractScrollArea::keyPressEvent(event);
}

bool MemoEdit::event(QEvent* event) {
  // The Tab key types a tab instead of moving the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget's event handling would take Tab for moving the focus before keyPressEvent saw it.
    // Ctrl+Tab is left to it, as is Key_Backtab, which Shift+Tab usually arrives as.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier)) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void MemoEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setCaret(cursorAtPoint(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
  selecting_ = true;
}

void MemoEdit::mouseMoveEvent(QMouseEvent* event) {
  // The anchor stays where the button went down, so the drag selects from there.
  if (selecting_) setCaret(cursorAtPoint(event->position().toPoint()), true);
}

void MemoEdit::mouseReleaseEvent(QMouseEvent* event) {
  selecting_ = false;
  QClipboard* clipboard = QApplication::clipboard();
  // Where the platform has a separate mouse selection, as X11 does, releasing the button offers
  // the selected text there and leaves the ordinary clipboard alone.
  if (event->button() == Qt::LeftButton && hasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(selectedText(), QClipboard::Selection);
  }
}

// Selects the run of word characters around the point: in "foo_bar baz" a double click at column 5
// selects columns 0 to 7. Between two other characters nothing is selected.
void MemoEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Cursor at = cursorAtPoint(event->position().toPoint());
  const QString& line = lines_[at.line];
  int start = at.column, end = at.column;
  while (start > 0 && wordCharacter(line[start - 1])) --start;
  while (end < line.size() && wordCharacter(line[end])) ++end;
  // The first call sets the anchor at the start of the word, the second extends the selection to
  // its end.
  setCaret({at.line, start});
  setCaret({at.line, end}, true);
}

void MemoEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The commands its window gave it (the edit menu's).
  if (!actions().isEmpty()) QMenu::exec(actions(), event->globalPos(), nullptr, this);
}

void MemoEdit::focusInEvent(QFocusEvent* event) {
  restartBlink();
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void MemoEdit::focusOutEvent(QFocusEvent* event) {
  blink_.stop();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void MemoEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The height decides how many lines fit, and with that the page step and the range.
  updateScrollBars();
}

void MemoEdit::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // A new font changes the line height, and so the number of visible lines.
    updateScrollBars();
    viewport()->update();
  }
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Committed text goes in as typing, so it can join the undo step of the characters before it.
  // The text still being composed is only kept for display and makes no step.
  if (!event->commitString().isEmpty()) type(event->commitString());
  preedit_ = event->preeditString();
  viewport()->update();
  event->accept();
}

QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // The answer is in the widget's coordinates, so the viewport's position inside the widget is
      // added.
      return QRect(viewport()->pos() + QPoint(caretX() - xOffset_ + kMargin,
                                              (caret_.line - verticalScrollBar()->value()) * lineHeight()),
                   QSize(1, lineHeight()));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return caret_.column;
    case Qt::ImAnchorPosition:
      // The surrounding text reported is the caret's line alone. An anchor on another line has no
      // column in it, so the caret's own column is given.
      return anchor_.line == caret_.line ? anchor_.column : caret_.column;
    case Qt::ImSurroundingText:
      return lines_[caret_.line];
    case Qt::ImCurrentSelection:
      return selectedText();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}
