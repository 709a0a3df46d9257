#pragma once
// SigningKey: the release side's Ed25519 private key, which signs update files. It lives in
// memory only as long as the object; on disk it is kept as a PKCS#8 PEM file sealed with a
// passphrase (PBKDF2 and AES-256-CBC), never in the clear. Move-only.

#include "shell/ed25519.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace kiosk::ed25519 {

using Signature = std::array<std::uint8_t, kSignatureSize>;

class SigningKey {
 public:
  // A new random key. Throws std::runtime_error when OpenSSL cannot make one.
  static SigningKey generate();
  // The key of a 32-byte RFC 8032 secret (seed); for test vectors. Throws std::runtime_error
  // when OpenSSL refuses it.
  static SigningKey from_seed(std::span<const std::uint8_t, 32> seed);
  // The key in a PEM file written by to_pem(). Empty when the text is no PEM private key, the
  // passphrase does not open it, or it is not an Ed25519 key.
  static std::optional<SigningKey> from_pem(std::string_view pem, std::string_view passphrase);

  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey();

  // The key as encrypted PKCS#8 PEM text, sealed with `passphrase` (must not be empty).
  // Throws std::runtime_error when OpenSSL fails.
  std::string to_pem(std::string_view passphrase) const;

  // Throws std::runtime_error when OpenSSL fails.
  PublicKey public_key() const;

  // The signature of `message` (deterministic, as RFC 8032 defines it). Throws
  // std::runtime_error when OpenSSL fails.
  Signature sign(std::span<const std::uint8_t> message) const;

 private:
  struct PkeyDeleter {
    void operator()(evp_pkey_st* key) const;
  };
  explicit SigningKey(std::unique_ptr<evp_pkey_st, PkeyDeleter> key);

  std::unique_ptr<evp_pkey_st, PkeyDeleter> key_;
};

}  // namespace kiosk::ed25519
