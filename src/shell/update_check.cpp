#include "shell/update_check.h"

#include "shell/log.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace kiosk {
namespace {

const QString kLatestVersionPath = QStringLiteral("/latest-version/Kiosk");
const QString kDownloadPath = QStringLiteral("/download-update/Kiosk");
const QString kUpdateFileName = QStringLiteral("Kiosk_update.exe");
const QString kNoServerAddress = QStringLiteral("the update server address (update_server_url) is not set");

// What one GET gave. `status` is the HTTP status of the final response (0 when none arrived);
// `failure` describes a transfer that did not complete (empty when it did).
struct HttpResult {
  int status = 0;
  QByteArray body;
  QString failure;
};

QString seconds_text(int ms) {
  return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

// Qt's error texts may quote the request address, which for the download carries the password:
// every form of that address is cut back to its path, and the password itself is masked.
QString without_secrets(QString text, const QUrl& url, const QString& password) {
  const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
  for (const QString& form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded()),
                              QUrl::fromPercentEncoding(url.toEncoded())}) {
    if (!form.isEmpty()) text.replace(form, bare);
  }
  if (!password.isEmpty()) {
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(password)), QStringLiteral("***"));
    text.replace(password, QStringLiteral("***"));
  }
  return text;
}

// One GET on a local event loop. The request is abandoned after `timeout_ms` without data
// (Qt's transfer time-out) and, when `whole_limit` is set, after `timeout_ms` in all.
HttpResult http_get(const QUrl& url, int timeout_ms, bool whole_limit, const QString& password) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setTransferTimeout(timeout_ms);
  QNetworkReply* reply = manager.get(request);  // owned by the manager

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer deadline;
  deadline.setSingleShot(true);
  if (whole_limit) {
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(timeout_ms);
  }
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

  HttpResult result;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  const bool transfer_failed = error != QNetworkReply::NoError && (result.status == 0 || result.status == 200);
  if (transfer_failed) {
    // The only aborts are the two time limits (ours and Qt's transfer time-out).
    result.failure = error == QNetworkReply::OperationCanceledError
                         ? QStringLiteral("the update server did not answer within %1 seconds")
                               .arg(seconds_text(timeout_ms))
                         : without_secrets(reply->errorString(), url, password);
  } else {
    result.body = reply->readAll();
  }
  return result;
}

QString version_text(const nlohmann::ordered_json& version) {
  return version.is_string() ? QString::fromStdString(version.get_ref<const std::string&>())
                             : QString::fromStdString(version.dump());
}

// True when `newest` is greater than `current`. Two texts compare by code point (UTF-8 byte
// order is code point order; the longer text wins on a common start), two numbers by value;
// any other pairing cannot be compared and gives a description in `why`.
std::optional<bool> is_newer(const nlohmann::ordered_json& newest, const nlohmann::ordered_json& current,
                             QString& why) {
  if (newest.is_string() && current.is_string()) {
    return newest.get_ref<const std::string&>() > current.get_ref<const std::string&>();
  }
  if (newest.is_number() && current.is_number()) return newest > current;
  why = QStringLiteral("cannot compare the server's version %1 (%2) with the installed version %3 (%4)")
            .arg(QString::fromStdString(newest.dump()), QString::fromUtf8(newest.type_name()),
                 QString::fromStdString(current.dump()), QString::fromUtf8(current.type_name()));
  return std::nullopt;
}

}  // namespace

UpdateChecker::UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version)
    : settings_(std::move(settings)), current_version_(std::move(current_version)) {}

void UpdateChecker::check_for_updates() {
  const auto fail = [](const QString& description) {
    log::error(QStringLiteral("Error checking for updates: ") + description);
  };
  try {
    if (settings_.server_url.isEmpty()) return fail(kNoServerAddress);

    const HttpResult answer =
        http_get(QUrl(settings_.server_url + kLatestVersionPath), settings_.timeout_ms, true, settings_.password);
    if (!answer.failure.isEmpty()) return fail(answer.failure);
    if (answer.status != 200) {
      log::error("Failed to check for updates.");
      return;
    }

    const auto body = nlohmann::ordered_json::parse(answer.body.begin(), answer.body.end(), nullptr, false);
    if (body.is_discarded()) return fail(QStringLiteral("the answer is not valid JSON"));
    if (!body.is_object()) return fail(QStringLiteral("the answer is not a JSON object"));
    const auto member = body.find("version");
    if (member == body.end()) return fail(QStringLiteral("the answer has no member 'version'"));
    const nlohmann::ordered_json& newest = *member;

    QString why;
    const std::optional<bool> newer = is_newer(newest, current_version_, why);
    if (!newer) return fail(why);
    if (*newer) {
      log::info(QStringLiteral("New version available: ") + version_text(newest));
      prompt_for_update(newest);
    } else {
      log::info("Application is up to date.");
    }
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
}

void UpdateChecker::prompt_for_update(const nlohmann::ordered_json& newest_version) {
  // No parent: the main window is not visible yet.
  QMessageBox box;
  box.setIcon(QMessageBox::Information);
  box.setWindowTitle(QStringLiteral("Update Available"));
  box.setText(QStringLiteral("A new version (%1) is available. Would you like to update?")
                  .arg(version_text(newest_version)));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  if (box.exec() == QMessageBox::Yes) download_and_install_update();
}

void UpdateChecker::download_and_install_update() {
  const auto fail = [](const QString& description) {
    log::error(QStringLiteral("Error downloading update: ") + description);
  };
  try {
    if (settings_.server_url.isEmpty()) return fail(kNoServerAddress);

    QUrl url(settings_.server_url + kDownloadPath);
    // Percent-encode every byte outside the unreserved set, so that '&', '=', '+' and '%' in the
    // password reach the server as part of its value.
    url.setQuery(QStringLiteral("password=") + QString::fromLatin1(QUrl::toPercentEncoding(settings_.password)),
                 QUrl::StrictMode);
    const HttpResult answer = http_get(url, settings_.timeout_ms, false, settings_.password);
    if (!answer.failure.isEmpty()) return fail(answer.failure);
    if (answer.status != 200) {
      log::error("Failed to download update.");
      return;
    }

    // Written beside the target and renamed over it only once complete, so that a failed write
    // leaves an earlier download as it was.
    QSaveFile file(kUpdateFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size() || !file.commit()) {
      return fail(QStringLiteral("cannot write %1: %2").arg(kUpdateFileName, file.errorString()));
    }
    log::info("Update downloaded successfully.");
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
}

}  // namespace kiosk
