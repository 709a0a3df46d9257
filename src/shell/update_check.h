#pragma once
// The start-up update check: asks the update server for the latest version, offers a newer one
// and downloads it on request into "Kiosk_update.exe" in the working directory. Never fails to
// its caller; every failure is logged. Runs synchronously on the GUI thread (a local event loop
// per request), before the main window is shown.

#include <QString>

#include <nlohmann/json.hpp>

namespace kiosk {

struct UpdateSettings {
  QString server_url;  // update_server_url: scheme, host and port, no trailing slash; empty when not set
  QString password;    // update_password; sent URL-encoded as the query parameter `password`, never logged
  // Each request is abandoned after this long without any data from the server; the
  // latest-version request (a few bytes) is also abandoned once this long has passed in all.
  int timeout_ms = 10000;
};

class UpdateChecker {
 public:
  // `current_version` is the configuration's `version` as found (normally text, "1.0" when absent).
  UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version);

  // Asks for the latest version; when it is greater than the current one (compared as texts by
  // code point, or by value when both are numbers), logs it and calls prompt_for_update.
  // Every failure, the question box included, is logged as "Error checking for updates: ...".
  void check_for_updates();

  // The Yes/No question (no parent window); Yes calls download_and_install_update.
  void prompt_for_update(const nlohmann::ordered_json& newest_version);

  // Fetches the update and writes it whole to "Kiosk_update.exe" in the working directory; an
  // earlier file is replaced only once the new one has been received and written completely.
  void download_and_install_update();

 private:
  UpdateSettings settings_;
  nlohmann::ordered_json current_version_;
};

}  // namespace kiosk
