/*
 * Converts a public key between hexadecimal text and raw bytes, and checks signatures through
 * OpenSSL's EVP calls. Parsing settles only length and digits; OpenSSL first sees the bytes in
 * verify(), where a set-up failure gives the same false as a wrong signature.
 */
#include "shell/ed25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace kiosk::ed25519 {
namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<PublicKey> parse_public_key(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Checked before the loop, which reads up to index 2 * i + 1 = 63 without testing the length
  // again.
  if (text.size() != 2 * kPublicKeySize) return std::nullopt;
  PublicKey key{};
  for (std::size_t i = 0; i < kPublicKeySize; ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the high half: "aF" gives 10 * 16 + 15 = 175.
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

std::string public_key_text(const PublicKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kPublicKeySize);
  for (const std::uint8_t byte : key) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

bool verify(const PublicKey& key, std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) {
  if (signature.size() != kSignatureSize) return false;
  // A refusal leaves OpenSSL's reasons queued on this thread; they explain nothing to anyone.
  struct ClearErrors {
    // Declared before the key and the context, so it is destroyed after them, on every return
    // below.
    ~ClearErrors() { ERR_clear_error(); }
  } clear_errors;
  const std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest: the message goes in whole, in one call.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Compared with 1 because OpenSSL may also return a negative number for an error, which would
  // convert to true.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace kiosk::ed25519
