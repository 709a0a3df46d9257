#pragma once
// The translation table read from DTLang.json: language code to key to text. Empty when the
// file could not be loaded. Read-only after loading. A text with "{0}".."{3}" is filled after its
// lookup with fill_placeholders (shell/placeholder_text.h, so the check-in processor can use it).

#include "shell/placeholder_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kiosk {

using Translations = QHash<QString, QHash<QString, QString>>;

// Reads the table from `path`: UTF-8 without a byte-order mark, one JSON object of language
// objects of string texts. Logs "Translations loaded successfully" on success. Any failure
// (missing or unreadable file, a byte-order mark, bytes that are not UTF-8, text that is not
// JSON, or JSON of another shape) logs "Error loading translations: {description}" and gives an
// empty table. Never throws.
Translations read_translations(const QString& path);

// The language whose texts stand in for a missing language or a missing translation.
inline constexpr char kFallbackLanguage[] = "en";

// The language in force for a configured `default_language`: the code itself when the table
// holds it; otherwise English (kFallbackLanguage), with the one warning "Unknown
// default_language '{code}': the kiosk starts in English" when the table holds other languages.
// An empty table (the file did not load, and read_translations said why) gives English quietly.
QString starting_language(const Translations& table, const QString& code);

// The text of `key` in `language`. When the language or the key is missing, logs the warning
// "Translation not found for key: '{key}' in language: {language}" and gives the English text
// of the key, or the key unchanged when English lacks it too.
QString lookup_translation(const Translations& table, const QString& language, const QString& key);

}  // namespace kiosk
