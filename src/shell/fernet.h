#pragma once
// Fernet tokens (AES-128-CBC plus HMAC-SHA256, URL-safe Base64 with padding) without a
// time-to-live: the kiosk accepts a token of any age. Pure functions; keys and texts are values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiosk::fernet {

// A decoded 32-byte key: bytes 0-15 sign (HMAC), bytes 16-31 encrypt (AES).
struct Key {
  std::array<std::uint8_t, 16> signing{};
  std::array<std::uint8_t, 16> encryption{};
};

using Iv = std::array<std::uint8_t, 16>;

// The key behind its text: 44 characters of URL-safe Base64 with its "=" pad, decoding to
// exactly 32 bytes. Empty when the text is anything else.
std::optional<Key> parse_key(std::string_view text);

// A new random key as text (RAND_bytes). Throws std::runtime_error when the random source fails.
std::string generate_key();

// The plain bytes of `token`, or empty when the token is rejected: not Base64, wrong version
// byte, too short to hold version, time stamp, IV, one cipher block and HMAC, HMAC mismatch,
// cipher text not whole blocks, bad padding. The time stamp is never compared with the clock.
// The bytes are not checked for UTF-8; that is the caller's concern.
std::optional<std::string> decrypt(const Key& key, std::string_view token);

// A token for `plain` with a random IV and the current time.
// Throws std::runtime_error when the random source or the cipher fails.
std::string encrypt(const Key& key, std::string_view plain);

// A token for `plain` with the given time stamp and IV (reproducible; for vectors and tests).
std::string encrypt(const Key& key, std::string_view plain, std::uint64_t timestamp, const Iv& iv);

}  // namespace kiosk::fernet
