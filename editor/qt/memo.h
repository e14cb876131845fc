// SPDX-License-Identifier: LGPL-2.1-or-later
// TMemo: the editor's text area, the multi-line edit control.
//
// Qt's plain text edit, so that input methods, accessibility, selections,
// the clipboard and the X selection, drag and drop, undo and scrolling are
// Qt's: no word wrap, a vertical scroll bar only, the Tab key types a tab.
// On top of it: Ctrl+Y redoes, Shift+Enter breaks the line like Enter (the
// text holds lines, nothing else), the right-click menu shows the commands
// its window gave it, and positions can be given as the original edit
// control counted them: in Big5 bytes, a line break as two (CR LF).
#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <vector>

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // Replaces the whole text as loading a file does, as fast as Qt builds a
  // document: the load cannot be undone and the undo history is forgotten;
  // the caret goes to the start. CR LF, a lone CR and a lone LF each break
  // a line.
  void setPlainText(const QString& text);
  // Replaces the whole text by a file's Big5 bytes (lines separated by
  // CR LF), as setPlainText does. Qt builds a document at about two
  // microseconds a line, so the documents of the last files loaded are kept
  // while their text is unchanged, and loading the same bytes again shows
  // the kept document instead of building it anew.
  void loadFile(const QByteArray& big5);
  // Drops the documents kept for the files loaded before, making room for
  // a large one.
  void forgetKeptDocuments();
  // Replaces the whole text as one change that Ctrl+Z takes back.
  void replaceText(const QString& text);
  // The whole text, lines separated by "\n", every character as held.
  QString text() const;

  // The lines as the original counted them: a last empty line does not
  // count, so an empty text has 0 and "a\n" has 1.
  int lineCount() const;

  // The start of the selection in the original's units: a Big5 character
  // counts 2, any other byte of the saved file 1, a line break 2.
  int SelStart() const;
  // Puts the caret there with nothing selected. An offset inside a
  // character or a line break goes to its start; one past the end to the
  // end, a negative one to the start.
  void setSelStart(int offset);
  // The conversions behind them, for document positions.
  long long offsetOf(int position) const;
  int positionOf(long long offset) const;

 signals:
  // Every change of the text: typing, a commit of the input method, cut,
  // paste, undo, replacing or loading the text. A text being composed in
  // the input method is no change yet.
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void changeEvent(QEvent* event) override;

 private:
  void setTabStops();
  // A new empty document set up as the shown one is.
  QTextDocument* newDocument();
  // Shows doc, which the memo owns, and keeps or drops the document shown
  // until now.
  void showDocument(QTextDocument* doc);

  struct Kept {
    QTextDocument* doc;
    QByteArray file;  // the bytes it was loaded from
    int revision;     // its revision just after the load
  };
  static constexpr size_t kKeptDocuments = 2;
  Kept shown_{nullptr, {}, -1};  // the document shown, when a load made it
  std::vector<Kept> kept_;       // the latest first
  bool composing_ = false;       // inside an input method event that only composes
  bool changedWhileComposing_ = false;
};
