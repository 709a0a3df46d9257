// kiosk-config signing-keygen, sign and verify: the release side of signed updates. The private
// key never leaves its passphrase-sealed file in the clear; the kiosk holds only the public key.
// A signature file is the signed manifest of update_manifest.h: product, version, size and
// SHA-256 of the file, so that a kiosk keeps only the release it was offered.
#include "command_line.h"
#include "verbs.h"

#include "shell/ed25519.h"
#include "shell/update_manifest.h"
#include "signing_key.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <span>

namespace kiosk::config_tool {
namespace {

// Creates a signing key pair, signs a file by way of a manifest, and checks such a signature
// again. verb_sign hashes the file, puts size, digest and version into an UpdateManifest, signs
// the manifest's text and writes both to the signature file. verb_verify goes the other way: it
// gets the manifest out of the signature file with the public key, and only then compares product,
// version, size and digest with what it was given. The helpers return an empty optional on failure
// and leave the reason in a string of the caller, which the verbs turn into their message.
constexpr qint64 kMostKeyFileBytes = 64 * 1024;

// Decodes the argument in the system's local encoding, so file names outside ASCII depend on the
// locale the tool runs in.
QString path_of(const std::string& argument) { return QString::fromLocal8Bit(argument.c_str()); }

// KIOSK_SIGNING_PASSPHRASE, else the first line of standard input; empty when neither has one.
std::string read_passphrase() {
  const QByteArray from_environment = qgetenv("KIOSK_SIGNING_PASSPHRASE");
  // A variable that is set but empty counts as not set, and standard input is read instead.
  if (!from_environment.isEmpty()) return from_environment.toStdString();
  std::string input = read_standard_input();
  const std::size_t end = input.find('\n');
  // The line is cut first and a carriage return removed after, so "abc\r\ndef" gives "abc". Blanks
  // are kept as part of the passphrase.
  if (end != std::string::npos) input.resize(end);
  if (!input.empty() && input.back() == '\r') input.pop_back();
  return input;
}

// The size and SHA-256 of the file at `path`, read in pieces (an update may be large). Empty
// when the file cannot be read, with the reason in `why`.
std::optional<std::pair<qint64, QByteArray>> size_and_digest(const QString& path, QString& why) {
  QFile file(path);
  QCryptographicHash digest(QCryptographicHash::Sha256);
  // addData() reads the device to its end; a false result is handled like a failed open, so no
  // digest of a partly read file is returned.
  if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file)) {
    why = file.errorString();
    return std::nullopt;
  }
  return std::pair(file.size(), digest.result());
}

std::optional<QByteArray> read_small_file(const QString& path, qint64 most, QString& why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    why = file.errorString();
    return std::nullopt;
  }
  // A file of exactly `most` bytes is accepted: with the key limit, 65536 bytes pass and 65537 do
  // not. An empty file is no error here and gives an empty array, which the caller's parser has to
  // judge.
  if (file.size() > most) {
    why = QStringLiteral("it is larger than %1 bytes").arg(most);
    return std::nullopt;
  }
  return file.readAll();
}

}  // namespace

int verb_signing_keygen(const Arguments& args) {
  if (args.size() != 1) return usage_error("signing-keygen", "give the file for the private key");
  const QString path = path_of(args.front());
  // Read and tested before anything is created, so a forgotten passphrase leaves no file behind.
  const std::string passphrase = read_passphrase();
  if (passphrase.empty()) {
    return failure("signing-keygen", "no passphrase: set KIOSK_SIGNING_PASSPHRASE or give it on standard input");
  }
  try {
    const ed25519::SigningKey key = ed25519::SigningKey::generate();
    const std::string pem = key.to_pem(passphrase);
    // Created new, readable by its owner only, from the first byte on.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      return failure("signing-keygen", "cannot create " + args.front() + ": " + file.errorString().toStdString() +
                                           " (an existing key file is never replaced)");
    }
    // The byte count alone proves little, since QFile buffers; flush() brings out errors such as a
    // full disk.
    if (file.write(pem.data(), static_cast<qint64>(pem.size())) != static_cast<qint64>(pem.size()) || !file.flush()) {
      // Saved before remove(), which can replace the file's error text with its own. The
      // incomplete file has to go, because NewOnly would refuse the same path on the next attempt.
      const std::string why = file.errorString().toStdString();
      file.remove();
      return failure("signing-keygen", "cannot write " + args.front() + ": " + why);
    }
    // Printed only once the private key has been written, so a public key on standard output has
    // its private file.
    std::printf("%s\n", ed25519::public_key_text(key.public_key()).c_str());
  } catch (const std::exception& e) {
    return failure("signing-keygen", e.what());
  }
  return 0;
}

int verb_sign(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_path;
  std::optional<std::string> out_path;
  std::optional<std::string> version;
  // The options are taken out first; what remains in args is counted as files further down.
  try {
    key_path = take_option(args, "--key");
    out_path = take_option(args, "--out");
    version = take_option(args, "--version");
  } catch (const UsageError& e) {
    return usage_error("sign", e.what());
  }
  if (!key_path) return usage_error("sign", "give the private key file with --key PRIVATE");
  if (!version) return usage_error("sign", "give the version the update server offers with --version VERSION");
  if (const std::string problem = manifest_version_problem(*version); !problem.empty()) {
    return usage_error("sign", problem);
  }
  if (args.size() != 1) return usage_error("sign", "give the one file to sign");
  // Without --out, "update.exe" is signed into "update.exe.sig" beside it.
  const std::string target = out_path.value_or(args.front() + ".sig");

  QString why;
  const std::optional<QByteArray> pem = read_small_file(path_of(*key_path), kMostKeyFileBytes, why);
  if (!pem) return failure("sign", "cannot read " + *key_path + ": " + why.toStdString());
  // Asked for after the key file has been read, so a wrong --key path fails without waiting on
  // standard input.
  const std::string passphrase = read_passphrase();
  const std::optional<ed25519::SigningKey> key = ed25519::SigningKey::from_pem(pem->toStdString(), passphrase);
  if (!key) return failure("sign", *key_path + " is no Ed25519 private key, or the passphrase does not open it");

  try {
    const std::optional<std::pair<qint64, QByteArray>> file = size_and_digest(path_of(args.front()), why);
    if (!file) return failure("sign", "cannot read " + args.front() + ": " + why.toStdString());
    // The product name must stay equal to the one verb_verify compares with, or new signatures
    // would be refused there. The digest starts as zeros and is filled by the copy that follows.
    UpdateManifest manifest{"Kiosk", *version, file->first, {}};
    std::copy(file->second.begin(), file->second.end(), manifest.sha256.begin());
    // The signature covers this text, not the file itself; the file is bound to it through the
    // size and SHA-256 inside. The span passed to sign() only points into message, which must
    // outlive that call.
    const std::string message = manifest_text(manifest);
    const ed25519::Signature signature =
        key->sign(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    const std::string text = signature_file_text(manifest, signature);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an earlier signature file as it was.
    QSaveFile out(path_of(target));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !out.commit()) {
      return failure("sign", "cannot write " + target + ": " + out.errorString().toStdString());
    }
  } catch (const std::exception& e) {
    return failure("sign", e.what());
  }
  // The path goes to standard output only on success, so a script can pick it up.
  std::printf("%s\n", target.c_str());
  return 0;
}

int verb_verify(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_text;
  std::optional<std::string> version;
  try {
    key_text = take_option(args, "--public-key");
    version = take_option(args, "--version");
  } catch (const UsageError& e) {
    return usage_error("verify", e.what());
  }
  if (!key_text) return usage_error("verify", "give the public key with --public-key KEY");
  if (args.size() != 2) return usage_error("verify", "give the file and its signature file");
  const std::optional<ed25519::PublicKey> key = ed25519::parse_public_key(*key_text);
  if (!key) return failure("verify", "the public key must be 64 hexadecimal digits");

  QString why;
  const std::optional<QByteArray> signature_file = read_small_file(path_of(args[1]), kMaxSignatureFileBytes, why);
  if (!signature_file) return failure("verify", "cannot read " + args[1] + ": " + why.toStdString());
  std::string problem;
  // Must come before the comparisons below: they rely on fields of the manifest, which is only
  // available once this call has accepted the signature file with the key.
  const std::optional<UpdateManifest> manifest = read_signature_file(signature_file->toStdString(), *key, problem);
  if (!manifest) return failure("verify", args[0] + ": " + problem);
  if (manifest->product != "Kiosk") return failure("verify", args[0] + ": the signature is for another product");
  // Without --version the signed version is not compared, only shown in the final message.
  if (version && manifest->version != *version) {
    return failure("verify", args[0] + ": the signature is for version " + manifest->version + ", not " + *version);
  }
  const std::optional<std::pair<qint64, QByteArray>> file = size_and_digest(path_of(args[0]), why);
  if (!file) return failure("verify", "cannot read " + args[0] + ": " + why.toStdString());
  // Both must agree. The 32 is the length of a SHA-256 digest in bytes, and QByteArray compares
  // length and content.
  if (file->first != manifest->size ||
      file->second != QByteArray(reinterpret_cast<const char*>(manifest->sha256.data()), 32)) {
    return failure("verify", args[0] + ": the file is not the one signed (its size or SHA-256 differs)");
  }
  std::printf("%s: the signature matches (Kiosk %s)\n", args[0].c_str(), manifest->version.c_str());
  return 0;
}

}  // namespace kiosk::config_tool
