/*
 * Turns a staff PIN into a salted PBKDF2-HMAC-SHA256 text and checks a typed PIN against it.
 * Making and checking run the same derivation, so a PIN matches only with the salt and iteration
 * count stored beside its hash. A stored text has to be parsed first, and the parsed value is what
 * the check takes. No state is kept between calls.
 */
#include "shell/staff_pin.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

#include <stdexcept>

namespace kiosk::staff_pin {
namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

std::optional<QByteArray> derive(const QString& pin, const QByteArray& salt, int iterations) {
  const QByteArray secret = pin.toUtf8();
  QByteArray out(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1) {
    return std::nullopt;
  }
  return out;
}

// Lower-case hex of exactly `bytes` bytes; QByteArray::fromHex alone would skip bad characters.
std::optional<QByteArray> from_hex(const QString& text, int bytes) {
  // Two digits make a byte, so a 16-byte salt needs exactly 32 characters and a 32-byte hash 64.
  if (text.size() != bytes * 2) return std::nullopt;
  for (QChar c : text) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return std::nullopt;
  }
  return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

bool is_valid_pin(const QString& pin) {
  if (pin.size() < kMinPinDigits || pin.size() > kMaxPinDigits) return false;
  for (QChar c : pin) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

QString make_hash(const QString& pin, int iterations) {
  if (!is_valid_pin(pin)) {
    throw std::invalid_argument("the PIN must be 4 to 12 digits");
  }
  // The same bounds as in parse_hash, so a text written here can be read back.
  if (iterations < 1 || iterations > kMaxIterations) throw std::invalid_argument("iterations out of range");
  QByteArray salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  const std::optional<QByteArray> hash = derive(pin, salt, iterations);
  if (!hash) throw std::runtime_error("PBKDF2 failed");
  return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
         QString::fromLatin1(hash->toHex());
}

std::optional<PinHash> parse_hash(const QString& stored) {
  const QStringList parts = stored.trimmed().split(u'$');
  if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
  // Checked before toInt, which would also take a sign or surrounding blanks, such as "+5". An
  // empty part passes this loop, but toInt then clears ok, as it does for a number too large for
  // int.
  for (QChar c : parts[1]) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > kMaxIterations) return std::nullopt;
  std::optional<QByteArray> salt = from_hex(parts[2], kSaltBytes);
  std::optional<QByteArray> hash = from_hex(parts[3], kHashBytes);
  if (!salt || !hash) return std::nullopt;
  return PinHash{iterations, *salt, *hash};
}

bool matches(const PinHash& hash, const QString& pin) {
  // The comparison below reads kHashBytes from both sides, so a shorter hash, such as the empty
  // one of a default PinHash, must stop here.
  if (!is_valid_pin(pin) || hash.hash.size() != kHashBytes) return false;
  const std::optional<QByteArray> derived = derive(pin, hash.salt, hash.iterations);
  if (!derived) return false;
  return CRYPTO_memcmp(derived->constData(), hash.hash.constData(), kHashBytes) == 0;
}

}  // namespace kiosk::staff_pin
