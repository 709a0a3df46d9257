/*
 * Turns the sealed JSON file on disk into a configuration whose secrets are plain text in memory.
 * load_encrypted_config drives the work: locate_config settles the path, read_config_file parses
 * what is there, and decrypt_config swaps each secret's token for its text through decrypt_member
 * and decrypt_value. The decrypted document is not written back to disk. Failures detected here
 * leave through fail() as ConfigError, except a missing file, which has a type of its own.
 */
#include "shell/config.h"

#include "shell/data_directory.h"
#include "shell/fernet.h"
#include "shell/list_text.h"
#include "shell/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kiosk {
namespace {

constexpr auto kConfigName = "encrypted_config.json";

QString quoted(const std::string& name) { return QStringLiteral("'%1'").arg(QString::fromStdString(name)); }

[[noreturn]] void fail(const QString& description) { throw ConfigError(description.toStdString()); }

fernet::Key parse_key_or_fail(const std::string& encryption_key) {
  if (encryption_key.empty()) {
    fail(QStringLiteral("The encryption key is not set (KIOSK_ENCRYPTION_KEY or deployment.ini)"));
  }
  std::optional<fernet::Key> key = fernet::parse_key(encryption_key);
  if (!key) {
    // 32 bytes are ten groups of three with two left over; Base64 writes 4 characters for each
    // group and 4 for the rest, so 10 * 4 + 4 = 44, the last one being padding.
    fail(QStringLiteral("The encryption key is malformed: it must be 32 bytes in URL-safe Base64 with padding "
                        "(44 characters)"));
  }
  return *key;
}

// Copies `source` to `destination` keeping its modification and access times, read before the
// copy reads the file.
void copy_keeping_times(const QString& source, const QString& destination) {
  const QFileInfo info(source);
  const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
  const QDateTime accessed = info.fileTime(QFileDevice::FileAccessTime);
  QFile file(source);
  if (!file.copy(destination)) {
    fail(QStringLiteral("Cannot copy %1 to %2: %3").arg(source, destination, file.errorString()));
  }
  QFile copy(destination);
  // ReadWrite opens the copy without emptying it, which WriteOnly alone would do; setFileTime
  // needs the file open.
  if (!copy.open(QIODevice::ReadWrite) || !copy.setFileTime(modified, QFileDevice::FileModificationTime) ||
      !copy.setFileTime(accessed, QFileDevice::FileAccessTime)) {
    // close() clears the error text, so it is taken first. The file is closed before its removal
    // because Windows does not delete one that is still open here.
    const QString why = copy.errorString();
    copy.close();
    QFile::remove(destination);  // a copy without its times would pass for the original next run
    fail(QStringLiteral("Cannot keep the file times of %1 on %2: %3").arg(source, destination, why));
  }
}

// The configuration path, copying the first existing source there on the first run.
QString locate_config() {
  const QString directory = data_directory();
  if (!QDir().mkpath(directory)) fail(QStringLiteral("Cannot create the data directory %1").arg(directory));
  const QString path = config_file_path();
  // A file already in the data directory wins, so later edits to a source have no effect until
  // this one is removed.
  if (QFileInfo::exists(path)) return path;

  const QStringList sources = config_sources();
  for (const QString& source : sources) {
    if (!QFileInfo::exists(source)) continue;
    copy_keeping_times(source, path);
    log::info(QStringLiteral("Copied config from %1 to %2").arg(source, path));
    return path;
  }
  // This type does not derive from ConfigError, so a handler for that one alone lets a missing
  // file pass through.
  throw ConfigNotFoundError(
      QStringLiteral("Config file not found in any of the expected locations: %1").arg(list_text(sources)).toStdString());
}

// The token at `parent[member]` replaced by its plain text; `where` names the parent in failure
// texts ("in 'checkin'").
void decrypt_member(Config& parent, const char* member, const QString& where, const std::string& encryption_key) {
  const auto found = parent.find(member);
  if (found == parent.end()) fail(QStringLiteral("Missing member '%1' %2").arg(QLatin1String(member), where));
  if (!found->is_string()) {
    fail(QStringLiteral("Member '%1' %2 is not a JSON string").arg(QLatin1String(member), where));
  }
  // The assignment happens only after decrypt_value returns, so a rejected token stays as it was.
  // The short reason is wrapped with the member's place: "invalid token" for a store 12 becomes
  // "Cannot decrypt 'password' in store '12': invalid token".
  try {
    *found = decrypt_value(encryption_key, found->get<std::string>());
  } catch (const ConfigError& e) {
    fail(QStringLiteral("Cannot decrypt '%1' %2: %3").arg(QLatin1String(member), where, QString::fromStdString(e.what())));
  }
}

// Returns a reference into `document`, not a copy, so that decrypt_member changes the document
// itself. It holds only while no member is added or removed beside it: ordered_json keeps members
// in a vector, which may move them.
Config& object_member(Config& document, const char* member) {
  const auto found = document.find(member);
  if (found == document.end()) fail(QStringLiteral("Missing member '%1'").arg(QLatin1String(member)));
  if (!found->is_object()) fail(QStringLiteral("Member '%1' is not a JSON object").arg(QLatin1String(member)));
  return *found;
}

// Names only: after decryption the values include passwords, which must stay out of the log.
QString joined_keys(const Config& object) {
  QStringList names;
  for (const auto& item : object.items()) names << QString::fromStdString(item.key());
  return names.join(QStringLiteral(", "));
}

}  // namespace

QString config_file_path() {
  return QDir::toNativeSeparators(QDir(data_directory()).filePath(QString::fromLatin1(kConfigName)));
}

QStringList config_sources() {
  return {QString::fromLatin1(kConfigName),
          QDir::toNativeSeparators(
              QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kConfigName)))};
}

Config read_config_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got when reading breaks off, so the error state is what tells a
  // cut read from a whole one.
  if (file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  }
  QStringDecoder decoder(QStringConverter::System);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) fail(QStringLiteral("Cannot read %1: it is not text in the system's encoding").arg(path));

  // The false turns parser exceptions off: bad JSON gives a discarded value, reported below as
  // ConfigError instead of a library exception. toStdString hands the parser UTF-8, whatever the
  // file's encoding was.
  Config document = Config::parse(text.toStdString(), nullptr, false);
  if (document.is_discarded()) fail(QStringLiteral("%1 is not valid JSON").arg(path));
  if (!document.is_object()) fail(QStringLiteral("%1 does not hold a JSON object").arg(path));
  return document;
}

Config read_plain_config_file(const QString& path, bool comments) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Stateless makes a character cut off at the very end an error; otherwise the decoder would keep
  // its first bytes and wait for more. The decoded text serves this check alone, as the parser
  // gets the bytes themselves.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) fail(QStringLiteral("Cannot read %1: it is not UTF-8 text").arg(path));

  Config document = Config::parse(bytes.toStdString(), nullptr, false, comments);
  if (document.is_discarded()) fail(QStringLiteral("%1 is not valid JSON").arg(path));
  if (!document.is_object()) fail(QStringLiteral("%1 does not hold a JSON object").arg(path));
  return document;
}

// Taking `document` by value leaves a caller's own copy with its tokens; a failure halfway drops
// this one together with the secrets already decrypted.
Config decrypt_config(Config document, const std::string& encryption_key) {
  Config& stores = object_member(document, "stores");
  for (auto& [store_id, store] : stores.items()) {
    if (!store.is_object()) fail(QStringLiteral("Store entry %1 is not a JSON object").arg(quoted(store_id)));
    decrypt_member(store, "password", QStringLiteral("in store %1").arg(quoted(store_id)), encryption_key);
  }
  decrypt_member(object_member(document, "checkin"), "password", QStringLiteral("in 'checkin'"), encryption_key);
  decrypt_member(object_member(document, "dialpad"), "api_key", QStringLiteral("in 'dialpad'"), encryption_key);
  return document;
}

Config load_encrypted_config(const std::string& encryption_key) {
  const QString path = locate_config();
  log::info(QStringLiteral("Reading the configuration from %1").arg(path));
  // Called for its exception alone. Without it a bad key would surface later, worded as a failure
  // to decrypt some member.
  parse_key_or_fail(encryption_key);
  Config config = decrypt_config(read_config_file(path), encryption_key);

  QStringList names;
  for (const auto& item : config.items()) names << QString::fromStdString(item.key());
  log::info(QStringLiteral("Loaded configuration keys: %1").arg(list_text(names)));
  log::info(QStringLiteral("Checkin config keys: %1").arg(joined_keys(config["checkin"])));
  log::info(QStringLiteral("Stores config keys: %1").arg(joined_keys(config["stores"])));
  return config;
}

std::string decrypt_value(const std::string& encryption_key, const std::string& token) {
  const fernet::Key key = parse_key_or_fail(encryption_key);
  const std::optional<std::string> plain = fernet::decrypt(key, token);
  if (!plain) fail(QStringLiteral("invalid token"));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // decode() is lazy: the conversion, and so the check, happens only when its result is taken.
  const QString text = utf8.decode(QByteArrayView(plain->data(), static_cast<qsizetype>(plain->size())));
  if (utf8.hasError()) fail(QStringLiteral("the plain text is not valid UTF-8"));
  return *plain;
}

// Just an absent member gives the default; a version of null or a number comes back as it stands.
nlohmann::ordered_json get_version(const Config& config) {
  const auto found = config.find("version");
  return found == config.end() ? nlohmann::ordered_json("1.0") : *found;
}

}  // namespace kiosk
