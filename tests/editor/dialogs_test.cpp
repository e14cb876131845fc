// SPDX-License-Identifier: LGPL-2.1-or-later
// The unsaved-changes dialog, the message window, the About box and the
// manual window.
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "editor/qt/OKmes.h"
#include "editor/qt/SCCheh.h"
#include "editor/qt/about1.h"
#include "editor/qt/forms.h"
#include "editor/qt/lktv4101.h"
#include "editor/qt/looks.h"
#include "editor/qt/mmDirty.h"
#include "tests/editor/editorrun.h"

// Opens the dialogs and the manual window and reads back their flags, texts, sizes and fonts. Each
// test up to the About box's makes an EditorRun, which creates the windows hidden, and reaches
// them through forms(); the About test builds its box directly over a temporary folder. A modal
// dialog holds up the call that opens it, so a test arms the answer first and looks at the result
// once that call has returned. A slot ending in _data supplies rows, and Qt Test runs the slot of
// the same name once for each row.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // A row for a button or a key has exactly one of the three flags true. The close box row has
  // none, since closing that way gives no answer.
  void dirtyDialogAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("no");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("是") << "yes" << true << false << false;
    QTest::newRow("Enter") << "enter" << true << false << false;
    QTest::newRow("Enter on 無愛") << "enter on no" << false << true << false;
    QTest::newRow("Enter on 取消") << "enter on cancel" << false << false << true;
    // With the focus on the dialog itself, Return falls to the default button, so the answer is
    // the same as for 是.
    QTest::newRow("Enter, no button focused")
        << "enter, no button focused" << true << false << false;
    QTest::newRow("無愛") << "no" << false << true << false;
    QTest::newRow("取消") << "cancel" << false << false << true;
    QTest::newRow("Esc") << "escape" << false << false << true;
    QTest::newRow("close box") << "closebox" << false << false << false;
  }
  void dirtyDialogAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    QFETCH(bool, no);
    QFETCH(bool, cancel);
    EditorRun run;
    TmmDirtyWarning1* dialog = forms().mmDirtyWarning1;
    // Each button sets all three flags, so each starts as the opposite of
    // its answer; the close box sets none, so it follows the caller's protocol.
    if (how == QStringLiteral("closebox"))
      dialog->SetAnswers(false, false, false);
    else
      dialog->SetAnswers(!yes, !no, !cancel);
    // Armed before exec, which returns only when the dialog has closed; the answer runs from a
    // timer inside exec's own event loop. For the row 無愛 the flags go in as true, false, true and
    // must come out as false, true, false.
    answerDirtyDialog(how);
    dialog->exec();
    QCOMPARE(dialog->ansYes, yes);
    QCOMPARE(dialog->ansNo, no);
    QCOMPARE(dialog->ansCancel, cancel);
    QVERIFY(!dialog->isVisible());
  }

  void dirtyDialogLooks() {
    EditorRun run;
    TmmDirtyWarning1* dialog = forms().mmDirtyWarning1;
    // The main window's modified flag is kept in this dialog, and a fresh set of windows must
    // start with it clear.
    QVERIFY(!dialog->dirty);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("青松輸入法  對照表詞庫"));
    QCOMPARE(dialog->Label1->text(), QStringLiteral("資料檔案已經修改過， iauve 存檔"));
    QCOMPARE(dialog->Label2->text(), QStringLiteral("是m是 現在 veh 存檔？"));
    QCOMPARE(dialog->OKBtn->text(), QStringLiteral("是"));
    QCOMPARE(dialog->bn4vorai->text(), QStringLiteral("無愛"));
    QCOMPARE(dialog->CancelBtn->text(), QStringLiteral("取消"));
    QCOMPARE(dialog->OKBtn->x(), 31);
    QCOMPARE(dialog->bn4vorai->x(), 120);
    QCOMPARE(dialog->CancelBtn->x(), 199);
    QVERIFY(dialog->OKBtn->isDefault());
    QCOMPARE(dialog->size(), QSize(313, 214));
    QCOMPARE(dialog->font().family(), QStringLiteral("細明體"));
    QVERIFY(!dialog->windowIcon().isNull());
  }

  void dialogsHaveACloseBoxOnly() {
    EditorRun run;
    for (QWidget* dialog : std::initializer_list<QWidget*>{forms().mmDirtyWarning1, forms().okmes1,
                                                           forms().aboutbox1}) {
      // CustomizeWindowHint turns off Qt's default title bar hints, so that just the ones named
      // here apply. The close hint alone would not rule out the other buttons.
      const Qt::WindowFlags flags = dialog->windowFlags();
      QVERIFY2(flags & Qt::WindowCloseButtonHint, qPrintable(dialog->objectName()));
      QVERIFY2(flags & Qt::CustomizeWindowHint, qPrintable(dialog->objectName()));
      QVERIFY2(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)),
               qPrintable(dialog->objectName()));
    }
  }

  // With no display name set, applicationDisplayName returns the application name, so a separate
  // display name would make the two differ.
  void captionsStandAsGiven() {
    EditorRun run;
    setUpApplication();
    // Qt appends a display name to every caption; there is none.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(forms().SCCheh1->windowTitle(), QStringLiteral("使用小手冊"));
    QCOMPARE(forms().aboutbox1->windowTitle(), QStringLiteral("lktv410.exe"));
  }

  void manualFitsItsWindow() {
    EditorRun run;
    TSCCheh1* manual = forms().SCCheh1;
    manual->show();
    // The frame's size is known only once the window is on the screen, so frameGeometry is read
    // after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(manual));
    QCOMPARE(manual->frameGeometry().size(), QSize(533, 427));  // the frame included
    QTabBar* tabs = manual->PageControl1->tabBar();
    // The scroll arrows of a QTabBar are tool buttons, shown when the tabs do not fit; hidden,
    // they mean that no caption has to be scrolled to.
    for (QToolButton* arrow : tabs->findChildren<QToolButton*>()) QVERIFY(!arrow->isVisible());
    QVERIFY(tabs->tabRect(5).right() < manual->PageControl1->width());
    const QFontMetrics captions(tabs->font());
    // A tab no wider than its text would show its caption cut short.
    for (int i = 0; i < 6; ++i)
      QVERIFY(tabs->tabRect(i).width() > captions.horizontalAdvance(tabs->tabText(i)));
    for (int i = 0; i < 6; ++i) {
      QPlainTextEdit* page = manual->Memo[i];
      manual->PageControl1->setCurrentIndex(i);
      // Lets the page just brought to the front get its layout before its viewport is measured.
      QTest::qWait(10);
      const QFontMetrics text(page->font());
      const int room =
          page->viewport()->width() - 2 * static_cast<int>(page->document()->documentMargin());
      // Each block is one line of the manual. If its width is within the viewport less a margin on
      // either side, the line is shown without being wrapped.
      for (QTextBlock line = page->document()->begin(); line.isValid(); line = line.next())
        QVERIFY2(text.horizontalAdvance(line.text()) <= room,
                 qPrintable(QString("%1: %2").arg(i).arg(line.text())));
    }
  }

  void messageShowsCentredLines() {
    EditorRun run;
    QString seen;
    closeMessage(&seen);
    // Five line breaks make six blocks, three of them empty. The text goes in with CR LF and comes
    // back with LF alone, so a CR kept as a character would make the comparison fail.
    ShowOkmes(QStringLiteral("總共有 3 個詞條\r\n\r\n\r\n製作完成\r\n\r\nC:\\qisong\\lkt-qs1.zd"));
    QCOMPARE(seen, QStringLiteral("總共有 3 個詞條\n\n\n製作完成\n\nC:\\qisong\\lkt-qs1.zd"));
    QTextDocument* document = forms().okmes1->Memo1->document();
    QCOMPARE(document->blockCount(), 6);
    // The alignment may also carry vertical bits, so the mask leaves just the horizontal part to
    // compare.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
      QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(forms().okmes1->windowTitle(), QStringLiteral("lktv410.exe"));
  }

  void messageClosesWithEnter() {
    EditorRun run;
    // Uses whenModal rather than closeMessage, which would click the button: here the key alone
    // has to close the window.
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    ShowOkmes(QStringLiteral("x"));
    QVERIFY(!forms().okmes1->isVisible());
  }

  void manualOpensOnce() {
    EditorRun run;
    TForm1& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.mnCheh1Click();
    TSCCheh1* manual = forms().SCCheh1;
    QVERIFY(QTest::qWaitForWindowExposed(manual));
    form.mnCheh1Click();
    int windows = 0;
    // Counts the visible manual windows of the whole application, so a second one made by the
    // second click would be found even though forms() knows one.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TSCCheh1*>(w) && w->isVisible()) ++windows;
    QCOMPARE(windows, 1);
    QVERIFY(!manual->isModal());
    // Nothing was typed, so closing asks no question and succeeds at once.
    QVERIFY(form.close());
    QVERIFY(!manual->isVisible());  // the program ends with the main window
  }

  void manualPages() {
    EditorRun run;
    TSCCheh1* manual = forms().SCCheh1;
    const QStringList captions = {"目錄",    "1. 設計原則", "2. 定義",
                                  "3. 舉例", "4. 使用建議", "5. 資料若足濟"};
    QCOMPARE(manual->windowTitle(), QStringLiteral("使用小手冊"));
    QCOMPARE(manual->PageControl1->count(), 6);
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(manual->PageControl1->tabText(i), captions[i]);
      QVERIFY(manual->Memo[i]->toPlainText().size() > 100);
      QVERIFY(!manual->Memo[i]->isReadOnly());
    }
    // The page of file names lists all thirty data files.
    const QString design = manual->Memo[1]->toPlainText();
    // Three tags with ten digits each give the names from lkt-qs0.txt to lkt-ib9.txt; the tag is
    // printed when one is absent.
    for (const char* tag : {"qs", "py", "ib"})
      for (int digit = 0; digit <= 9; ++digit)
        QVERIFY2(design.contains(QStringLiteral("lkt-%1%2.txt").arg(tag).arg(digit)), tag);
  }

  void aboutShowsContactLines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("first");
    // The four bytes after the blank are 常用 in Big5. The second line of the file must not turn up
    // in Label1.
    QTest::newRow("from the install directory")
        << QByteArray("ABC \xb1\x60\xa5\xce\r\nline 2\r\n") << "ABC 常用";
    QTest::newRow("none") << QByteArray() << "本程式 由 青松輸入法 提供";
  }
  void aboutShowsContactLines() {
    QFETCH(QByteArray, file);
    QFETCH(QString, first);
    TempDir dir;
    dir.qisong();
    // An empty array stands for no file at all, which is when the built-in line is expected.
    if (!file.isEmpty()) writeFile(dir.qisong() + "/lktv410-contact.txt", file.toStdString());
    // Built only after the file is in place: the labels are checked without showing the box, so
    // they are filled by its construction.
    Taboutbox1 about;
    QCOMPARE(about.Label1->text(), first);
    QCOMPARE(about.ProductName->text(), QStringLiteral("青松輸入法 對照表輸入 詞庫製作 程式"));
    QCOMPARE(about.Version->text(), QStringLiteral("Version 4.10"));
    QCOMPARE(about.Comments->text(), QStringLiteral("聯絡"));
    QVERIFY(!about.ProgramIcon->pixmap().isNull());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
