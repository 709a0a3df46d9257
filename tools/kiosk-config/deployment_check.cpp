/*
 * Examines the deployment settings, the configuration files lying about and the default language,
 * and appends one sentence per finding to the caller's Findings. The three checks share nothing
 * but that object and only append to it, so they can run in any order. The messages name settings,
 * paths and language codes, but do not repeat the PIN hash or the public key they judge.
 */
#include "deployment_check.h"

#include "shell/data_directory.h"
#include "shell/deployment_settings.h"
#include "shell/ed25519.h"
#include "shell/language_codes.h"
#include "shell/staff_pin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kiosk::config_tool {
namespace {

std::string where_settings_live() {
  return "the environment or " +
         QDir::toNativeSeparators(QDir(data_directory()).filePath(QStringLiteral("deployment.ini"))).toStdString();
}

// SHA-256 of the file's bytes, read through the device rather than loaded whole. A file that
// cannot be opened gives an empty array, which no real digest equals.
QByteArray digest_of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result();
}

}  // namespace

void check_deployment_settings(Findings& findings) {
  const DeploymentSettings settings = read_deployment_settings();
  const QString pin_hash = settings.staff_pin_hash.trimmed();
  // Emptiness must be tested first: all_of is true for an empty string, so an unset hash would
  // otherwise be reported as a bare PIN. For example, "4711" stops at the second branch and "abc"
  // at the third.
  if (pin_hash.isEmpty()) {
    findings.warnings.push_back("staff_pin_hash is not set (" + where_settings_live() +
                                "): the staff exit chord is disabled and the kiosk can only be ended from outside");
  } else if (std::all_of(pin_hash.begin(), pin_hash.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    findings.problems.push_back(
        "staff_pin_hash holds digits only, a bare PIN rather than its hash: the staff exit chord is disabled. Choose a "
        "new PIN (this one is written down in clear) and put what 'kiosk-config pin-hash' prints there");
  } else if (!staff_pin::parse_hash(pin_hash)) {
    findings.problems.push_back(
        "staff_pin_hash is not a hash that 'kiosk-config pin-hash' writes (pbkdf2-sha256$...): the staff exit chord is "
        "disabled");
  }

  // An empty key is not parsed, because leaving it out is allowed. A key such as "abc" is a
  // problem, no key with a server URL is a warning, and neither of the two gives no finding.
  if (!settings.update_public_key.isEmpty() && !ed25519::parse_public_key(settings.update_public_key.toStdString())) {
    findings.problems.push_back(
        "update_public_key is not 64 hexadecimal digits (what 'kiosk-config signing-keygen' prints): every update "
        "download would be refused");
  } else if (settings.update_public_key.isEmpty() && !settings.update_server_url.isEmpty()) {
    findings.warnings.push_back("update_server_url is set without update_public_key: downloads are kept unverified");
  }
  for (const QString& name : settings.unusable) {
    findings.problems.push_back("deployment setting " + name.toStdString() +
                                " is not a positive whole number within its range: its default is used");
  }
}

// Each source is compared with the data directory's copy byte by byte, through digests, so even a
// difference in white space alone is reported. Nothing is copied or changed here.
void check_configuration_copies(const QString& checked, Findings& findings) {
  const QString copy = config_file_path();
  if (!QFileInfo::exists(copy)) return;  // a first run copies the first source it finds
  const QByteArray copy_digest = digest_of(copy);
  for (const QString& source : config_sources()) {
    // QFileInfo's == compares the files meant, not the spelling of their paths, so the copy is not
    // compared with itself.
    if (!QFileInfo::exists(source) || QFileInfo(source) == QFileInfo(copy)) continue;
    if (digest_of(source) == copy_digest) continue;
    const QString shown = QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath());
    findings.warnings.push_back(shown.toStdString() + " differs from " + copy.toStdString() +
                                ", the copy the kiosk reads: to use it, copy it over that file and restart the kiosk" +
                                (QFileInfo(checked) == QFileInfo(source) ? " (the file checked here is not the one "
                                                                           "the kiosk reads)"
                                                                         : ""));
  }
}

void check_language(const Config& document, Findings& findings) {
  const auto language = document.find("default_language");
  // A missing or non-string member ends the check here, since get<std::string>() would throw on
  // another JSON type.
  if (language == document.end() || !language->is_string()) return;  // reported with the members
  const std::string code = language->get<std::string>();
  if (is_language_code(code)) return;
  std::string known;
  // The separator goes before each code except the first: codes x and y give "x, y".
  for (std::string_view each : kLanguageCodes) known += (known.empty() ? "" : ", ") + std::string(each);
  findings.problems.push_back("unknown default_language '" + code + "': the kiosk knows " + known);
}

}  // namespace kiosk::config_tool
