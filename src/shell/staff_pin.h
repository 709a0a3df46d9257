#pragma once
// The staff PIN that lets staff close the kiosk. Only a salted hash of it is ever stored, in the
// form "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in lower-case hex), written by
// `kiosk-config pin-hash`. Nothing here logs or keeps a PIN.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kiosk::staff_pin {

// Iterations of PBKDF2-HMAC-SHA256 for a new hash; a check takes a fraction of a second.
inline constexpr int kDefaultIterations = 200000;
// A stored hash asking for more than this is refused rather than blocking the screen.
inline constexpr int kMaxIterations = 5000000;
inline constexpr int kMinPinDigits = 4;
inline constexpr int kMaxPinDigits = 12;

struct PinHash {
  int iterations = 0;
  QByteArray salt;  // 16 bytes
  QByteArray hash;  // 32 bytes
};

// True for kMinPinDigits to kMaxPinDigits ASCII digits and nothing else.
bool is_valid_pin(const QString& pin);

// A new stored form for `pin` with a fresh random salt. Throws std::invalid_argument for a PIN
// that is not valid, std::runtime_error when the system's random source or PBKDF2 fails.
QString make_hash(const QString& pin, int iterations = kDefaultIterations);

// The stored form read back; nullopt when it is not exactly what make_hash writes.
std::optional<PinHash> parse_hash(const QString& stored);

// True when `pin` is the PIN that `hash` was made from; compared in constant time. A PIN that is
// not valid never matches.
bool matches(const PinHash& hash, const QString& pin);

}  // namespace kiosk::staff_pin
