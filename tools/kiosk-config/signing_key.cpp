/*
 * Makes, stores, reopens and uses one Ed25519 private key through OpenSSL. generate(), from_seed()
 * and from_pem() each hand a non-null key to the private constructor, which takes ownership;
 * to_pem(), public_key() and sign() then use it without replacing it. OpenSSL's failures become
 * exceptions that carry its queued reason, except in from_pem(), where a text or passphrase that
 * does not fit is an ordinary empty answer.
 */
#include "signing_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <stdexcept>
#include <utility>

namespace kiosk::ed25519 {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The reason OpenSSL queued last, with `what` in front; the queue is emptied.
std::runtime_error openssl_failure(const std::string& what) {
  // Zero means the queue is empty; the message is then `what` alone.
  const unsigned long code = ERR_peek_last_error();
  char reason[256] = {};
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  return std::runtime_error(code != 0 ? what + ": " + reason : what);
}

}  // namespace

// Defined here because the header only declares evp_pkey_st and does not include OpenSSL.
void SigningKey::PkeyDeleter::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

SigningKey::SigningKey(std::unique_ptr<evp_pkey_st, PkeyDeleter> key) : key_(std::move(key)) {}
// The source of a move is left with a null key, so it can only be assigned to or destroyed.
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::generate() {
  std::unique_ptr<evp_pkey_st, PkeyDeleter> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) throw openssl_failure("cannot make an Ed25519 key");
  return SigningKey(std::move(key));
}

SigningKey SigningKey::from_seed(std::span<const std::uint8_t, 32> seed) {
  std::unique_ptr<evp_pkey_st, PkeyDeleter> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  if (!key) throw openssl_failure("cannot use the Ed25519 secret");
  return SigningKey(std::move(key));
}

std::optional<SigningKey> SigningKey::from_pem(std::string_view pem, std::string_view passphrase) {
  // OpenSSL takes the length as an int, and a negative one makes it look for a terminating zero
  // instead, so an oversized text is refused before the cast.
  if (pem.size() > INT_MAX || passphrase.size() > INT_MAX) return std::nullopt;
  const Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  // The passphrase goes in as a C string that OpenSSL only reads.
  const std::string phrase(passphrase);
  // Without a callback, OpenSSL takes the last argument as the passphrase; a null there would make
  // it prompt on the terminal.
  std::unique_ptr<evp_pkey_st, PkeyDeleter> key(
      PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(phrase.c_str())));
  // A wrong passphrase leaves errors queued, which a later openssl_failure() could otherwise
  // report as its own reason.
  ERR_clear_error();
  // A PEM file with another kind of key, RSA for instance, opens but is turned away here.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return std::nullopt;
  return SigningKey(std::move(key));
}

std::string SigningKey::to_pem(std::string_view passphrase) const {
  if (passphrase.empty()) throw std::runtime_error("the passphrase is empty");
  if (passphrase.size() > INT_MAX) throw std::runtime_error("the passphrase is too long");
  const Bio bio(BIO_new(BIO_s_mem()));
  const std::string phrase(passphrase);
  if (!bio || PEM_write_bio_PKCS8PrivateKey(bio.get(), key_.get(), EVP_aes_256_cbc(), phrase.data(),
                                            static_cast<int>(phrase.size()), nullptr, nullptr) != 1) {
    throw openssl_failure("cannot seal the private key");
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // `data` points into the BIO's own buffer, so the text is copied before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

PublicKey SigningKey::public_key() const {
  PublicKey key{};
  // Goes in as the room available and comes back as the bytes written; anything but the full key
  // size is a failure.
  std::size_t size = key.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), key.data(), &size) != 1 || size != key.size()) {
    throw openssl_failure("cannot read the public key");
  }
  return key;
}

Signature SigningKey::sign(std::span<const std::uint8_t> message) const {
  const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  Signature signature{};
  std::size_t size = signature.size();
  // No digest is named because Ed25519 does its own hashing, and it signs the whole message in one
  // call. Each step runs only when the one before it succeeded.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1 ||
      size != signature.size()) {
    throw openssl_failure("cannot sign");
  }
  return signature;
}

}  // namespace kiosk::ed25519
