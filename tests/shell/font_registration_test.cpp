// The kiosk's own faces: the style sheet's families resolve to them, Chinese texts take their
// glyphs from the CJK face, and a missing or broken face is reported, not fatal.
#include "shell/font_registration.h"

#include "shell/test_data.h"
#include "support/log_capture.h"

#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::build_path;
using testing::source_path;

// The families of the faces Qt draws the runs of `text` with, in `font`, in lower case (family
// names are matched without regard to case), sorted (runs come grouped by face, not in text
// order) and joined by "|".
std::string run_families(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName().toLower();
  families.sort();
  return families.join(QLatin1Char('|')).toStdString();
}

std::string families(QStringList names) {
  for (QString& name : names) name = name.toLower();
  names.sort();
  return names.join(QLatin1Char('|')).toStdString();
}

QString read_style_sheet() {
  QFile file(source_path("resources/style.qss"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(FontRegistration, StyleSheetFamiliesResolveToTheKiosksOwnFaces) {
  const RegisteredFonts fonts = register_kiosk_fonts(build_path("bin/fonts/arial.ttf"));
  EXPECT_EQ(fonts.latin_family, QStringLiteral("Liberation Sans"));
  EXPECT_EQ(fonts.cjk_family, QStringLiteral("WenQuanYi Micro Hei"));

  const QString style = read_style_sheet();
  ASSERT_FALSE(style.isEmpty());
  QLabel label;
  label.setStyleSheet(style);
  label.ensurePolished();
  EXPECT_EQ(QFontInfo(label.font()).family().toLower(), fonts.latin_family.toLower());

  // Latin text, then the Chinese of the home page: each from the kiosk's own face.
  struct Case {
    const char* label;
    QString text;
    QString family;
  };
  const Case cases[] = {
      {"Latin", QStringLiteral("Check-In"), fonts.latin_family},
      {"Simplified Chinese", QStringLiteral("欢迎"), fonts.cjk_family},
      {"Traditional Chinese", QStringLiteral("歡迎"), fonts.cjk_family},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run_families(c.text, label.font()), families({c.family}));
  }
  // "Arial", as deployments' own style sheets name it, finds the same faces.
  QFont arial(QStringLiteral("Arial"));
  EXPECT_EQ(run_families(QStringLiteral("A欢"), arial), families({fonts.latin_family, fonts.cjk_family}));
}

TEST(FontRegistration, AMissingOrBrokenFaceIsReportedAndLeftOut) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString latin = folder.filePath(QStringLiteral("arial.ttf"));

  // The Latin face alone: no CJK face beside it.
  ASSERT_TRUE(QFile::copy(build_path("bin/fonts/arial.ttf"), latin));
  {
    testing::LogCapture log;
    const RegisteredFonts fonts = register_kiosk_fonts(latin);
    EXPECT_EQ(fonts.latin_family, QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(fonts.cjk_family.isEmpty());
    EXPECT_TRUE(log.contains_prefix(QStringLiteral("WARNING - No CJK font beside "))) << log.lines().join('\n').toStdString();
  }

  // Files that are no fonts at all.
  for (const QString& path : {latin, folder.filePath(QString::fromLatin1(kCjkFontFile))}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a font");
  }
  testing::LogCapture log;
  const RegisteredFonts fonts = register_kiosk_fonts(latin);
  EXPECT_TRUE(fonts.latin_family.isEmpty());
  EXPECT_TRUE(fonts.cjk_family.isEmpty());
  EXPECT_EQ(log.with_prefix(QStringLiteral("WARNING - Cannot load the font ")).size(), 2) << log.lines().join('\n').toStdString();
}

}  // namespace
}  // namespace kiosk
