// MemoEdit: the editor's text area, a plain multi-line edit control.
//
// It keeps the text as a list of lines, so that a table of a hundred
// thousand lines is shown as fast as it is read and typing into it costs
// the same as typing into an empty one: no document of blocks and formats
// is built. No word wrap, a vertical scroll bar, the view follows the caret
// sideways; the Tab key types a tab. Positions are (line, column) pairs,
// columns counted in UTF-16 units as QString counts them. Changes can be
// taken back and brought back again.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QString>

class QTextLayout;

class MemoEdit : public QAbstractScrollArea {
  Q_OBJECT

 public:
  struct Cursor {
    int line = 0;
    int column = 0;
    friend bool operator==(Cursor, Cursor) = default;
    friend auto operator<=>(Cursor a, Cursor b) = default;
  };

  explicit MemoEdit(QWidget* parent = nullptr);
  ~MemoEdit() override;

  // The whole text; "\n" separates lines (a lone CR and CR LF given to
  // setPlainText count as "\n" too). Both put the caret at the start.
  void setPlainText(const QString& text);
  QString toPlainText() const;
  void clear();

  // Lines as held: at least one, the last one possibly empty.
  int blockCount() const { return static_cast<int>(lines_.size()); }
  const QString& line(int index) const { return lines_[index]; }

  Cursor caret() const { return caret_; }
  Cursor selectionStart() const { return std::min(caret_, anchor_); }
  Cursor selectionEnd() const { return std::max(caret_, anchor_); }
  bool hasSelection() const { return caret_ != anchor_; }
  QString selectedText() const;
  // Moves the caret (clamped to the text); keepAnchor extends the selection.
  void setCaret(Cursor where, bool keepAnchor = false);

  // Offsets from the start of the text in which each line break counts
  // breakWidth characters (2 for CR LF as the settings file counts).
  long long offsetOf(Cursor where, int breakWidth) const;
  // The position at an offset, clamped to the text.
  Cursor cursorAt(long long offset, int breakWidth) const;

  // Replaces the selection by text, as typing or pasting does.
  void insertPlainText(const QString& text);
  void cut();
  void copy();
  void paste();
  void selectAll();
  // Takes back the last change, and brings it back again; loading a text
  // forgets them.
  void undo();
  void redo();

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  void textChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Lays out one line for painting and for measuring.
  void layLine(QTextLayout& layout, int index) const;
  int lineHeight() const;
  int visibleLines() const;
  int caretX() const;
  Cursor cursorAtPoint(const QPoint& point) const;
  int nextColumn(int index, int column, bool word) const;
  int previousColumn(int index, int column, bool word) const;
  // One change of the text: from..to replaced by text, remembered for undo.
  struct Edit {
    Cursor from;
    QString removed;
    QString inserted;
    Cursor caret, anchor;  // before the change
    bool typing;
  };
  // Where text ends when it starts at from.
  static Cursor endOf(Cursor from, const QString& text);
  QString textBetween(Cursor from, Cursor to) const;
  Cursor replaceRange(Cursor from, Cursor to, const QString& text);
  void edit(Cursor from, Cursor to, const QString& text, bool typing);
  void type(const QString& text);
  void removeSelection();
  void changed();
  void updateScrollBars();
  void ensureCaretVisible();
  void restartBlink();
  void moveVertically(int lines, bool keepAnchor);

  QList<QString> lines_{QString()};
  Cursor caret_;
  Cursor anchor_;
  int goalX_ = -1;        // the x that up and down keep to, or -1
  int xOffset_ = 0;       // how far the view is scrolled sideways
  bool caretShown_ = true;
  bool selecting_ = false;  // a mouse button is held to select
  QString preedit_;       // an input method's text being composed
  QBasicTimer blink_;
  QList<Edit> undo_;
  QList<Edit> redo_;
};
