/*
 * Builds and opens Fernet tokens with OpenSSL. Encrypting lays out header and cipher text, appends
 * an HMAC over both and encodes the whole as Base64; decrypting undoes these steps in reverse and
 * checks the HMAC before it touches the cipher. A token that fails a check gives an empty result,
 * while a failure of OpenSSL's set-up, HMAC or random source throws. Nothing is kept between
 * calls.
 */
#include "shell/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace kiosk::fernet {
namespace {

constexpr std::uint8_t kVersion = 0x80;
// 25 bytes: the version at 0, the time stamp at 1 to 8, the IV at 9 to 24. The cipher text starts
// at 25.
constexpr std::size_t kHeaderSize = 1 + 8 + 16;  // version, time stamp, IV
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kMacSize = 32;
// Anything shorter cannot hold one cipher block, so it is rejected before any offset past its
// end is computed.
constexpr std::size_t kMinTokenSize = kHeaderSize + kBlockSize + kMacSize;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The 6-bit value of one Base64 character, or -1. "=" gives -1 too, so a pad anywhere but in the
// counted places at the end fails the decoding.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Strict URL-safe Base64 with "=" padding: whole quartets, pads only at the end.
std::optional<std::string> decode_base64(std::string_view text) {
  // Empty text passes and decodes to no bytes; the callers' own size checks turn it away.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pads = 0;
  if (!text.empty() && text.back() == '=') ++pads;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++pads;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < text.size() - pads; ++i) {
    const int value = sextet(text[i]);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      // "TWE=" holds 19, 22 and 4. After two characters bits is 19 * 64 + 22 = 1238 with 12 bits
      // held, and 1238 >> 4 = 77 is "M"; the third completes 97, "a". Bits already written stay
      // above bit_count, so the mask removes them.
      out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three: a 32-byte key needs (32 + 2) / 3 * 4 = 44 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over gives two characters and "==", two bytes give three and "=". The missing
    // bytes count as zero bits.
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::array<std::uint8_t, kMacSize> hmac_sha256(const Key& key, const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kMacSize> mac{};
  unsigned int mac_size = 0;
  // Throws instead of returning the zero-filled array, so a failed computation is never taken for
  // a real HMAC.
  if (HMAC(EVP_sha256(), key.signing.data(), static_cast<int>(key.signing.size()), data, size, mac.data(),
           &mac_size) == nullptr ||
      mac_size != kMacSize) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return mac;
}

const std::uint8_t* as_bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace

std::optional<Key> parse_key(std::string_view text) {
  const std::optional<std::string> bytes = decode_base64(text);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  Key key;
  std::copy_n(as_bytes(*bytes), 16, key.signing.begin());
  std::copy_n(as_bytes(*bytes) + 16, 16, key.encryption.begin());
  return key;
}

std::string generate_key() {
  std::string bytes(32, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the random number generator failed");
  }
  return encode_base64(bytes);
}

std::optional<std::string> decrypt(const Key& key, std::string_view token) {
  const std::optional<std::string> data = decode_base64(token);
  // With the smallest size of 73 bytes, signed_size is 41 and cipher_size 16, so neither
  // subtraction below can wrap around.
  if (!data || data->size() < kMinTokenSize) return std::nullopt;
  const std::uint8_t* bytes = as_bytes(*data);
  if (bytes[0] != kVersion) return std::nullopt;

  const std::size_t signed_size = data->size() - kMacSize;
  const auto mac = hmac_sha256(key, bytes, signed_size);
  // CRYPTO_memcmp takes the same time wherever the bytes differ. This check must stay ahead of
  // decryption, so that the padding is examined only for tokens made with this signing key.
  if (CRYPTO_memcmp(mac.data(), bytes + signed_size, kMacSize) != 0) return std::nullopt;

  const std::size_t cipher_size = signed_size - kHeaderSize;
  if (cipher_size % kBlockSize != 0) return std::nullopt;

  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.encryption.data(), bytes + 9) != 1) {
    throw std::runtime_error("AES-128-CBC set-up failed");
  }
  std::string plain(cipher_size, '\0');
  int written = 0;
  int final_written = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (EVP_DecryptUpdate(context.get(), out, &written, bytes + kHeaderSize, static_cast<int>(cipher_size)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out + written, &final_written) != 1) {
    return std::nullopt;  // bad PKCS#7 padding
  }
  // The padding is gone from the count: five plain bytes came as one block of 16, and written +
  // final_written is 5.
  plain.resize(static_cast<std::size_t>(written + final_written));
  return plain;
}

std::string encrypt(const Key& key, std::string_view plain) {
  // A new IV for each token makes equal texts encrypt differently under the same key.
  Iv iv{};
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
    throw std::runtime_error("the random number generator failed");
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return encrypt(key, plain, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()),
                 iv);
}

std::string encrypt(const Key& key, std::string_view plain, std::uint64_t timestamp, const Iv& iv) {
  std::string data;
  data.reserve(kHeaderSize + plain.size() + kBlockSize + kMacSize);
  data.push_back(static_cast<char>(kVersion));
  // Most significant byte first: a time stamp of 258 becomes six zero bytes, then 1 and 2.
  for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<char>((timestamp >> shift) & 0xFF));
  data.append(reinterpret_cast<const char*>(iv.data()), iv.size());

  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.encryption.data(), iv.data()) != 1) {
    throw std::runtime_error("AES-128-CBC set-up failed");
  }
  // Padding adds 1 to 16 bytes, a full block when the text already fills its last one: 5 bytes
  // become 16, and 16 become 32. One extra block is therefore always enough room.
  std::string cipher(plain.size() + kBlockSize, '\0');
  int written = 0;
  int final_written = 0;
  auto* out = reinterpret_cast<unsigned char*>(cipher.data());
  if (EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + written, &final_written) != 1) {
    throw std::runtime_error("AES-128-CBC encryption failed");
  }
  cipher.resize(static_cast<std::size_t>(written + final_written));
  data += cipher;

  // Computed once the cipher text is in place, so it covers the version, time stamp, IV and cipher
  // text, the same range decrypt() measures as signed_size.
  const auto mac = hmac_sha256(key, as_bytes(data), data.size());
  data.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  return encode_base64(data);
}

}  // namespace kiosk::fernet
