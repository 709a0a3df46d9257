#pragma once
// The list text of log lines and failure texts: ['a', 'b'], each item in single quotes,
// every backslash doubled (so Windows paths read C:\\Kiosk\\...).

#include <QString>
#include <QStringList>

namespace kiosk {

// "[]" for an empty list.
QString list_text(const QStringList& items);

}  // namespace kiosk
