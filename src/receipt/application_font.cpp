#include "receipt/application_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace kiosk {

ApplicationFont::ApplicationFont(const QString& path) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    throw FontLoadError("Loading a font needs a QGuiApplication");
  }
  id_ = QFontDatabase::addApplicationFont(path);
  const QStringList families = QFontDatabase::applicationFontFamilies(id_);
  if (id_ < 0 || families.isEmpty()) {
    if (id_ >= 0) QFontDatabase::removeApplicationFont(id_);
    throw FontLoadError("Cannot load the font " + path.toStdString());
  }
  family_ = families.front();
}

ApplicationFont::~ApplicationFont() {
  // The application may already be gone when a processor outlives it in a test's teardown.
  if (QCoreApplication::instance() != nullptr) QFontDatabase::removeApplicationFont(id_);
}

}  // namespace kiosk
