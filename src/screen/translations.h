#pragma once
// The translation table read from DTLang.json: language code to key to text. Empty when the
// file could not be loaded. Read-only after loading.

#include <QHash>
#include <QString>
#include <QStringList>

namespace kiosk {

using Translations = QHash<QString, QHash<QString, QString>>;

}  // namespace kiosk
