/*
 * Builds skin paths from the resources folder plus kSkinFolder and loads pictures, the icon and
 * the style sheet from them; Apply installs the sheet and icon on the application.
 */
#include "gui/skin.h"

#include <QApplication>
#include <QFile>

#include "gui/skin_metrics.h"
#include "platform/folders.h"

namespace app::skin {
namespace {

QString SkinFolder() {
  return QString::fromStdString(platform::ResourcesFolder()) + kSkinFolder;
}

}  // namespace

QString PicturePath(const QString& name) {
  return SkinFolder() + name;
}

QPixmap Picture(const QString& name) {
  return QPixmap(PicturePath(name));
}

QString StyleSheet() {
  QFile file(QString::fromStdString(platform::ResourcesFolder()) + kStyleSheetFile);
  // An unreadable sheet gives an empty string, which leaves Qt's default look.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QString sheet = QString::fromUtf8(file.readAll());
  QString folder = SkinFolder();
  // Drops the trailing slash of kSkinFolder so "@SKIN@/name" becomes ".../skin/name" without a
  // doubled slash.
  folder.chop(1);  // the sheet writes "@SKIN@/name"
  return sheet.replace("@SKIN@", folder);
}

void Apply(QApplication& application) {
  application.setStyleSheet(StyleSheet());
  application.setWindowIcon(AppIcon());
}

QIcon AppIcon() {
  return QIcon(PicturePath(kAppIconPicture));
}

}  // namespace app::skin
