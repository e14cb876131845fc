// The main window's build and sort commands.
#include <QCollator>
#include <QLocale>
#include <QTextBlock>

#include "builder/builder.h"
#include "editor/OKmes.h"
#include "editor/big5text.h"
#include "editor/forms.h"
#include "editor/lktv4101.h"
#include "editor/memo.h"
#include "editor/progressbar.h"
#include "editor/sortedlines.h"
#include "editor/zdnotify.h"
#include "layout/slotnames.h"

namespace {

// The builder steps the bar of the program's one main window.
void stepMainWindow() {
  if (forms().Form1) forms().Form1->StepProgress();
}

constexpr int kSortLimit = 8000;

}  // namespace

void TForm1::StepProgress() { ProgressBar1->StepIt(); }

void TForm1::Jejok(int report) {
  const int caret = caretOffset();
  ZdReset(0);
  SetStepProgress(stepMainWindow);

  const int lines = lineCount();
  QByteArray bytes;
  QTextBlock line = mm4indata1->document()->begin();
  for (int i = 0; i < lines; ++i, line = line.next()) {
    encodeBig5(line.text(), bytes, nullptr);
    ZdAddLine(bytes.constData());
    StepProgress();
  }
  ZdSort(order4slot(slot));
  const QByteArray target = ofn4slot(slot).toLatin1();
  const int written = ZdWrite(target.constData(), id4slot(slot).toLatin1().constData());
  // An "o=" include line sends the dictionary elsewhere: the report names
  // the file that was (or could not be) written.
  const QString file = decodeBig5(QByteArray(ZdTarget(target.constData())));

  ProgressBar1->setPosition(0);
  const QString count =
      QStringLiteral("總共有 ") + QString::number(ZdCount()) + QStringLiteral(" 個詞條");
  // A dictionary that could not be written is said so, whichever command
  // asked for the build.
  if (!written)
    ShowOkmes(count + QStringLiteral("\r\n\r\n\r\n製作失敗，檔案無法寫入:\r\n\r\n") + file);
  else if (report)
    ShowOkmes(count + QStringLiteral("\r\n\r\n\r\n製作完成，檔案存做:\r\n\r\n") + file);
  notifyZdChanged();
  mm4indata1->setFocus();
  placeCaret(caret);
}

void TForm1::mn4jejok1Click() { Jejok(1); }

void TForm1::bnJejok1Click() { Jejok(1); }

void TForm1::mn4sj1Click() {
  if (bn4saveClick()) Jejok(0);
}

void TForm1::bnSort1Click() {
  const int caret = caretOffset();
  const int lines = lineCount();
  if (lines > kSortLimit) {
    ShowOkmes(QStringLiteral(
        "詞條過頭濟，排序可能有問題，\r\n\r\n請用其他工具\r\n或者是\r\n減少資料ｅ量"));
  } else if (lines > 0) {  // no lines: an empty text, which stays as it is
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    SortedLines sorted(collator);
    QTextBlock line = mm4indata1->document()->begin();
    for (int i = 0; i < lines; ++i, line = line.next()) sorted.add(line.text());
    QString result;
    for (const QString& sortedLine : sorted.lines()) result += sortedLine + QLatin1Char('\n');
    // One change, so that Ctrl+Z brings the old order back.
    mm4indata1->replaceText(result);
  }
  mm4indata1->setFocus();
  placeCaret(caret);
}
