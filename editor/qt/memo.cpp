// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/memo.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <climits>

#include "editor/qt/big5text.h"

namespace {

// Bytes the text takes in the saved file; ASCII, the common case, without
// encoding.
long long big5Length(const QString& text) {
  const bool ascii =
      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii) return text.size();
  QByteArray bytes;
  encodeBig5(text, bytes, nullptr);
  return bytes.size();
}

// The column of a line that stands offset bytes into it; an offset inside a
// character gives the character's start.
int columnAt(const QString& line, long long offset) {
  long long bytes = 0;
  int column = 0;
  while (column < line.size()) {
    const bool pair = line[column].isHighSurrogate() && column + 1 < line.size() &&
                      line[column + 1].isLowSurrogate();
    const int units = pair ? 2 : 1;
    const long long width = big5Length(line.mid(column, units));
    if (bytes + width > offset) break;
    bytes += width;
    column += units;
  }
  return column;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // No horizontal bar; the view still follows the caret sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Every document is the memo's own, so that a shown one can be kept.
  setDocument(newDocument());
  setTabStops();
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (composing_)
      changedWhileComposing_ = true;
    else
      emit Change();
  });
}

void TMemo::setPlainText(const QString& text) {
  QTextDocument* doc = document();
  // Undo off: the load records no step, and the history before it is gone.
  // The document's own load is one edit; the widget's would also give every
  // character its format again.
  doc->setUndoRedoEnabled(false);
  doc->setPlainText(text);
  doc->setUndoRedoEnabled(true);
  doc->setModified(false);
  setTextCursor(QTextCursor(doc));
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

QTextDocument* TMemo::newDocument() {
  auto* doc = new QTextDocument(this);
  doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
  if (const QTextDocument* current = document()) {
    doc->setDefaultFont(current->defaultFont());
    doc->setDefaultTextOption(current->defaultTextOption());
    doc->setDocumentMargin(current->documentMargin());
  }
  return doc;
}

void TMemo::showDocument(QTextDocument* doc) {
  QTextDocument* before = document();
  if (before == doc) return;
  // Any change of the text, even one taken back, moves the revision on.
  const bool keep = shown_.doc == before && before->revision() == shown_.revision;
  setDocument(doc);
  doc->documentLayout()->setPaintDevice(viewport());
  if (doc->defaultFont() != font()) doc->setDefaultFont(font());
  setTabStops();
  if (keep) {
    kept_.insert(kept_.begin(), shown_);
    if (kept_.size() > kKeptDocuments) {
      delete kept_.back().doc;
      kept_.pop_back();
    }
  } else {
    delete before;
  }
  shown_ = {nullptr, {}, -1};
  emit undoAvailable(doc->isUndoAvailable());
  emit redoAvailable(doc->isRedoAvailable());
}

void TMemo::loadFile(const QByteArray& big5) {
  const auto same =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.file == big5; });
  if (same != kept_.end()) {
    const Kept found = *same;
    kept_.erase(same);
    showDocument(found.doc);
    shown_ = found;
    setTextCursor(QTextCursor(found.doc));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return;
  }
  showDocument(newDocument());
  if (big5.isEmpty()) return;  // nothing worth keeping
  setPlainText(decodeBig5(big5));
  // A deep copy: the bytes given may be borrowed.
  shown_ = {document(), QByteArray(big5.constData(), big5.size()), document()->revision()};
}

void TMemo::forgetKeptDocuments() {
  for (const Kept& kept : kept_) delete kept.doc;
  kept_.clear();
}

void TMemo::replaceText(const QString& text) {
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.insertText(text);  // one edit block: one step to undo
}

QString TMemo::text() const {
  QString raw = document()->toRawText();  // the plain text would turn no-break spaces into spaces
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return raw;
}

int TMemo::lineCount() const {
  const QTextDocument* doc = document();
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

long long TMemo::offsetOf(int position) const {
  const QTextDocument* doc = document();
  position = std::clamp(position, 0, doc->characterCount() - 1);
  const QTextBlock at = doc->findBlock(position);
  long long offset = 0;
  for (QTextBlock block = doc->begin(); block != at; block = block.next())
    offset += big5Length(block.text()) + 2;
  return offset + big5Length(at.text().left(position - at.position()));
}

int TMemo::positionOf(long long offset) const {
  if (offset <= 0) return 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    const long long length = big5Length(line);
    if (offset <= length) return block.position() + columnAt(line, offset);
    offset -= length;
    // Between CR and LF, or beyond the end: the end of the line.
    if (offset < 2 || !block.next().isValid())
      return block.position() + static_cast<int>(line.size());
    offset -= 2;
  }
  return 0;
}

int TMemo::SelStart() const {
  return static_cast<int>(std::min<long long>(offsetOf(textCursor().selectionStart()), INT_MAX));
}

void TMemo::setSelStart(int offset) {
  QTextCursor caret = textCursor();
  caret.setPosition(positionOf(offset));
  setTextCursor(caret);
  ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Y &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    redo();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    // Qt would break the line inside one line of the text; the text is lines.
    QKeyEvent plain(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                    event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  // The commands its window gave it (the edit menu's).
  if (actions().isEmpty()) return QPlainTextEdit::contextMenuEvent(event);
  QMenu::exec(actions(), event->globalPos(), nullptr, this);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() || event->replacementLength() != 0)
    return QPlainTextEdit::inputMethodEvent(event);
  // Only composing. Showing the composed text marks its line as changed,
  // with the same length; only a selection it replaces changes the text.
  composing_ = true;
  changedWhileComposing_ = false;
  bool shortened = false;
  const QMetaObject::Connection watch =
      connect(document(), &QTextDocument::contentsChange, this,
              [&shortened](int, int removed, int added) { shortened |= removed != added; });
  QPlainTextEdit::inputMethodEvent(event);
  disconnect(watch);
  composing_ = false;
  if (changedWhileComposing_ && shortened) emit Change();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  // Plain text only, and a line separator breaks the line as any other
  // line break does.
  if (!source->hasText()) return;
  QString text = source->text();
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  insertPlainText(text);
  ensureCursorVisible();
}

void TMemo::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) setTabStops();
}

// Tab stops every eight average characters, as the platform's edit control
// has them.
void TMemo::setTabStops() { setTabStopDistance(8 * fontMetrics().averageCharWidth()); }
