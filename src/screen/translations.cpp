#include "screen/translations.h"

#include "shell/log.h"

#include <QFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace kiosk {
namespace {

// A failure of the load, carrying the description for the one error line.
struct LoadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw LoadFailure("cannot open '" + path.toStdString() + "': " + file.errorString().toStdString());
  }
  return file.readAll();
}

// Strict UTF-8: a byte-order mark is refused (the file's form has none), and so is any byte
// sequence that is not UTF-8 rather than being replaced.
std::string utf8_text(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) throw LoadFailure("the file begins with a UTF-8 byte-order mark");
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw LoadFailure("the file is not valid UTF-8");
  return text.toStdString();
}

Translations table_from_json(const nlohmann::json& document) {
  if (!document.is_object()) throw LoadFailure("the top level is not an object");
  Translations table;
  for (const auto& [language, entries] : document.items()) {
    if (!entries.is_object()) throw LoadFailure("language '" + language + "' is not an object");
    QHash<QString, QString>& texts = table[QString::fromStdString(language)];
    for (const auto& [key, text] : entries.items()) {
      if (!text.is_string()) {
        throw LoadFailure("the text of '" + key + "' in language '" + language + "' is not a string");
      }
      texts.insert(QString::fromStdString(key), QString::fromStdString(text.get<std::string>()));
    }
  }
  return table;
}

}  // namespace

Translations read_translations(const QString& path) {
  try {
    const std::string text = utf8_text(read_bytes(path));
    // The parser's own message (position and cause) is the useful description here.
    Translations table = table_from_json(nlohmann::json::parse(text));
    log::info("Translations loaded successfully");
    return table;
  } catch (const std::exception& failure) {
    log::error(std::string("Error loading translations: ") + failure.what());
    return {};
  }
}

QString starting_language(const Translations& table, const QString& code) {
  if (table.contains(code)) return code;
  // An empty table is the load's failure, already logged with its cause: the code is not what is
  // wrong, and saying so would send the staff to the configuration instead of the file.
  if (table.isEmpty()) return QString::fromLatin1(kFallbackLanguage);
  log::warning(QStringLiteral("Unknown default_language '") + code + QStringLiteral("': the kiosk starts in English"));
  return QString::fromLatin1(kFallbackLanguage);
}

QString lookup_translation(const Translations& table, const QString& language, const QString& key) {
  const auto language_entry = table.constFind(language);
  if (language_entry != table.constEnd()) {
    const auto text = language_entry->constFind(key);
    if (text != language_entry->constEnd()) return *text;
  }
  log::warning(QStringLiteral("Translation not found for key: '") + key + QStringLiteral("' in language: ") +
               language);
  // A customer reads the English text rather than a program's key; the key only when English
  // lacks it too.
  const auto english = table.constFind(QString::fromLatin1(kFallbackLanguage));
  if (english != table.constEnd()) {
    const auto text = english->constFind(key);
    if (text != english->constEnd()) return *text;
  }
  return key;
}

}  // namespace kiosk
