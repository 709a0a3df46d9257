#include "shell/update_check.h"

#include "shell/bounded_get.h"
#include "shell/ed25519.h"
#include "shell/json_excerpt.h"
#include "shell/kiosk_metrics.h"
#include "shell/log.h"
#include "shell/shown_text.h"
#include "shell/update_manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryFile>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace kiosk {
namespace {

const QString kLatestVersionPath = QStringLiteral("/latest-version/Kiosk");
const QString kDownloadPath = QStringLiteral("/download-update/Kiosk");
const QString kSignaturePath = QStringLiteral("/download-signature/Kiosk");
const QString kUpdateFileName = QStringLiteral("Kiosk_update.exe");
const QString kNoServerAddress = QStringLiteral("the update server address (update_server_url) is not set");
const QString kSignatureMismatch = QStringLiteral("the signature does not match");

// An honest answer is a few dozen bytes; these bound what a hostile one can make the kiosk do.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr int kMaxAnswerDepth = 32;
constexpr int kMaxVersionCharacters = 64;
const std::string kProduct = "Kiosk";

QString seconds_text(int ms) {
  return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

QString size_text(qint64 bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
  if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
  return QStringLiteral("%1 bytes").arg(bytes);
}

// What one request fetches, for the words of its failures.
struct Request {
  QString what;           // "the answer", "the signature", "the update"
  GetLimits limits;
  QString deadline_text;  // a deadline passed; empty: the same words as no data at all
  QString too_large_text = QString();  // a body past the limit; empty: "... is larger than <limit>"
};

QString no_answer_text(int ms) {
  return QStringLiteral("the update server did not answer within %1 seconds").arg(seconds_text(ms));
}

QString failure_text(const GetResult& result, const Request& request) {
  switch (result.failure) {
    case GetResult::Failure::None: break;
    case GetResult::Failure::Network: return result.detail;
    case GetResult::Failure::NoData: return no_answer_text(request.limits.idle_ms);
    case GetResult::Failure::PastDeadline:
      return request.deadline_text.isEmpty() ? no_answer_text(request.limits.deadline_ms) : request.deadline_text;
    case GetResult::Failure::TooLarge:
      return request.too_large_text.isEmpty()
                 ? request.what + QStringLiteral(" is larger than ") + size_text(request.limits.max_bytes)
                 : request.too_large_text;
    case GetResult::Failure::Incomplete:
      return request.what + QStringLiteral(" arrived incomplete, the answer was cut (") + result.detail + QLatin1Char(')');
    case GetResult::Failure::OtherOrigin:
      return QStringLiteral("the update server redirected the request to another server, scheme or port");
    case GetResult::Failure::TooManyRedirects:
      return QStringLiteral("the update server redirected the request more than %1 times").arg(kMaxRedirects);
    case GetResult::Failure::RedirectLoop:
      return QStringLiteral("the update server redirected the request in a loop");
    case GetResult::Failure::HeadTooLarge:
      return QStringLiteral("the update server's headers are longer than ") + size_text(request.limits.max_head_bytes);
    case GetResult::Failure::Encoded:
      return request.what + QStringLiteral(" came with a Content-Encoding that was not asked for: ") + result.detail;
    case GetResult::Failure::Malformed:
      return QStringLiteral("the update server's answer is not valid HTTP: ") + result.detail;
    case GetResult::Failure::Sink: return result.detail;
    case GetResult::Failure::Cancelled: return QStringLiteral("cancelled");
  }
  return QString();
}

// What a status other than 200 means, in words store IT can act on.
QString status_reason(int status) {
  QString words;
  if (status == 401 || status == 403 || status == 407) {
    words = QStringLiteral("the server refused the password");
  } else if (status == 404 || status == 410) {
    words = QStringLiteral("the file is missing on the server");
  } else if (status >= 500) {
    words = QStringLiteral("the server failed");
  } else if (status >= 300 && status < 400) {
    words = QStringLiteral("a redirect without an address to follow");
  } else {
    words = QStringLiteral("not an answer with the file");
  }
  return QStringLiteral(" The update server answered with status %1: %2.").arg(status).arg(words);
}

QUrl with_password(const QString& address, const QString& password) {
  QUrl url(address);
  // Percent-encode every byte outside the unreserved set, so that '&', '=', '+' and '%' in the
  // password reach the server as part of its value.
  url.setQuery(QStringLiteral("password=") + QString::fromLatin1(QUrl::toPercentEncoding(password)), QUrl::StrictMode);
  return url;
}

// A whole small body, or the failure's description.
struct SmallBody {
  GetResult result;
  QByteArray bytes;
};

SmallBody fetch_small(const QUrl& url, const Request& request, const QString& password) {
  SmallBody body;
  body.result = bounded_get(
      url, request.limits,
      [&body](QByteArrayView piece) {
        body.bytes.append(piece);
        return QString();
      },
      password);
  return body;
}

qsizetype code_points(const std::string& text) {
  qsizetype count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The server's version as the log writes it (the log escapes what needs it): text as it is, a
// number in JSON.
QString version_text(const nlohmann::ordered_json& version) { return text_excerpt(version); }

// The version as a manifest names it: text as it is, a number in its JSON form.
std::string manifest_version(const nlohmann::ordered_json& version) {
  return version.is_string() ? version.get<std::string>() : version.dump();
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
            .arg(json_excerpt(newest), QString::fromUtf8(newest.type_name()), json_excerpt(current),
                 QString::fromUtf8(current.type_name()));
  return std::nullopt;
}

// The password is sent in the query of the download address, readable by anyone on the way
// unless the connection is encrypted or never leaves the machine.
void warn_if_password_travels_in_clear(const UpdateSettings& settings) {
  if (settings.password.isEmpty()) return;
  const QUrl url(settings.server_url);
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return;
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback()) return;
  log::warning(QStringLiteral("The update password is sent unencrypted: update_server_url uses plain http to %1; "
                              "use https")
                   .arg(cut_text(host)));
}

}  // namespace

UpdateChecker::UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version, AskUpdate ask,
                             ShowDownload show_download)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      ask_(std::move(ask)),
      show_download_(std::move(show_download)) {}

void UpdateChecker::check_for_updates() { process_metrics().count_update_check(ask_for_latest_version()); }

metric::UpdateCheck UpdateChecker::ask_for_latest_version() {
  const auto fail = [](const QString& description) {
    log::error(QStringLiteral("Error checking for updates: ") + description);
    return metric::UpdateCheck::failed;
  };
  try {
    if (settings_.server_url.isEmpty()) return fail(kNoServerAddress);
    warn_if_password_travels_in_clear(settings_);

    const Request request{QStringLiteral("the answer"),
                          {settings_.timeout_ms, settings_.timeout_ms, kMaxAnswerBytes}, QString()};
    const SmallBody answer =
        fetch_small(QUrl(settings_.server_url + kLatestVersionPath), request, settings_.password);
    if (answer.result.failure != GetResult::Failure::None) return fail(failure_text(answer.result, request));
    if (answer.result.status != 200) {
      log::error(QStringLiteral("Failed to check for updates.") + status_reason(answer.result.status));
      return metric::UpdateCheck::failed;
    }

    // The parser keeps its own stack, but a deep value would still be walked recursively when
    // rendered or compared: anything deeper than an answer needs is refused while parsing.
    bool too_deep = false;
    const auto limit_depth = [&too_deep](int depth, nlohmann::ordered_json::parse_event_t event,
                                         nlohmann::ordered_json&) {
      const bool opens = event == nlohmann::ordered_json::parse_event_t::object_start ||
                         event == nlohmann::ordered_json::parse_event_t::array_start;
      if (opens && depth >= kMaxAnswerDepth) too_deep = true;
      return !too_deep;
    };
    const auto body =
        nlohmann::ordered_json::parse(answer.bytes.begin(), answer.bytes.end(), limit_depth, false);
    if (too_deep) {
      return fail(QStringLiteral("the answer is nested deeper than %1 levels").arg(kMaxAnswerDepth));
    }
    if (body.is_discarded()) return fail(QStringLiteral("the answer is not valid JSON"));
    if (!body.is_object()) return fail(QStringLiteral("the answer is not a JSON object"));
    const auto member = body.find("version");
    if (member == body.end()) return fail(QStringLiteral("the answer has no member 'version'"));
    const nlohmann::ordered_json& newest = *member;
    if (newest.is_string() && code_points(newest.get_ref<const std::string&>()) > kMaxVersionCharacters) {
      return fail(QStringLiteral("the server's version is longer than %1 characters: %2")
                      .arg(kMaxVersionCharacters)
                      .arg(json_excerpt(newest)));
    }
    if (!newest.is_string() && !newest.is_number()) {
      return fail(QStringLiteral("the server's version is neither text nor a number: %1").arg(json_excerpt(newest)));
    }

    QString why;
    const std::optional<bool> newer = is_newer(newest, current_version_, why);
    if (!newer) return fail(why);
    if (!*newer) {
      log::info("Application is up to date.");
      return metric::UpdateCheck::up_to_date;
    }
    log::info(QStringLiteral("New version available: ") + version_text(newest));
    prompt_for_update(newest);
    return metric::UpdateCheck::newer_available;
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
}

namespace {

// The signature file, fetched and checked in form, signature, product, version and size before
// anything of the update is asked for; the manifest, or empty with the reason in `why`.
std::optional<UpdateManifest> fetch_manifest(const UpdateSettings& settings, const ed25519::PublicKey& key,
                                             const nlohmann::ordered_json& offered,
                                             const nlohmann::ordered_json& current, QString& why) {
  const Request request{QStringLiteral("the signature"),
                        {settings.timeout_ms, settings.timeout_ms, kMaxSignatureFileBytes}, QString()};
  const SmallBody answer =
      fetch_small(with_password(settings.server_url + kSignaturePath, settings.password), request, settings.password);
  if (answer.result.failure != GetResult::Failure::None) {
    why = QStringLiteral("cannot fetch the signature: ") + failure_text(answer.result, request);
    return std::nullopt;
  }
  if (answer.result.status != 200) {
    why = QStringLiteral("the update server has no signature for it.") + status_reason(answer.result.status);
    return std::nullopt;
  }
  std::string problem;
  std::optional<UpdateManifest> manifest = read_signature_file(answer.bytes.toStdString(), key, problem);
  if (!manifest) {
    why = QString::fromStdString(problem);
  } else if (manifest->product != kProduct) {
    why = QStringLiteral("the signature is for another product: ") + json_excerpt(manifest->product);
  } else if (manifest->version != manifest_version(offered)) {
    why = QStringLiteral("the signature is for version %1, not for the version offered (%2)")
              .arg(json_excerpt(manifest->version), json_excerpt(manifest_version(offered)));
  } else if (QString ignored; is_newer(offered, current, ignored) != std::optional<bool>(true)) {
    why = QStringLiteral("the signed version %1 is not newer than the installed version %2")
              .arg(json_excerpt(manifest->version), json_excerpt(current));
  } else if (manifest->size > settings.max_bytes) {
    why = QStringLiteral("the update is larger than ") + size_text(settings.max_bytes);
  } else {
    return manifest;
  }
  return std::nullopt;
}

// Where the update is written while it arrives, and the digest of what was written. Beside the
// target, renamed over it only once complete and checked, so that a failure leaves an earlier
// download as it was; the temporary file removes itself unless it was renamed.
class PartFile {
 public:
  PartFile() { file_.emplace(QDir::current().filePath(kUpdateFileName + QStringLiteral(".XXXXXX.part"))); }

  bool open() { return file_->open(); }
  QString cannot_write() const { return QStringLiteral("cannot write %1: %2").arg(kUpdateFileName, file_->errorString()); }

  QString write(QByteArrayView piece) {
    digest_.addData(piece);
    return file_->write(piece.data(), piece.size()) == piece.size() ? QString() : cannot_write();
  }
  bool flush() { return file_->flush(); }
  QByteArray sha256() const { return digest_.result(); }

  // std::filesystem::rename replaces an existing file in one step on every platform (QFile's
  // rename refuses to). Windows renames only a file nobody holds open, and QTemporaryFile's
  // close() keeps its handle (it only rewinds): the object goes first, its path stays, and a
  // failed rename removes the piece itself. Empty, or why it failed.
  QString move_into_place() {
    const std::filesystem::path part_path = file_->filesystemFileName();
    file_->setAutoRemove(false);
    file_.reset();
    std::error_code failure;
    std::filesystem::rename(part_path, QFile(kUpdateFileName).filesystemFileName(), failure);
    if (!failure) return QString();
    std::error_code ignored;
    std::filesystem::remove(part_path, ignored);
    return QStringLiteral("cannot write %1: %2").arg(kUpdateFileName, QString::fromStdString(failure.message()));
  }

 private:
  std::optional<QTemporaryFile> file_;  // held in an optional so that it can be let go of before the rename
  QCryptographicHash digest_{QCryptographicHash::Sha256};
};

// Why the update that arrived is not the one its manifest signed, or empty when it is.
QString manifest_mismatch(const UpdateManifest& manifest, qint64 size, const QByteArray& sha256) {
  if (size != manifest.size) {
    return QStringLiteral("the update is %1 bytes, its signature says %2").arg(size).arg(manifest.size);
  }
  if (sha256 != QByteArray(reinterpret_cast<const char*>(manifest.sha256.data()), qsizetype(manifest.sha256.size()))) {
    return QStringLiteral("the update's SHA-256 does not match its signature");
  }
  return QString();
}

}  // namespace

void UpdateChecker::prompt_for_update(const nlohmann::ordered_json& newest_version) {
  // Shown among the kiosk's own words: no line break, control or direction change of its own.
  const QString text = QStringLiteral("A new version (%1) is available. Would you like to update?")
                           .arg(shown_text(version_text(newest_version)));
  if (!ask_) return;
  const UpdateAnswer answer = ask_(QStringLiteral("Update Available"), text, settings_.question_timeout_ms);
  if (answer == UpdateAnswer::NoAnswer) {
    log::info(QStringLiteral("Nobody answered the update question within %1 seconds: not updating.")
                  .arg(seconds_text(settings_.question_timeout_ms)));
  } else if (answer == UpdateAnswer::Yes) {
    download_and_install_update(newest_version);
  }
}

void UpdateChecker::download_and_install_update(const nlohmann::ordered_json& offered_version) {
  const auto fail = [](const QString& description) {
    log::error(QStringLiteral("Error downloading update: ") + description);
  };
  try {
    if (settings_.server_url.isEmpty()) return fail(kNoServerAddress);
    std::optional<ed25519::PublicKey> key;
    if (!settings_.public_key.isEmpty()) {
      key = ed25519::parse_public_key(settings_.public_key.toStdString());
      if (!key) return fail(QStringLiteral("the update public key (update_public_key) is not 64 hexadecimal digits"));
    }
    const std::unique_ptr<DownloadView> view = show_download_ ? show_download_() : nullptr;

    // The signature first: without a good one there is no point in fetching the file.
    std::optional<UpdateManifest> manifest;
    if (key) {
      QString why;
      manifest = fetch_manifest(settings_, *key, offered_version, current_version_, why);
      if (!manifest) return fail(why);
    }

    PartFile part;
    if (!part.open()) return fail(part.cannot_write());
    const Request request{
        QStringLiteral("the update"),
        {settings_.timeout_ms, settings_.download_timeout_ms, manifest ? manifest->size : settings_.max_bytes},
        QStringLiteral("the update did not arrive within %1 seconds").arg(seconds_text(settings_.download_timeout_ms)),
        manifest ? QStringLiteral("the update is longer than its signature says (%1 bytes)").arg(manifest->size)
                 : QString()};
    GetWatch watch;
    if (view) {
      watch.progress = [&view](qint64 received, qint64 total) { view->show_progress(received, total); };
      watch.cancelled = [&view] { return view->cancel_pressed(); };
    }
    const GetResult answer =
        bounded_get(with_password(settings_.server_url + kDownloadPath, settings_.password), request.limits,
                    [&part](QByteArrayView piece) { return part.write(piece); }, settings_.password, watch);
    if (answer.failure == GetResult::Failure::Cancelled) {
      log::info(QStringLiteral("Update download cancelled; an earlier %1 is kept as it was.").arg(kUpdateFileName));
      return;
    }
    if (answer.failure != GetResult::Failure::None) return fail(failure_text(answer, request));
    if (answer.status != 200) {
      log::error(QStringLiteral("Failed to download update.") + status_reason(answer.status));
      return;
    }
    if (!part.flush()) return fail(part.cannot_write());
    if (manifest) {
      if (const QString mismatch = manifest_mismatch(*manifest, answer.body_bytes, part.sha256()); !mismatch.isEmpty()) {
        return fail(mismatch);
      }
    }
    if (const QString failure = part.move_into_place(); !failure.isEmpty()) return fail(failure);
    log::info("Update downloaded successfully.");
    if (!key) {
      log::warning(QStringLiteral("%1 is not verified: no update public key (update_public_key) is set")
                       .arg(kUpdateFileName));
    }
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
}

}  // namespace kiosk
