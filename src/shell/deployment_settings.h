#pragma once
// The deployment settings kept outside the configuration file. The key, the update address, the
// password and the staff PIN's hash are secrets (or lead to one): callers never log them. The database
// time limits are not.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

namespace kiosk {

inline constexpr qint64 kDefaultUpdateMaxBytes = qint64(512) * 1024 * 1024;
inline constexpr int kDefaultUpdateDownloadTimeoutS = 600;
inline constexpr int kDefaultUpdateQuestionTimeoutS = 60;

// How long every database connection may wait, in whole seconds: to log in, and for each
// statement (a lock wait included). Every database wait of the kiosk has one of these limits.
struct DatabaseTimeLimits {
  static constexpr int kMaxSeconds = 600;
  int login_timeout_s = 5;
  int query_timeout_s = 10;
};

// The walk-away safety's waits as deployed, in whole seconds from 1 to kMaxSeconds; 0 where not
// set, and the screen's own defaults then stand.
struct IdleWaits {
  static constexpr int kMaxSeconds = 3600;
  int home_page_s = 0;     // nobody at the home page: it goes back to its first state
  int open_window_s = 0;   // a box or dialog left alone: "Are you still there?"
  int countdown_s = 0;     // the notice's countdown to the reset
  int end_of_visit_s = 0;  // the success box and the on-screen receipt close by themselves
};

// How the audio guidance speaks: through which engine, and Traditional Chinese in which spoken
// language (both are Chinese speech; stores choose by their customers).
struct SpeechSettings {
  // The Qt TextToSpeech engine by name; empty: the platform's default engine; "none": no speech.
  QString engine;
  // Traditional Chinese spoken in Mandarin instead of Cantonese. Cantonese is spoken only where
  // the machine has a Cantonese voice; Mandarin stands in otherwise.
  bool traditional_chinese_in_mandarin = false;
};

struct DeploymentSettings {
  std::string encryption_key;  // Fernet key of encrypted_config.json; empty when not set
  QString update_server_url;   // empty when not set
  QString update_password;     // empty when not set
  QString update_public_key;   // Ed25519 key that signs updates, 64 hex digits; empty when not set
  qint64 update_max_bytes = kDefaultUpdateMaxBytes;
  int update_download_timeout_s = kDefaultUpdateDownloadTimeoutS;
  // How long the "Update Available" question waits for an answer before it counts as No.
  int update_question_timeout_s = kDefaultUpdateQuestionTimeoutS;
  QString staff_pin_hash;  // salted hash of the staff PIN (staff_pin.h); empty when not set
  // Where the metrics endpoint listens, HOST:PORT (metrics_endpoint.h); empty: no endpoint.
  QString metrics_listen;
  // Names of the number settings that were set to something other than a positive whole number
  // (within range); their defaults stand.
  QStringList unusable;
  DatabaseTimeLimits database_time_limits;
  IdleWaits idle_waits;
  SpeechSettings speech;
};

// Each value from its environment variable (KIOSK_ENCRYPTION_KEY, KIOSK_UPDATE_SERVER_URL,
// KIOSK_UPDATE_PASSWORD, KIOSK_UPDATE_PUBLIC_KEY, KIOSK_UPDATE_MAX_BYTES,
// KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S, KIOSK_UPDATE_QUESTION_TIMEOUT_S, KIOSK_STAFF_PIN_HASH,
// KIOSK_METRICS_LISTEN) when that is set and not empty, else
// from "deployment.ini" in the data directory, section [deployment], keys named as the variables
// without "KIOSK_" in lower case. A missing or unreadable file, section or key leaves the value empty (or at its
// default); never throws. The database time limits come the same way from
// KIOSK_DB_LOGIN_TIMEOUT_S / db_login_timeout_s and KIOSK_DB_QUERY_TIMEOUT_S /
// db_query_timeout_s: whole seconds from 1 to DatabaseTimeLimits::kMaxSeconds; any other value
// keeps the default and is named in `unusable` (a database wait never loses its limit). The idle
// waits likewise, from KIOSK_HOME_PAGE_IDLE_S, KIOSK_OPEN_WINDOW_IDLE_S,
// KIOSK_STILL_THERE_COUNTDOWN_S and KIOSK_END_OF_VISIT_IDLE_S (home_page_idle_s, ...): whole
// seconds from 1 to IdleWaits::kMaxSeconds; any other value leaves 0 and is named in `unusable`.
// The speech settings come from KIOSK_SPEECH_ENGINE / speech_engine and
// KIOSK_TRADITIONAL_CHINESE_VOICE / traditional_chinese_voice ("cantonese", the default, or
// "mandarin", in any case; another value keeps Cantonese and is named in `unusable`).
DeploymentSettings read_deployment_settings();

}  // namespace kiosk
