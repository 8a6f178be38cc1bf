/*
 * Builds the modal about dialog from labels and a button placed at fixed positions, then fills in
 * its texts and position when Prepare is called. The constructor keeps the three text labels as
 * members, so Prepare must run after construction. The caller supplies the title, version and
 * site; only the notice year comes from the clock. Activating the site link passes the URL to
 * OpenUrl.
 */
#include "gui/about_box.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>

#include "gui/desktop_actions.h"
#include "gui/skin.h"

namespace app {

// The year is a parameter so the text can be built for any year; Prepare passes the current
// calendar year from QDate.
std::string AboutNoticeText(int year) {
  return "Copyright (C) " + std::to_string(year) + " Vey Video Converter developers.";
}

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  // The size is fixed because every child is placed by absolute geometry and nothing reflows on
  // resize.
  setFixedSize(340, 187);
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setObjectName("imgIcon");
  icon->setPixmap(skin::AppIcon().pixmap(48, 48));
  icon->setGeometry(18, 22, 48, 48);

  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblProduct");
  lblTitle->setGeometry(80, 24, 250, 22);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);

  lblNotice = new QLabel(this);
  lblNotice->setObjectName("lblNotice");
  lblNotice->setGeometry(80, 54, 250, 36);
  lblNotice->setWordWrap(true);

  lblWebSite = new QLabel(this);
  lblWebSite->setObjectName("lblWebSite");
  lblWebSite->setGeometry(80, 98, 250, 20);
  lblWebSite->setTextFormat(Qt::RichText);
  // Link interaction is on but external links are not opened by Qt itself, so activation only
  // emits linkActivated, which the connection below hands to OpenUrl.
  lblWebSite->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(lblWebSite, &QLabel::linkActivated, this,
          [](const QString& link) { OpenUrl(link.toStdString()); });

  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("btnOk");
  ok->setGeometry(130, 140, 80, 26);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::Prepare(const std::string& title, const std::string& version,
                        const std::string& webSite) {
  // Title and version are joined with no separator, so any space must come from the caller's
  // strings.
  lblTitle->setText(QString::fromStdString(title + version));
  lblNotice->setText(QString::fromStdString(AboutNoticeText(QDate::currentDate().year())));
  // Escaping before the site goes into both the href and the visible text keeps characters such as
  // & or quotes from breaking the anchor markup.
  const QString site = QString::fromStdString(webSite).toHtmlEscaped();
  lblWebSite->setText(QString("<a href=\"%1\">%1</a>").arg(site));
  // Without an owner the dialog keeps Qt's default placement.
  if (parentWidget() != nullptr) {
    const QRect owner = parentWidget()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace app
