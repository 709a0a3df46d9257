#pragma once
// The three deployment settings kept outside the configuration file. They are secrets (or lead
// to one): callers never log them.

#include <QString>

#include <string>

namespace kiosk {

struct DeploymentSettings {
  std::string encryption_key;  // Fernet key of encrypted_config.json; empty when not set
  QString update_server_url;   // empty when not set
  QString update_password;     // empty when not set
};

// Each value from its environment variable (KIOSK_ENCRYPTION_KEY, KIOSK_UPDATE_SERVER_URL,
// KIOSK_UPDATE_PASSWORD) when that is set and not empty, else from "deployment.ini" in the data
// directory, section [deployment], keys encryption_key, update_server_url, update_password.
// A missing or unreadable file, section or key leaves the value empty; never throws.
DeploymentSettings read_deployment_settings();

}  // namespace kiosk
