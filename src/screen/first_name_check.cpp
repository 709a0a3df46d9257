#include "screen/first_name_check.h"

namespace kiosk {

QString comparable_name(QStringView name) {
  // Decomposed, an accented letter is its letter followed by combining marks, which then go.
  const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
  QString plain;
  plain.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing) continue;
    plain += c;
  }
  return plain.toCaseFolded().simplified();
}

bool same_first_name(QStringView typed, QStringView on_record) {
  const QString a = comparable_name(typed);
  return !a.isEmpty() && a == comparable_name(on_record);
}

}  // namespace kiosk
