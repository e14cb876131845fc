/*
 * Lays out the about box by hand, in pixel positions within each widget's parent: a raised panel
 * with the icon, the names and the contact lines, and an OK button below it. The constructor does
 * all of this once and asks contactLines() for the text, so the contact file is read anew for each
 * box. The Qt parents own the widgets, so nothing here deletes them.
 */
#include "editor/about1.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "editor/big5text.h"
#include "editor/looks.h"
#include "layout/layout.h"
#include "platform/paths.h"

namespace {

// Contact lines are the installation's own: up to four lines of the contact
// file (Big5), else neutral lines of ours.
QStringList contactLines() {
  const chars path = installFile(systemDriveLetter(), kContactFileName);
  QFile file(QString::fromStdString(hostPath(path.text())));
  QStringList lines;
  // At most 4096 bytes are read. decodeBig5 has turned CR LF and CR into a newline, so splitting
  // at the newline is enough.
  if (file.open(QIODevice::ReadOnly)) lines = decodeBig5(file.read(4096)).split(QLatin1Char('\n'));
  // A file of blank lines counts as no file: joining drops the line breaks and trimming the
  // spaces.
  if (lines.isEmpty() || lines.join(QString()).trimmed().isEmpty()) {
    lines = {QStringLiteral("本程式 由 青松輸入法 提供"),
             QStringLiteral("聯絡方式 請看 安裝目錄 ê 說明"), QString(), QString()};
  }
  while (lines.size() < 4) lines.append(QString());
  // The constructor reads contact[0] to contact[3] unchecked, so there must be four lines here;
  // further ones are dropped.
  return lines.mid(0, 4);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              int width) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(left, top, width, 17);
  return l;
}

}  // namespace

Taboutbox1::Taboutbox1(QWidget* parent) : QDialog(parent) {
  setDialogLooks(this, "aboutbox1", QStringLiteral("lktv410.exe"), 12, QSize(379, 213));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setLineWidth(2);
  Panel1->setGeometry(8, 8, 363, 161);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 65, 57);
  // The icon may give a smaller pixmap than asked for; the scaled contents stretch it to the
  // label.
  ProgramIcon->setPixmap(programIcon().pixmap(65, 57));
  ProgramIcon->setScaledContents(true);

  ProductName = label(Panel1, "ProductName", QStringLiteral("青松輸入法 對照表輸入 詞庫製作 程式"),
                      88, 16, 265);
  Version = label(Panel1, "Version", QStringLiteral("Version 4.10"), 88, 40, 265);
  Comments = label(Panel1, "Comments", QStringLiteral("聯絡"), 8, 80, 60);
  const QStringList contact = contactLines();
  Label1 = label(Panel1, "Label1", contact[0], 88, 80, 265);
  Label2 = label(Panel1, "Label2", contact[1], 88, 98, 265);
  Label3 = label(Panel1, "Label3", contact[2], 88, 116, 265);
  Label4 = label(Panel1, "Label4", contact[3], 88, 134, 265);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(152, 178, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}
