#include "editor/looks.h"

#include <QFile>

void installFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("細明體"), {QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing TW MBE")});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif"), QStringLiteral("AR PL UMing TW")});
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
    registerResources();
    return QIcon(QStringLiteral(":/lktv410.svg"));
  }();
  return icon;
}
