/*
 * Builds the bracketed list in one pass, doubling backslashes in a copy of each item: C:\a comes
 * out as ['C:\\a'].
 */
#include "shell/list_text.h"

namespace kiosk {

QString list_text(const QStringList& items) {
  QString text = QStringLiteral("[");
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) text += QStringLiteral(", ");
    QString item = items[i];
    item.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text += QLatin1Char('\'') + item + QLatin1Char('\'');
  }
  return text + QLatin1Char(']');
}

}  // namespace kiosk
