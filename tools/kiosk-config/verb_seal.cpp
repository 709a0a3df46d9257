// kiosk-config seal [--key KEY] PLAIN.json OUT.json: writes the kiosk's encrypted_config.json
// from a plain one, every secret member (each store's password, checkin.password,
// dialpad.api_key) replaced by its token, everything else and the member order unchanged.
#include "command_line.h"
#include "verbs.h"

#include "shell/config.h"
#include "shell/fernet.h"

#include <QSaveFile>

#include <exception>

namespace kiosk::config_tool {
namespace {

// Replaces parent[member] by its token; the description of what is wrong otherwise.
std::optional<std::string> seal_member(Config& parent, const char* member, const std::string& where,
                                       const fernet::Key& key) {
  const auto found = parent.find(member);
  if (found == parent.end()) return "missing member '" + std::string(member) + "' " + where;
  if (!found->is_string()) return "member '" + std::string(member) + "' " + where + " is not a JSON string";
  const std::string plain = found->get<std::string>();
  if (!is_utf8(plain)) return "member '" + std::string(member) + "' " + where + " is not valid UTF-8";
  *found = fernet::encrypt(key, plain);
  return std::nullopt;
}

std::optional<std::string> seal_all(Config& document, const fernet::Key& key) {
  for (const char* section : {"stores", "checkin", "dialpad"}) {
    if (!document.contains(section)) return "missing member '" + std::string(section) + "'";
    if (!document[section].is_object()) return "member '" + std::string(section) + "' is not a JSON object";
  }
  for (auto& [store_id, store] : document["stores"].items()) {
    if (!store.is_object()) return "store entry '" + store_id + "' is not a JSON object";
    if (auto problem = seal_member(store, "password", "in store '" + store_id + "'", key)) return problem;
  }
  if (auto problem = seal_member(document["checkin"], "password", "in 'checkin'", key)) return problem;
  return seal_member(document["dialpad"], "api_key", "in 'dialpad'", key);
}

}  // namespace

int verb_seal(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_option;
  try {
    key_option = take_option(args, "--key");
  } catch (const UsageError& e) {
    return usage_error("seal", e.what());
  }
  if (args.size() != 2) return usage_error("seal", "give PLAIN.json and OUT.json");
  const QString plain_path = QString::fromStdString(args[0]);
  const QString out_path = QString::fromStdString(args[1]);

  const std::string key_text = choose_key(key_option);
  if (key_text.empty()) return failure("seal", "no key: give --key KEY or set KIOSK_ENCRYPTION_KEY");
  const std::optional<fernet::Key> key = fernet::parse_key(key_text);
  if (!key) return failure("seal", "the key is malformed: it must be 44 characters of URL-safe Base64 (32 bytes)");

  try {
    // UTF-8 on every platform, with or without Notepad's byte-order mark, comments allowed (as
    // kiosk-config template writes them). The output is ASCII, which the kiosk reads the same in
    // any system encoding.
    Config document = read_plain_config_file(plain_path, true);
    if (auto problem = seal_all(document, *key)) return failure("seal", args[0] + ": " + *problem);

    // ASCII only: the kiosk reads the file in the system's encoding, which on Windows is not UTF-8.
    const std::string text = document.dump(2, ' ', true) + "\n";
    QSaveFile out(out_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) !=
                                               static_cast<qint64>(text.size()) || !out.commit()) {
      return failure("seal", "cannot write " + args[1] + ": " + out.errorString().toStdString());
    }
    // Proof that the kiosk will take it: decrypt it back the way the kiosk does.
    decrypt_config(read_config_file(out_path), key_text);
  } catch (const std::exception& e) {
    return failure("seal", e.what());
  }
  return 0;
}

}  // namespace kiosk::config_tool
