// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/formdraw.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/core/manualtext.h"
#include "editor/qt/looks.h"
#include "editor/qt/memo.h"
#include "editor/qt/progressbar.h"
#include "layout/slotnames.h"

namespace {

// Turns a form's description into Qt widgets. drawControls walks the controls in their order, has
// drawControl make each by its kind, then names it, sets its font and places it, either at fixed
// coordinates or in a column. drawMenus does the same for menus, and setFormLooks dresses the
// window itself. Clicks go out through copies of the functions in FormHandlers, so the handlers
// struct need not outlive the drawing. Qt's parent links own what is made here.
Qt::Alignment alignmentOf(Align align) {
  switch (align) {
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Centre: return Qt::AlignCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QRect rectOf(const Place& place) { return {place.left, place.top, place.width, place.height}; }

// A file-name box shows the whole path in its place: in a smaller font
// when the path is too wide for the box, and only when even the smallest
// is too wide, with the middle left out; the tooltip has it whole.
class PathEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // Paints the panel and the text itself instead of calling QLineEdit's painting, so neither a
  // cursor nor a selection is drawn. The box's own font stays as it is; only the painter's copy
  // shrinks.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect room =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).adjusted(3, 0, -3, 0);
    QFont shown = font();
    QString fitted = QFontMetrics(shown).elidedText(text(), Qt::ElideMiddle, room.width());
    // An elided text that differs from the whole one means it did not fit. From a font of 12
    // pixels the loop tries 11, 10 and 9, then keeps the text elided at 9. A font set in points
    // reports a pixel size of -1, so it is elided at once without shrinking.
    while (fitted != text() && shown.pixelSize() > kSmallest) {
      shown.setPixelSize(shown.pixelSize() - 1);
      fitted = QFontMetrics(shown).elidedText(text(), Qt::ElideMiddle, room.width());
    }
    painter.setFont(shown);
    // The disabled group's colour, because the box is disabled when made and blackText sets just
    // that group to black.
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fitted);
  }

 private:
  static constexpr int kSmallest = 9;  // pixels
};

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

// Text on the colour of the window's scroll bars, as a sheet of paper.
void onScrollBarColour(QWidget* widget) {
  QPalette palette = widget->palette();
  // Without a group, setColor changes the active, inactive and disabled colours alike, so the
  // sheet keeps its colour when the window loses focus.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  widget->setPalette(palette);
}

void blackText(QWidget* widget, QPalette::ColorGroup group) {
  QPalette palette = widget->palette();
  palette.setColor(group, QPalette::Text, Qt::black);
  widget->setPalette(palette);
}

// Makes all the slot buttons of one control, each with its own name and place. The group belongs
// to the window, under a name by which the window finds it, and each button's id there is its slot
// number, counted from 1.
void drawSlotButtons(QWidget* parent, const Control& control, const FormHandlers& handlers) {
  auto* group = new QButtonGroup(parent->window());
  group->setObjectName(QStringLiteral("slotGroup"));
  group->setExclusive(true);
  for (int n = 1; n <= kSlotCount; ++n) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(control.name) + QString::number(n));
    button->setText(QString(QLatin1Char(slotButtonCaption(n))));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(rectOf(slotButtonPlace(control, n)));
    group->addButton(button, n);
    // The clicked signal comes from the user's click, not from setChecked, so checking a button
    // from code does not run the slot handler.
    QObject::connect(button, &QToolButton::clicked, parent, [slot = handlers.slot, n] { slot(n); });
  }
  group->button(1)->setChecked(true);
}

QWidget* drawStatusBar(QWidget* parent) {
  auto* bar = new QStatusBar(parent);
  bar->setSizeGripEnabled(false);
  for (size_t i = 0; i < kStatusPanels.size(); ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(kStatusPanels[i].width);
    panel->setAlignment(alignmentOf(kStatusPanels[i].align));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setContentsMargins(3, 0, 3, 0);  // the text clear of the frame
    bar->addWidget(panel);
  }
  return bar;
}

QWidget* drawPages(QWidget* parent) {
  auto* pages = new QTabWidget(parent);
  auto* tabs = new NarrowTabs;
  // QWidget::setStyle does not take ownership, so the parent is what deletes the style with the
  // pages.
  tabs->setParent(pages);
  pages->tabBar()->setStyle(tabs);
  for (int i = 0; i < kManualPages; ++i) {
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* memo = new QPlainTextEdit(sheet);
    memo->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
    memo->setPlainText(QString::fromUtf8(kManual[i].text));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo);
    pages->addTab(sheet, QString::fromUtf8(kManual[i].caption));
    if (i == 0) {
      memo->setFrameShape(QFrame::NoFrame);
      onScrollBarColour(memo);
    }
  }
  return pages;
}

// Returns the widget still without its name, font and place, which drawControls adds. Null means
// there is nothing left to place: the slot buttons have already placed themselves.
QWidget* drawControl(QWidget* parent, const Control& control, const FormHandlers& handlers) {
  const QString caption = QString::fromUtf8(control.caption);
  switch (control.kind) {
    case Kind::Band: return new QWidget(parent);
    case Kind::Label:
    case Kind::ContactLine: {
      auto* label = new QLabel(caption, parent);
      label->setAlignment(alignmentOf(control.align));
      return label;
    }
    case Kind::Frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::Box);
      frame->setFrameShadow(QFrame::Sunken);
      return frame;
    }
    case Kind::Panel: {
      auto* panel = new QFrame(parent);
      panel->setFrameShape(QFrame::Panel);
      panel->setFrameShadow(QFrame::Raised);
      panel->setLineWidth(2);
      return panel;
    }
    case Kind::Icon: {
      auto* icon = new QLabel(parent);
      icon->setPixmap(programIcon().pixmap(control.place.width, control.place.height));
      // QIcon::pixmap may give a smaller picture than asked for; scaling stretches it to the
      // label's whole place.
      icon->setScaledContents(true);
      return icon;
    }
    case Kind::Button: {
      auto* button = new QPushButton(caption, parent);
      if (control.role == Role::Default) button->setDefault(true);
      // A button without focus leaves the keyboard focus where it was when it is clicked.
      if (control.role == Role::NoFocus) button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, parent,
                       [run = handlers.command, command = control.command] { run(command); });
      return button;
    }
    case Kind::SlotButtons: drawSlotButtons(parent, control, handlers); return nullptr;
    case Kind::FileName: {
      auto* edit = new PathEdit(parent);
      edit->setReadOnly(true);
      edit->setEnabled(false);
      edit->setFocusPolicy(Qt::NoFocus);
      // Disabled text would otherwise take the palette's disabled colour, usually grey.
      blackText(edit, QPalette::Disabled);
      return edit;
    }
    case Kind::Memo: {
      auto* memo = new TMemo(parent);
      blackText(memo, QPalette::All);
      return memo;
    }
    case Kind::Message: {
      auto* text = new QTextEdit(parent);
      text->setFrameShape(QFrame::NoFrame);
      text->setReadOnly(true);
      text->setFocusPolicy(Qt::NoFocus);
      onScrollBarColour(text);
      return text;
    }
    case Kind::StatusBar: return drawStatusBar(parent);
    case Kind::ProgressBar: {
      auto* bar = new TProgressBar(parent);
      bar->setRange(0, kProgressMaximum);
      bar->setPosition(0);
      bar->setTextVisible(false);
      return bar;
    }
    case Kind::Pages: return drawPages(parent);
  }
  return nullptr;
}

}  // namespace

void setFormLooks(QWidget* window, const Form& form) {
  window->setObjectName(QString::fromLatin1(form.name));
  window->setWindowTitle(QString::fromUtf8(form.caption));
  window->setWindowIcon(programIcon());
  window->setFont(fontNamed(form.font.face, form.font.pixels));
  const QSize size(form.place.width, form.place.height);
  auto* dialog = qobject_cast<QDialog*>(window);
  if (!dialog) {
    // Left and top both 0 leave the position to the platform; 0 and 40 still move the window.
    if (form.place.left || form.place.top) window->move(form.place.left, form.place.top);
    keepOuterSize(window, size);
    return;
  }
  dialog->setFixedSize(size);
  dialog->setModal(true);
  // Minimizing a modal dialog would leave its window blocked with nothing to answer.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
}

// The order of the controls matters: an undocked control becomes a child of the last docked band
// before it, and its coordinates count from that band's corner. Before the first band, or in a
// form without one, they count from the container's.
void drawControls(QWidget* container, const Form& form, const FormHandlers& handlers) {
  QVBoxLayout* column = nullptr;
  QWidget* band = nullptr;
  for (const Control& control : form.controls) {
    QWidget* parent = control.dock == Dock::None && band ? band : container;
    QWidget* widget = drawControl(parent, control, handlers);
    if (!widget) continue;
    widget->setObjectName(QString::fromLatin1(control.name));
    // A null face keeps the font inherited from the parent.
    if (control.font.face) widget->setFont(fontNamed(control.font.face, control.font.pixels));
    if (control.dock == Dock::None) {
      widget->setGeometry(rectOf(control.place));
      continue;
    }
    // The column is made at the first docked control, so a form with none gets no layout and its
    // fixed places stand.
    if (!column) {
      column = new QVBoxLayout(container);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
    }
    // The stretch of 1 gives this control the height the fixed ones leave over. Of a docked
    // control's place only the height is used, and not even that here.
    if (control.dock == Dock::Fill) {
      column->addWidget(widget, 1);
    } else {
      widget->setFixedHeight(control.place.height);
      column->addWidget(widget);
    }
    // Reached by docked controls alone, so an undocked band never becomes a parent. The band stays
    // current past later docked controls, until another band replaces it.
    if (control.kind == Kind::Band) band = widget;
  }
}

void drawMenus(QMenuBar* bar, const Form& form, const FormHandlers& handlers, QWidget* textArea) {
  for (const Menu& described : form.menus) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(described.caption));
    menu->setObjectName(QString::fromLatin1(described.name));
    for (const MenuItem& item : described.items) {
      // A null caption stands for a separator, which gets no command below.
      QAction* action =
          item.caption ? menu->addAction(QString::fromUtf8(item.caption)) : menu->addSeparator();
      action->setObjectName(QString::fromLatin1(item.name));
      QList<QKeySequence> keys;
      // Null entries are unused places in the item's key list. The first key kept is the one the
      // menu shows.
      for (const char* key : item.keys)
        if (key) keys << QKeySequence::fromString(QString::fromLatin1(key));
      action->setShortcuts(keys);
      if (item.caption)
        QObject::connect(action, &QAction::triggered, menu,
                         [run = handlers.command, command = item.command] { run(command); });
    }
    // The text area shares the menu's own actions rather than copies, so enabling or disabling an
    // item changes it in both places.
    if (described.onTextArea) textArea->addActions(menu->actions());
  }
}
