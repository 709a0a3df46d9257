#pragma once
// The start-up update check: asks the update server for the latest version, has the caller ask
// whether to fetch a newer one, and downloads it on request into "Kiosk_update.exe" in the
// working directory, verified against the deployment's Ed25519 key when one is set. Never fails
// to its caller; every failure is logged. Runs synchronously on the calling (GUI) thread, a
// local event loop per request; opens no window itself.

#include "shell/deployment_settings.h"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>

namespace kiosk {

struct UpdateSettings {
  QString server_url;  // update_server_url: scheme, host and port, no trailing slash; empty when not set
  QString password;    // update_password; sent URL-encoded as the query parameter `password`, never logged
  // Each request is abandoned after this long without any data from the server; the
  // latest-version and signature requests (a few bytes) also once this long has passed in all.
  int timeout_ms = 10000;
  qint64 max_bytes = kDefaultUpdateMaxBytes;                      // update_max_bytes: the largest update accepted
  int download_timeout_ms = kDefaultUpdateDownloadTimeoutS * 1000;  // update_download_timeout_s: the whole download
  // update_public_key: 64 hexadecimal digits of the Ed25519 key that signs updates; empty when
  // not set (the download is then not verified).
  QString public_key = QString();
};

// Asks the person at the kiosk a Yes/No question with this title and text; true for Yes.
using AskYesNo = std::function<bool(const QString& title, const QString& text)>;

class UpdateChecker {
 public:
  // `current_version` is the configuration's `version` as found (normally text, "1.0" when
  // absent). `ask` puts the update question; it may throw, which is logged as a failed check.
  UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version, AskYesNo ask);

  // Asks for the latest version; when it is greater than the current one (compared as texts by
  // code point, or by value when both are numbers), logs it and calls prompt_for_update. The
  // answer is read up to 64 KiB and 32 levels of nesting, its `version` only as text of at most
  // 64 characters or as a number. Every failure, the question included, is logged as
  // "Error checking for updates: ..."; descriptions quote at most 100 characters of any value.
  void check_for_updates();

  // The Yes/No question "Update Available"; Yes calls download_and_install_update.
  void prompt_for_update(const nlohmann::ordered_json& newest_version);

  // Fetches the update into a temporary file beside "Kiosk_update.exe" (never whole in memory),
  // within max_bytes and download_timeout_ms, and renames it into place only when it arrived
  // whole (as long as its Content-Length, or chunked and signed) and, with a public key set, its
  // detached signature verifies. Any failure is logged as
  // "Error downloading update: ..." and leaves an earlier file as it was and no temporary file.
  void download_and_install_update();

 private:
  UpdateSettings settings_;
  nlohmann::ordered_json current_version_;
  AskYesNo ask_;
};

}  // namespace kiosk
