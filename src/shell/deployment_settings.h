#pragma once
// The deployment settings kept outside the configuration file. The key, the update address, the
// password and the staff PIN's hash are secrets (or lead to one): callers never log them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

namespace kiosk {

inline constexpr qint64 kDefaultUpdateMaxBytes = qint64(512) * 1024 * 1024;
inline constexpr int kDefaultUpdateDownloadTimeoutS = 600;

struct DeploymentSettings {
  std::string encryption_key;  // Fernet key of encrypted_config.json; empty when not set
  QString update_server_url;   // empty when not set
  QString update_password;     // empty when not set
  QString update_public_key;   // Ed25519 key that signs updates, 64 hex digits; empty when not set
  qint64 update_max_bytes = kDefaultUpdateMaxBytes;
  int update_download_timeout_s = kDefaultUpdateDownloadTimeoutS;
  QString staff_pin_hash;  // salted hash of the staff PIN (staff_pin.h); empty when not set
  // Names of the number settings that were set to something other than a positive whole number
  // (within range); their defaults stand.
  QStringList unusable;
};

// Each value from its environment variable (KIOSK_ENCRYPTION_KEY, KIOSK_UPDATE_SERVER_URL,
// KIOSK_UPDATE_PASSWORD, KIOSK_UPDATE_PUBLIC_KEY, KIOSK_UPDATE_MAX_BYTES,
// KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S, KIOSK_STAFF_PIN_HASH) when that is set and not empty, else
// from "deployment.ini" in the data directory, section [deployment], keys named as the variables
// without "KIOSK_" in lower case. A missing or unreadable file, section or key leaves the value empty (or at its
// default); never throws.
DeploymentSettings read_deployment_settings();

}  // namespace kiosk
