// kiosk-config check [--key KEY] [--connect] [FILE]: reads a configuration with the kiosk's own
// code and reports every problem it finds, not just the first. Never prints a decrypted value.
#include "command_line.h"
#include "deployment_check.h"
#include "verbs.h"

#include "checkin/printer_settings.h"
#include "receipt/printer_address.h"
#include "shell/config.h"
#include "shell/fernet.h"
#include "shell/list_text.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QVariant>

#include <cstdio>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>

namespace kiosk::config_tool {
namespace {

// Picks one configuration file, loads it and gathers what is wrong with it into lists that are
// printed together at the end. verb_check drives the run: it compares a plain UTF-8 read with the
// kiosk's own read, lets the deployment checks fill a Findings, then hands a copy of the document
// and the key to Check, which walks the members. The key, document and Findings problems are
// joined in that order, and a single one makes the exit status 1. Databases are contacted only
// when that joined list is empty and --connect was given.
class Check {
 public:
  Check(Config document, std::optional<fernet::Key> key, std::string key_text)
      : document_(std::move(document)), key_(std::move(key)), key_text_(std::move(key_text)) {}

  // Empty until run() has been called; a second run() would append the same problems again. The
  // reference is valid only while this Check lives.
  const std::vector<std::string>& problems() const { return problems_; }

  // Looks up the three sections first, so a missing one is reported once and its members are then
  // skipped through the null pointer. The pointers refer into document_, which must not gain or
  // lose members until run() is done.
  void run() {
    const Config* stores = object("stores", document_);
    const Config* checkin = object("checkin", document_);
    const Config* dialpad = object("dialpad", document_);
    if (stores != nullptr) {
      for (const auto& [store_id, store] : stores->items()) {
        if (!store.is_object()) {
          report("store entry '" + store_id + "' is not a JSON object");
          continue;
        }
        // Checked for every store, not just the kiosk's own; the other members of a store are
        // checked only for the kiosk's own one, in own_store().
        token(store, "password", "in store '" + store_id + "'");
      }
    }
    if (checkin != nullptr) {
      token(*checkin, "password", "in 'checkin'");
      for (const char* member : {"host", "database", "user"}) text(*checkin, member, "in 'checkin'");
    }
    if (dialpad != nullptr) {
      token(*dialpad, "api_key", "in 'dialpad'");
      // Only their presence counts: a number or null passes here, unlike the text members above.
      for (const char* member : {"from_number", "user_id", "sender_group_id"}) present(*dialpad, member, "in 'dialpad'");
    }
    // Called even when stores is null, so that a missing or non-text store_id is still reported in
    // the same run.
    own_store(stores);
    text(document_, "default_language", "");
    // contains() has to come first: operator[] on this non-const document would insert a null
    // 'version' if there were none.
    if (document_.contains("version") && !document_["version"].is_string()) {
      report("'version' is not a JSON string: the update check cannot compare it");
    }
    time_zone();
    printer();
  }

 private:
  void report(const std::string& problem) { problems_.push_back(problem); }

  // Puts the blank before a place only when there is one: "in 'checkin'" becomes " in 'checkin'",
  // while an empty place, used for top-level members, leaves the message without a trailing blank.
  static std::string in(const std::string& where) { return where.empty() ? std::string() : " " + where; }

  // Returns a pointer into parent, or null after reporting why. Callers therefore treat null as
  // already reported and stay silent about it.
  const Config* object(const char* member, const Config& parent) {
    const auto found = parent.find(member);
    if (found == parent.end()) {
      report("missing member '" + std::string(member) + "'");
      return nullptr;
    }
    if (!found->is_object()) {
      report("member '" + std::string(member) + "' is not a JSON object");
      return nullptr;
    }
    return &*found;
  }

  bool present(const Config& parent, const char* member, const std::string& where) {
    if (parent.contains(member)) return true;
    report("missing member '" + std::string(member) + "'" + in(where));
    return false;
  }

  void text(const Config& parent, const char* member, const std::string& where) {
    // present() must be on the left: at() throws for a missing member, and the short circuit also
    // keeps one member from being reported twice.
    if (present(parent, member, where) && !parent.at(member).is_string()) {
      report("member '" + std::string(member) + "'" + in(where) + " is not a JSON string");
    }
  }

  // The plain text is dropped at once: only whether it decrypts is of interest here.
  void token(const Config& parent, const char* member, const std::string& where) {
    if (!present(parent, member, where)) return;
    const Config& value = parent.at(member);
    if (!value.is_string()) {
      report("member '" + std::string(member) + "'" + in(where) + " is not a JSON string");
      return;
    }
    // Placed after the presence and type tests, so those problems are still found without a usable
    // key.
    if (!key_) return;  // the key problem is reported once
    // Caught per token, so one that fails to decrypt does not hide the problems that follow it.
    try {
      (void)decrypt_value(key_text_, value.get<std::string>());
    } catch (const ConfigError& e) {
      report("'" + std::string(member) + "'" + in(where) + " does not decrypt with this key: " + e.what());
    }
  }

  void own_store(const Config* stores) {
    if (!present(document_, "store_id", "")) return;
    const Config& store_id = document_["store_id"];
    if (!store_id.is_string()) {
      // Store entries are named by text, so the number 12 would not match an entry named "12".
      report("'store_id' is not a JSON string, so it finds no store entry");
      return;
    }
    // object() has already reported why there are no stores.
    if (stores == nullptr) return;
    const std::string id = store_id.get<std::string>();
    const auto store = stores->find(id);
    if (store == stores->end()) {
      report("store_id '" + id + "' has no entry in 'stores'");
      return;
    }
    if (!store->is_object()) return;  // already reported
    // The password is left out because run() has tested it with those of the other stores.
    for (const char* member : {"host", "database", "user", "store"}) text(*store, member, "in store '" + id + "'");
  }

  void time_zone() {
    const auto zone = document_.find("client_timezone");
    if (zone == document_.end() || zone->is_null()) return;  // the kiosk then uses America/New_York
    if (!zone->is_string()) {
      report("'client_timezone' is not a JSON string");
      return;
    }
    const std::string name = zone->get<std::string>();
    // The answer depends on the time zones Qt knows on the machine that runs the check.
    if (!QTimeZone::isTimeZoneIdAvailable(QByteArray::fromStdString(name))) {
      report("unknown client_timezone '" + name + "'");
    }
  }

  void printer() {
    const Config* section = object("printer", document_);
    if (section == nullptr) return;
    // A null ip, like a missing one, is the kiosk's on-screen receipt.
    if (section->contains("ip") && !section->at("ip").is_string() && !section->at("ip").is_null()) {
      report("'ip' in 'printer' is not a JSON string");
    } else if (section->contains("ip") && section->at("ip").is_string()) {
      const QString ip = QString::fromStdString(section->at("ip").get<std::string>());
      // The comparison is case-sensitive, so "Virtual" is not taken for the on-screen setting and
      // is reported as a bad address.
      if (!ip.isEmpty() && ip != QLatin1String("virtual") && !is_ipv4_address(ip)) {
        report("'ip' '" + ip.toStdString() +
               "' in 'printer' is not an IPv4 address: host names are not looked up, so every receipt would "
               "go on screen");
      }
    }
    // Takes the whole document, not the section. An error adds one problem and the port is still
    // examined afterwards.
    try {
      (void)read_printer_settings(document_);
    } catch (const PrinterSettingsError& e) {
      report(e.what());
    }
    if (section->contains("port")) {
      if (const std::optional<std::string> problem = port_problem(section->at("port"))) report(*problem);
    }
  }

  // The kiosk's own port rules: a whole number, text of digits such as "9100", or null (no
  // printer). What the receipt printing would refuse is a problem, and so is a port that no
  // connection can ever reach (the kiosk would then always fall back to the on-screen receipt).
  static std::optional<std::string> port_problem(const Config& port) {
    QVariant value;
    if (port.is_null()) return std::nullopt;
    // Must precede the signed test, which is also true for unsigned numbers: 9223372036854775808
    // does not fit a signed 64-bit integer and would turn negative there.
    if (port.is_number_unsigned()) {
      value = QVariant::fromValue(static_cast<qulonglong>(port.get<std::uint64_t>()));
    } else if (port.is_number_integer()) {
      value = QVariant::fromValue(static_cast<qlonglong>(port.get<std::int64_t>()));
    } else if (port.is_number_float()) {
      value = QVariant(port.get<double>());
    } else if (port.is_string()) {
      value = QVariant(QString::fromStdString(port.get<std::string>()));
    } else {
      // Reached by true, false, arrays and objects.
      return "'port' in 'printer' is not a whole number";
    }
    std::optional<long long> number;
    try {
      number = network_printer_port(QStringLiteral("printer"), value);
    } catch (const std::invalid_argument&) {
      return "'port' in 'printer' is not a whole number";
    }
    // 9100 passes, while 0 and 70000 are reported. No number at all means no printer, which is not
    // a problem.
    if (number && (*number < 1 || *number > 65535)) {
      return "'port' " + std::to_string(*number) + " in 'printer' is outside 1 to 65535";
    }
    return std::nullopt;
  }

  Config document_;
  std::optional<fernet::Key> key_;
  std::string key_text_;
  std::vector<std::string> problems_;
};

// FILE when given; else the file the kiosk would read: its copy in the data directory, or on a
// first run the first source it would copy from (nothing is copied here).
std::optional<QString> file_to_check(const Arguments& args) {
  // A given FILE is taken without testing that it exists; the search never falls back to the
  // kiosk's own locations in its place.
  if (!args.empty()) return QString::fromStdString(args.front());
  if (QFileInfo::exists(config_file_path())) return config_file_path();
  for (const QString& source : config_sources()) {
    if (QFileInfo::exists(source)) return source;
  }
  return std::nullopt;
}

}  // namespace

// Returns 1 when a problem was found; with --connect and no problems, the status comes from the
// database check.
int verb_check(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_option;
  bool connect = false;
  try {
    key_option = take_option(args, "--key");
    connect = take_flag(args, "--connect");
  } catch (const UsageError& e) {
    return usage_error("check", e.what());
  }
  if (args.size() > 1) return usage_error("check", "give at most one FILE");
  for (const std::string& arg : args) {
    // Without this a mistyped option such as "--conect" would be taken for the name of the file.
    if (arg.rfind("--", 0) == 0) return usage_error("check", "unknown option " + arg);
  }

  const std::optional<QString> path = file_to_check(args);
  if (!path) {
    std::printf("problem: Config file not found in any of the expected locations: %s\n",
                list_text(config_sources()).toUtf8().constData());
    return 1;
  }
  std::printf("Checking %s\n", path->toUtf8().constData());

  Findings findings;
  // Read as UTF-8, with or without a byte-order mark, whatever this system's encoding: then
  // whether the kiosk, which reads its file in the system's encoding, sees the same.
  Config document;
  try {
    document = read_plain_config_file(*path);
  } catch (const ConfigError& e) {
    std::printf("problem: %s\n", e.what());
    // Stops here because the later checks need a parsed document.
    return 1;
  }
  try {
    // The throw sends a differing document to the same handler as a failed read, so either case
    // gives one problem and the check goes on.
    if (read_config_file(*path) != document) throw ConfigError("it reads differently");
  } catch (const ConfigError&) {
    findings.problems.push_back(
        "the kiosk reads its file in this system's encoding and would not read this one as written (a byte-order mark "
        "or letters outside ASCII): write it with 'kiosk-config seal', whose output is ASCII only");
  }
  check_configuration_copies(*path, findings);
  check_deployment_settings(findings);
  check_language(document, findings);

  std::vector<std::string> problems;
  const std::string key_text = choose_key(key_option);
  // Assigned inside the else-if condition below. It stays empty for an absent or malformed key,
  // which is how Check knows to leave the tokens undecrypted.
  std::optional<fernet::Key> key;
  if (key_text.empty()) {
    problems.push_back("the encryption key is not set (--key, KIOSK_ENCRYPTION_KEY or deployment.ini): tokens not checked");
  } else if (!(key = fernet::parse_key(key_text))) {
    // 32 bytes make 44 characters: ten groups of three bytes give 40, and the last two bytes give
    // three more and one '='.
    problems.push_back("the encryption key is malformed (44 characters of URL-safe Base64 expected): tokens not checked");
  }
  Check check(document, key, key_text);
  check.run();
  problems.insert(problems.end(), check.problems().begin(), check.problems().end());
  problems.insert(problems.end(), findings.problems.begin(), findings.problems.end());

  // Warnings are printed but do not change the exit status.
  for (const std::string& warning : findings.warnings) std::printf("warning: %s\n", warning.c_str());
  for (const std::string& problem : problems) std::printf("problem: %s\n", problem.c_str());
  if (!problems.empty()) {
    std::printf("%zu problem(s) found\n", problems.size());
    if (connect) std::printf("database check skipped: fix the problems above first\n");
    std::fflush(stdout);
    return 1;
  }
  std::printf("No problems found\n");
  // Flushed before connecting, because the connection functions log to standard error and their
  // lines could otherwise appear ahead of this result.
  std::fflush(stdout);
  if (!connect) return 0;
  try {
    // The key is known to be present and well formed here, since either fault would have been a
    // problem above.
    return check_database_connections(decrypt_config(document, key_text));
  } catch (const std::exception& e) {
    return failure("check", e.what());
  }
}

}  // namespace kiosk::config_tool
