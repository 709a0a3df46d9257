#include "shell/font_registration.h"

#include "shell/log.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace kiosk {

namespace {

// The first family of the font file at `path`, or empty text when Qt cannot load it.
QString register_face(const QString& path) {
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.front();
}

void add_substitutes(const QString& family, const QStringList& substitutes) {
  QStringList missing;
  const QStringList present = QFont::substitutes(family);
  for (const QString& substitute : substitutes) {
    if (!substitute.isEmpty() && substitute != family && !present.contains(substitute)) missing << substitute;
  }
  if (!missing.isEmpty()) QFont::insertSubstitutions(family, missing);
}

}  // namespace

RegisteredFonts register_kiosk_fonts(const QString& latin_path) {
  RegisteredFonts fonts;
  fonts.latin_family = register_face(latin_path);
  if (fonts.latin_family.isEmpty()) log::warning(QStringLiteral("Cannot load the font ") + latin_path);

  const QString cjk_path =
      QDir::toNativeSeparators(QFileInfo(latin_path).dir().filePath(QString::fromLatin1(kCjkFontFile)));
  if (QFileInfo::exists(cjk_path)) {
    fonts.cjk_family = register_face(cjk_path);
    if (fonts.cjk_family.isEmpty()) log::warning(QStringLiteral("Cannot load the font ") + cjk_path);
  } else {
    log::warning(QStringLiteral("No CJK font beside ") + latin_path + QStringLiteral(": Chinese texts use a system font"));
  }

  // A substitute takes over a family the system lacks (Arial on Debian and under Wine) and is the
  // first place Qt looks for a glyph the family lacks (the Chinese texts), before system fonts.
  add_substitutes(QStringLiteral("Arial"), {fonts.latin_family, fonts.cjk_family});
  if (!fonts.latin_family.isEmpty()) add_substitutes(fonts.latin_family, {fonts.cjk_family});
  return fonts;
}

}  // namespace kiosk
