#include "shell/log_mask.h"

#include <QStringList>

namespace kiosk::log {

QString masked_name(QStringView name) {
  QStringList initials;
  for (const QStringView word : name.split(u' ', Qt::SkipEmptyParts)) {
    // A letter outside the basic plane is two halves: both go, or the initial is half a letter.
    const qsizetype width = word.size() >= 2 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
    initials << word.left(width).toString().toUpper() + QLatin1Char('.');
  }
  return initials.join(QLatin1Char(' '));
}

QString masked_digits(QStringView text) {
  QString masked;
  masked.reserve(text.size());
  for (const QChar c : text) {
    if (c.isLowSurrogate()) continue;  // the star went in for its high half
    masked += c.isLetterOrNumber() || c.isHighSurrogate() ? QLatin1Char('*') : c;
  }
  return masked;
}

}  // namespace kiosk::log
