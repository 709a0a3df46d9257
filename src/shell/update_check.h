#pragma once
// The start-up update check: asks the update server for the latest version, has the caller ask
// whether to fetch a newer one, and downloads it on request into "Kiosk_update.exe" in the
// working directory. With the deployment's Ed25519 key set, the signed manifest
// (update_manifest.h) is fetched and checked first: only the signed product, version, size and
// digest are kept. Never fails to its caller; every failure is logged. Runs synchronously on the
// calling (GUI) thread, a local event loop per request; opens no window itself (the caller's
// callables do).

#include "shell/deployment_settings.h"
#include "shell/kiosk_metrics.h"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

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
  // update_question_timeout_s: the question counts as No when nobody answers it within this.
  int question_timeout_ms = 60 * 1000;
};

enum class UpdateAnswer { Yes, No, NoAnswer };

// Asks the person at the kiosk a Yes/No question with this title and plain text; gives
// NoAnswer when nobody answered within `timeout_ms`.
using AskUpdate = std::function<UpdateAnswer(const QString& title, const QString& text, int timeout_ms)>;

// What the person who started a download sees of it while it runs: its progress and a Cancel.
class DownloadView {
 public:
  virtual ~DownloadView() = default;
  // The bytes so far and the whole size (-1 while it is not known).
  virtual void show_progress(qint64 received, qint64 total) = 0;
  // True once Cancel was pressed.
  virtual bool cancel_pressed() const = 0;
};

// Opens the download's view; it closes when the object goes.
using ShowDownload = std::function<std::unique_ptr<DownloadView>()>;

class UpdateChecker {
 public:
  // `current_version` is the configuration's `version` as found (normally text, "1.0" when
  // absent). `ask` puts the update question; it may throw, which is logged as a failed check.
  // `show_download`, when given, opens the view of a download the question started.
  UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version, AskUpdate ask,
                ShowDownload show_download = {});

  // Asks for the latest version; when it is greater than the current one (compared as texts by
  // code point, or by value when both are numbers), logs it and calls prompt_for_update. The
  // answer is read up to 64 KiB and 32 levels of nesting, its `version` only as text of at most
  // 64 characters or as a number. Every failure, the question included, is logged as
  // "Error checking for updates: ..."; descriptions quote at most 100 characters of any value.
  // The result (up to date, newer available, failed) is counted in the kiosk's metrics.
  void check_for_updates();

  // The Yes/No question "Update Available", the version shown as plain text with any control
  // character escaped; Yes calls download_and_install_update with it. Unanswered within
  // question_timeout_ms it counts as No, and says so in the log.
  void prompt_for_update(const nlohmann::ordered_json& newest_version);

  // Fetches the update offered as `offered_version` into a temporary file beside
  // "Kiosk_update.exe" (never whole in memory), within max_bytes and download_timeout_ms, and
  // renames it into place only when it arrived whole. With a public key set, the signature file
  // comes first and is checked in form and signature before any byte of the update is asked
  // for: its product must be "Kiosk", its version the one offered and newer than the installed
  // one, its size within max_bytes; the update must then have exactly that size and SHA-256. The
  // view, when there is one, shows the progress and can cancel. Any failure is logged as "Error
  // downloading update: ..." and leaves an earlier file as it was and no temporary file.
  void download_and_install_update(const nlohmann::ordered_json& offered_version);

 private:
  // The version question and its answer; what it came to, for the kiosk's metrics.
  metric::UpdateCheck ask_for_latest_version();

  UpdateSettings settings_;
  nlohmann::ordered_json current_version_;
  AskUpdate ask_;
  ShowDownload show_download_;
};

}  // namespace kiosk
