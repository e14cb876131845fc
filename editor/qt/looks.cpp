// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/looks.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QWindow>

// Gives the windows their shared looks: setUpApplication sets the icon and the font substitutes
// for the whole application, while fontNamed builds a fresh font per call. A window's outer size
// takes two steps: keepOuterSize sizes the inside at once, then a helper filters the window's
// events until the frame's margins are known, corrects the size and deletes itself.
void installFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("細明體"), {QStringLiteral("AR PL UMing TW"),
                                                        QStringLiteral("AR PL UMing TW MBE")});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif"),
                              QStringLiteral("AR PL UMing TW")});
}

void setUpApplication() {
  QApplication::setDesktopFileName(QStringLiteral("lktv410"));
  QApplication::setWindowIcon(programIcon());
  installFontSubstitutes();
}

QFont fontNamed(const char* family, int pixels) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(pixels);
  return font;
}

// The resources of a static library are registered by hand.
static void registerResources() { Q_INIT_RESOURCE(editor); }

QIcon programIcon() {
  static const QIcon icon = [] {
    // Must come before the icon is made, or its path would name nothing.
    registerResources();
    return QIcon(QStringLiteral(":/lktv410.svg"));
  }();
  return icon;
}

namespace {

class OuterSize : public QObject {
 public:
  OuterSize(QWidget* window, QSize outer) : QObject(window), window_(window), outer_(outer) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::WindowActivate) fit();
    return false;
  }

 private:
  void fit() {
    const QWindow* handle = window_->windowHandle();
    if (!handle) return;
    const QMargins frame = handle->frameMargins();
    // No margins yet: the filter stays, and a later show, move or activation tries again.
    if (frame.isNull()) return;
    // An outer 800x600 with margins of 4 left, right and below and 30 above leaves 792x566.
    window_->resize(outer_.shrunkBy(frame));
    // Once: later sizes are the user's.
    window_->removeEventFilter(this);
    // Deferred, since this runs inside the object's own eventFilter.
    deleteLater();
  }

  QWidget* window_;
  QSize outer_;
};

}  // namespace

void keepOuterSize(QWidget* window, QSize outer) {
  window->resize(outer);
  new OuterSize(window, outer);
}
