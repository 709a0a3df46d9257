/*
 * Gathers what a deployment may set, from environment variables and from deployment.ini in the
 * data directory, into one DeploymentSettings. The file is read once into a table; setting() then
 * picks the source of each value, the environment first. Numbers go on through positive_number,
 * which falls back on a bad value and adds the setting's name to `unusable` instead of failing. A
 * file that cannot be opened counts as one without settings.
 */
#include "shell/deployment_settings.h"

#include "shell/data_directory.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <limits>

namespace kiosk {
namespace {

// The [deployment] section of an INI file: "key = value" or "key: value" lines, keys without
// regard to case, values trimmed and taken literally. QSettings is not used because its INI
// reader turns a value with a comma into a list and interprets backslashes and quotes, which a
// password may well contain.
QHash<QString, QString> read_deployment_section(const QString& path) {
  QHash<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  bool in_section = false;
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // Notepad's UTF-8 mark
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    // Only whole lines are comments: a # or ; after a value belongs to that value.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // The section name must match in case, unlike the keys; a header with another name ends the
      // section.
      in_section = line.mid(1, line.size() - 2).trimmed() == QLatin1String("deployment");
      continue;
    }
    if (!in_section) continue;
    qsizetype separator = line.indexOf(QLatin1Char('='));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // The earlier of the two signs splits the line, so a value may contain either. In
    // "update_password: a=b" the colon is at 15 and the equals sign at 18, so 15 wins and the
    // value is "a=b".
    if (separator < 0 || (colon >= 0 && colon < separator)) separator = colon;
    if (separator <= 0) continue;
    // A repeated key replaces the earlier value. Keys are stored in lower case, so setting() must
    // be asked with lower-case names.
    values.insert(line.left(separator).trimmed().toLower(), line.mid(separator + 1).trimmed());
  }
  return values;
}

// The value of one setting: its environment variable when set and not empty, else the file's.
// Only the password is taken untrimmed from the environment (spaces may belong to it).
QString setting(const char* variable, const QString& key, const QHash<QString, QString>& file, bool trim = true) {
  const QString from_environment =
      trim ? qEnvironmentVariable(variable).trimmed() : qEnvironmentVariable(variable);
  // An empty variable cannot clear a value from the file. With `trim` off, a variable of spaces
  // alone counts as set.
  return from_environment.isEmpty() ? file.value(key) : from_environment;
}

// A positive whole number up to `most`, or `fallback` with `name` noted as unusable.
qint64 positive_number(const QString& text, qint64 most, qint64 fallback, const QString& name, QStringList& unusable) {
  if (text.isEmpty()) return fallback;
  bool ok = false;
  // Text such as "10s" or a number too large for 64 bits leaves `ok` false.
  const qint64 value = text.toLongLong(&ok);
  if (ok && value > 0 && value <= most) return value;
  // This is the key's name in the file, even when the bad value came from the environment.
  unusable << name;
  return fallback;
}

}  // namespace

DeploymentSettings read_deployment_settings() {
  const QHash<QString, QString> file =
      read_deployment_section(QDir(data_directory()).filePath(QStringLiteral("deployment.ini")));
  DeploymentSettings settings;
  settings.encryption_key = setting("KIOSK_ENCRYPTION_KEY", QStringLiteral("encryption_key"), file).toStdString();
  settings.update_server_url = setting("KIOSK_UPDATE_SERVER_URL", QStringLiteral("update_server_url"), file);
  settings.update_password = setting("KIOSK_UPDATE_PASSWORD", QStringLiteral("update_password"), file, false);
  settings.update_public_key = setting("KIOSK_UPDATE_PUBLIC_KEY", QStringLiteral("update_public_key"), file);
  settings.update_max_bytes =
      positive_number(setting("KIOSK_UPDATE_MAX_BYTES", QStringLiteral("update_max_bytes"), file),
                      std::numeric_limits<qint64>::max(), kDefaultUpdateMaxBytes, QStringLiteral("update_max_bytes"),
                      settings.unusable);
  // Kept within what a timer can count in milliseconds.
  settings.update_download_timeout_s = static_cast<int>(
      positive_number(setting("KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S", QStringLiteral("update_download_timeout_s"), file),
                      std::numeric_limits<int>::max() / 1000, kDefaultUpdateDownloadTimeoutS,
                      QStringLiteral("update_download_timeout_s"), settings.unusable));
  // 2147483647 / 1000 gives 2147483 seconds at most: that is 2147483000 ms and fits an int, while
  // one second more would not.
  settings.update_question_timeout_s = static_cast<int>(
      positive_number(setting("KIOSK_UPDATE_QUESTION_TIMEOUT_S", QStringLiteral("update_question_timeout_s"), file),
                      std::numeric_limits<int>::max() / 1000, kDefaultUpdateQuestionTimeoutS,
                      QStringLiteral("update_question_timeout_s"), settings.unusable));
  settings.staff_pin_hash = setting("KIOSK_STAFF_PIN_HASH", QStringLiteral("staff_pin_hash"), file);
  settings.metrics_listen = setting("KIOSK_METRICS_LISTEN", QStringLiteral("metrics_listen"), file);
  DatabaseTimeLimits& limits = settings.database_time_limits;
  // The fallback is the value the limits were constructed with, read before this assignment
  // replaces it.
  limits.login_timeout_s = static_cast<int>(
      positive_number(setting("KIOSK_DB_LOGIN_TIMEOUT_S", QStringLiteral("db_login_timeout_s"), file),
                      DatabaseTimeLimits::kMaxSeconds, limits.login_timeout_s, QStringLiteral("db_login_timeout_s"),
                      settings.unusable));
  limits.query_timeout_s = static_cast<int>(
      positive_number(setting("KIOSK_DB_QUERY_TIMEOUT_S", QStringLiteral("db_query_timeout_s"), file),
                      DatabaseTimeLimits::kMaxSeconds, limits.query_timeout_s, QStringLiteral("db_query_timeout_s"),
                      settings.unusable));
  IdleWaits& waits = settings.idle_waits;
  const struct {
    const char* variable;
    const char* key;
    int* seconds;
  } idle_settings[] = {
      {"KIOSK_HOME_PAGE_IDLE_S", "home_page_idle_s", &waits.home_page_s},
      {"KIOSK_OPEN_WINDOW_IDLE_S", "open_window_idle_s", &waits.open_window_s},
      {"KIOSK_STILL_THERE_COUNTDOWN_S", "still_there_countdown_s", &waits.countdown_s},
      {"KIOSK_END_OF_VISIT_IDLE_S", "end_of_visit_idle_s", &waits.end_of_visit_s},
  };
  // The fallback here is 0, whatever the field held before. As 0 itself is not accepted as input,
  // a 0 afterwards means that no usable wait was given.
  for (const auto& idle : idle_settings) {
    const QString key = QString::fromLatin1(idle.key);
    *idle.seconds = static_cast<int>(
        positive_number(setting(idle.variable, key, file), IdleWaits::kMaxSeconds, 0, key, settings.unusable));
  }
  settings.speech.engine = setting("KIOSK_SPEECH_ENGINE", QStringLiteral("speech_engine"), file);
  const QString chinese_voice =
      setting("KIOSK_TRADITIONAL_CHINESE_VOICE", QStringLiteral("traditional_chinese_voice"), file).toLower();
  // "cantonese" is recognised only so that it is not reported: it leaves the flag as it was, as do
  // an empty value and an unknown one.
  if (chinese_voice == QLatin1String("mandarin")) {
    settings.speech.traditional_chinese_in_mandarin = true;
  } else if (!chinese_voice.isEmpty() && chinese_voice != QLatin1String("cantonese")) {
    settings.unusable << QStringLiteral("traditional_chinese_voice");
  }
  return settings;
}

}  // namespace kiosk
