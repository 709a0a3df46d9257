#pragma once
// The kiosk's configuration: encrypted_config.json with every secret member decrypted in memory.
// Built once at start-up, owned by the main window, read-only afterwards.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace kiosk {

using Config = nlohmann::ordered_json;

// No configuration file anywhere. what() is the failure text ("Config file not found in any of
// the expected locations: [...]").
class ConfigNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every other configuration failure. what() describes it; a missing member is named in single
// quotes. Never carries a decrypted secret.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Finds (copying it into the data directory on the first run), reads and decrypts the
// configuration. Throws ConfigNotFoundError or ConfigError; never returns a partial record.
Config load_encrypted_config(const std::string& encryption_key);

// The plain text of one Fernet token. Throws ConfigError when the key is malformed, the token is
// rejected, or the plain text is not UTF-8.
std::string decrypt_value(const std::string& encryption_key, const std::string& token);

// The record's `version` member unchanged (normally text), or "1.0" when absent.
nlohmann::ordered_json get_version(const Config& config);

// The pieces of the load, for tools that examine a configuration without running the kiosk.

// The configuration's home: "encrypted_config.json" in the data directory (native separators).
QString config_file_path();

// The first-run sources in the order they are tried: the bare name (working directory), then the
// file beside the executable.
QStringList config_sources();

// Reads `path` as text in the system's encoding and parses it as a JSON object.
// Throws ConfigError when the file cannot be read, is not valid JSON or is not an object.
Config read_config_file(const QString& path);

// Reads `path` as UTF-8, with or without a byte-order mark, on every platform, and parses it as a
// JSON object; with `comments` true, // and /* */ comments are allowed (and dropped). This is how
// the deployment tools read a configuration that a person wrote (Notepad saves UTF-8 with a
// mark); the kiosk itself reads its sealed file with read_config_file. Throws ConfigError as
// read_config_file does, and when the bytes are not UTF-8.
Config read_plain_config_file(const QString& path, bool comments = false);

// `document` with every secret member decrypted (each store's password in file order, then
// checkin.password, then dialpad.api_key). Throws ConfigError at the first missing member,
// member of the wrong type or rejected token; nothing partly decrypted escapes.
Config decrypt_config(Config document, const std::string& encryption_key);

}  // namespace kiosk
