#include "shell/update_check.h"

#include "shell/bounded_get.h"
#include "shell/ed25519.h"
#include "shell/json_excerpt.h"
#include "shell/log.h"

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
constexpr qint64 kMaxSignatureBytes = 1024;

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
      return request.what + QStringLiteral(" is larger than ") + size_text(request.limits.max_bytes);
    case GetResult::Failure::Incomplete:
      return request.what + QStringLiteral(" arrived incomplete (") + result.detail + QLatin1Char(')');
    case GetResult::Failure::OtherOrigin:
      return QStringLiteral("the update server redirected the request to another server");
    case GetResult::Failure::Sink: return result.detail;
  }
  return QString();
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

// The server's version as the log and the question show it: text as it is, a number in JSON.
QString version_text(const nlohmann::ordered_json& version) { return text_excerpt(version); }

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

UpdateChecker::UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version, AskYesNo ask)
    : settings_(std::move(settings)), current_version_(std::move(current_version)), ask_(std::move(ask)) {}

void UpdateChecker::check_for_updates() {
  const auto fail = [](const QString& description) {
    log::error(QStringLiteral("Error checking for updates: ") + description);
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
      log::error("Failed to check for updates.");
      return;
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
  const QString text = QStringLiteral("A new version (%1) is available. Would you like to update?")
                           .arg(version_text(newest_version));
  if (ask_ && ask_(QStringLiteral("Update Available"), text)) download_and_install_update();
}

void UpdateChecker::download_and_install_update() {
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

    // The signature first: without one there is no point in fetching the file.
    QByteArray signature;
    if (key) {
      const Request request{QStringLiteral("the signature"),
                            {settings_.timeout_ms, settings_.timeout_ms, kMaxSignatureBytes}, QString()};
      const SmallBody answer =
          fetch_small(with_password(settings_.server_url + kSignaturePath, settings_.password), request,
                      settings_.password);
      if (answer.result.failure != GetResult::Failure::None) {
        return fail(QStringLiteral("cannot fetch the signature: ") + failure_text(answer.result, request));
      }
      if (answer.result.status != 200) {
        return fail(QStringLiteral("the update server has no signature for it (status %1)").arg(answer.result.status));
      }
      signature = answer.bytes;
    }

    // Written beside the target and renamed over it only once complete and verified, so that a
    // failure leaves an earlier download as it was; the temporary file removes itself unless it
    // was renamed.
    // Held in an optional so that it can be let go of before the rename (see there).
    std::optional<QTemporaryFile> part_file;
    part_file.emplace(QDir::current().filePath(kUpdateFileName + QStringLiteral(".XXXXXX.part")));
    QTemporaryFile& part = *part_file;
    const auto cannot_write = [&part] {
      return QStringLiteral("cannot write %1: %2").arg(kUpdateFileName, part.errorString());
    };
    if (!part.open()) return fail(cannot_write());

    const Request request{QStringLiteral("the update"),
                          {settings_.timeout_ms, settings_.download_timeout_ms, settings_.max_bytes},
                          QStringLiteral("the update did not arrive within %1 seconds")
                              .arg(seconds_text(settings_.download_timeout_ms))};
    const GetResult answer = bounded_get(
        with_password(settings_.server_url + kDownloadPath, settings_.password), request.limits,
        [&](QByteArrayView piece) {
          return part.write(piece.data(), piece.size()) == piece.size() ? QString() : cannot_write();
        },
        settings_.password);
    if (answer.failure != GetResult::Failure::None) return fail(failure_text(answer, request));
    if (answer.status != 200) {
      log::error("Failed to download update.");
      return;
    }
    if (!part.flush()) return fail(cannot_write());
    if (!key && !answer.length_known) {
      return fail(QStringLiteral("the update arrived chunked, without a Content-Length: without a signature "
                                 "(update_public_key) a cut one cannot be told from a whole one"));
    }

    if (key) {
      // Pure Ed25519 reads the whole message at once: the file is mapped, not read into memory.
      const qint64 size = part.size();
      uchar* mapped = size > 0 ? part.map(0, size) : nullptr;
      if (size > 0 && mapped == nullptr) {
        return fail(QStringLiteral("cannot read back %1: %2").arg(kUpdateFileName, part.errorString()));
      }
      const bool verified =
          ed25519::verify(*key, std::span<const std::uint8_t>(mapped, static_cast<std::size_t>(size)),
                          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(signature.constData()),
                                                        static_cast<std::size_t>(signature.size())));
      if (mapped != nullptr) part.unmap(mapped);
      if (!verified) return fail(kSignatureMismatch);
    }

    // std::filesystem::rename replaces an existing file in one step on every platform (QFile's
    // rename refuses to). Windows renames only a file nobody holds open, and QTemporaryFile's
    // close() keeps its handle (it only rewinds): the object goes first, its path stays, and a
    // failed rename removes the piece itself.
    const std::filesystem::path part_path = part.filesystemFileName();
    part.setAutoRemove(false);
    part_file.reset();
    std::error_code failure;
    std::filesystem::rename(part_path, QFile(kUpdateFileName).filesystemFileName(), failure);
    if (failure) {
      std::error_code ignored;
      std::filesystem::remove(part_path, ignored);
      return fail(QStringLiteral("cannot write %1: %2").arg(kUpdateFileName, QString::fromStdString(failure.message())));
    }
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
