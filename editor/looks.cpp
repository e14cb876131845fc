/*
 * Gives the windows a common appearance: substitutes for font families that may not be installed,
 * fonts sized in pixels, the program's icon, and the frame and settings the dialogs share.
 * setDialogLooks draws on the font and icon functions, so a change to either shows in each dialog
 * set up through it.
 */
#include "editor/looks.h"

#include <QDialog>
#include <QFile>
#include <QFrame>

void installFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("細明體"), {QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing TW MBE")});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif"), QStringLiteral("AR PL UMing TW")});
}

QFont fontNamed(const char* family, int pixels) {
  QFont font(QString::fromUtf8(family));
  // Pixels rather than points, so that the text keeps its proportion to the dialogs' fixed pixel
  // sizes at any screen resolution.
  font.setPixelSize(pixels);
  return font;
}

// The resources of a static library are registered by hand.
static void registerResources() { Q_INIT_RESOURCE(editor); }

QIcon programIcon() {
  // Made at the first call and kept. The resources must be registered before the ":/" path is
  // used, or the icon would come out empty.
  static const QIcon icon = [] {
    registerResources();
    return QIcon(QStringLiteral(":/lktv410.svg"));
  }();
  return icon;
}

void setDialogLooks(QDialog* dialog, const char* name, const QString& caption, int fontPixels, QSize size) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(caption);
  dialog->setWindowIcon(programIcon());
  dialog->setFont(fontNamed("細明體", fontPixels));
  dialog->setFixedSize(size);
  dialog->setModal(true);
}

QFrame* bevelFrame(QWidget* parent, const char* name, QRect where) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  frame->setGeometry(where);
  return frame;
}
