/*
 * Builds the style sheet for the chosen reading aids from one source sheet, whose high-contrast
 * rules stand last, behind a marker. Those rules are kept or cut off first, then the font sizes of
 * what remains are enlarged.
 */
#include "screen/reading_aids.h"

#include <QRegularExpression>

#include <cmath>

namespace kiosk {
namespace {

// Where the high-contrast rules begin: the start of the comment line that holds the marker.
qsizetype high_contrast_start(const QString& sheet) {
  const qsizetype marker = sheet.indexOf(QString::fromUtf16(kHighContrastMarker));
  if (marker < 0) return -1;
  const qsizetype comment = sheet.lastIndexOf(QStringLiteral("/*"), marker);
  // Cutting at the marker itself would leave its comment's opening without an end.
  return comment >= 0 ? comment : marker;
}

QString with_larger_fonts(const QString& sheet, ReadingAids aids) {
  // Whole numbers in px or pt only; a size such as 1.5em stays as written.
  static const QRegularExpression font_size(QStringLiteral(R"((font-size\s*:\s*)(\d+)(px|pt))"));
  QString result;
  result.reserve(sheet.size());
  qsizetype done = 0;
  QRegularExpressionMatchIterator it = font_size.globalMatch(sheet);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    result += QStringView(sheet).mid(done, match.capturedStart() - done);
    result += match.captured(1) + QString::number(text_size(match.captured(2).toInt(), aids)) + match.captured(3);
    done = match.capturedEnd();
  }
  result += QStringView(sheet).mid(done);
  return result;
}

}  // namespace

int text_size(int size, ReadingAids aids) {
  if (!aids.large_text) return size;
  // Rounded up: at a scale of 1.25, 15 gives 18.75 and becomes 19.
  return static_cast<int>(std::ceil(size * kLargeTextScale));
}

QString design_style_sheet(const QString& sheet) {
  const qsizetype start = high_contrast_start(sheet);
  return start < 0 ? sheet : sheet.left(start);
}

QString reading_style_sheet(const QString& sheet, ReadingAids aids) {
  const QString rules = aids.high_contrast ? sheet : design_style_sheet(sheet);
  return aids.large_text ? with_larger_fonts(rules, aids) : rules;
}

}  // namespace kiosk
