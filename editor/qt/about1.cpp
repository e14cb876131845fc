// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editor/qt/about1.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "editor/core/texts.h"
#include "editor/qt/big5text.h"
#include "editor/qt/looks.h"
#include "layout/layout.h"
#include "platform/paths.h"

namespace {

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
  ProgramIcon->setPixmap(programIcon().pixmap(65, 57));
  ProgramIcon->setScaledContents(true);

  ProductName = label(Panel1, "ProductName", QStringLiteral("青松輸入法 對照表輸入 詞庫製作 程式"),
                      88, 16, 265);
  Version = label(Panel1, "Version", QStringLiteral("Version 4.10"), 88, 40, 265);
  Comments = label(Panel1, "Comments", QStringLiteral("聯絡"), 8, 80, 60);
  const auto contact = contactLines(systemDriveLetter(), [](std::string_view big5) {
    return decodeBig5(QByteArray::fromRawData(big5.data(), static_cast<qsizetype>(big5.size())))
        .toStdString();
  });
  QLabel** lines[4] = {&Label1, &Label2, &Label3, &Label4};
  for (int i = 0; i < 4; ++i)
    *lines[i] = label(Panel1, QByteArray("Label" + QByteArray::number(i + 1)).constData(),
                      QString::fromStdString(contact[i]), 88, 80 + 18 * i, 265);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(152, 178, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}
