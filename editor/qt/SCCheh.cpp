// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/SCCheh.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/core/manualtext.h"
#include "editor/qt/looks.h"

namespace {

// Tabs padded as little as the platform's page control pads them, so that
// the six captions fit the window's width.
class NarrowTabs : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_TabBarTabHSpace) return 12;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

TSCCheh1::TSCCheh1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("SCCheh1"));
  setWindowTitle(QStringLiteral("使用小手冊"));
  setWindowIcon(programIcon());
  setFont(fontNamed("細明體", 12));
  keepOuterSize(this, QSize(533, 427));
  // Left open, it does not keep the program running once the main window
  // has closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFont(fontNamed("細明體", 15));
  auto* tabs = new NarrowTabs;
  tabs->setParent(PageControl1);
  PageControl1->tabBar()->setStyle(tabs);
  layout->addWidget(PageControl1);

  for (int i = 0; i < kManualPages; ++i) {
    TabSheet[i] = new QWidget(PageControl1);
    TabSheet[i]->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    auto* pageLayout = new QVBoxLayout(TabSheet[i]);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    Memo[i] = new QPlainTextEdit(TabSheet[i]);
    Memo[i]->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
    Memo[i]->setPlainText(QString::fromUtf8(kManual[i].text));
    Memo[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    pageLayout->addWidget(Memo[i]);
    PageControl1->addTab(TabSheet[i], QString::fromUtf8(kManual[i].caption));
  }
  // The contents page reads like a sheet of paper: no border, the colour
  // of the window's scroll bars.
  Memo[0]->setFrameShape(QFrame::NoFrame);
  QPalette palette = Memo[0]->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  Memo[0]->setPalette(palette);
}
