#pragma once
// Ed25519 signature checks (RFC 8032, the pure form over the whole message) for update files,
// and the text form of a public key as deployments write it: 64 hexadecimal digits. Pure
// functions over values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kiosk::ed25519 {

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

using PublicKey = std::array<std::uint8_t, kPublicKeySize>;

// The key behind its text: exactly 64 hexadecimal digits (either case), spaces around them
// ignored. Empty for any other text; whether the bytes are a point on the curve is only found
// out by verify(), which then refuses every signature.
std::optional<PublicKey> parse_public_key(std::string_view text);

// 64 lower-case hexadecimal digits.
std::string public_key_text(const PublicKey& key);

// True only when `signature` is exactly 64 bytes and is a valid signature of `message` under
// `key`, checked strictly (a non-reduced S, a key that is no curve point, any other length:
// false). Never throws.
bool verify(const PublicKey& key, std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature);

}  // namespace kiosk::ed25519
