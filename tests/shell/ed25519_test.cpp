// Ed25519 against the RFC 8032 vectors and their hostile variants, and the release side's key:
// signing, sealing with a passphrase and opening again.
#include "shell/ed25519.h"
#include "signing_key.h"
#include "support/http_test_server.h"

#include "test_data.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace kiosk {
namespace {

using ed25519::SigningKey;

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
  return {bytes.begin(), bytes.end()};
}

std::span<const std::uint8_t> bytes_of(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The message of an entry: hexadecimal, or the 1 MiB pattern checked against its SHA-256.
std::vector<std::uint8_t> message_of(const nlohmann::json& entry) {
  if (entry.contains("message")) return from_hex(entry.at("message").get<std::string>());
  const QByteArray message = testing::HttpTestServer::pattern(0, entry.at("message_length").get<qint64>());
  EXPECT_EQ(QCryptographicHash::hash(message, QCryptographicHash::Sha256).toHex().toStdString(),
            entry.at("message_sha256").get<std::string>());
  return {message.begin(), message.end()};
}

ed25519::PublicKey key_of(const nlohmann::json& entry) {
  const auto key = ed25519::parse_public_key(entry.at("public_key").get<std::string>());
  EXPECT_TRUE(key.has_value());
  return key.value_or(ed25519::PublicKey{});
}

TEST(Ed25519, AcceptsEveryValidVectorAndSignsItTheSameWay) {
  const nlohmann::json vectors = testing::ed25519_vectors();
  ASSERT_TRUE(vectors.is_object() && !vectors.at("valid").empty());
  for (const auto& entry : vectors.at("valid")) {
    SCOPED_TRACE(entry.at("name").get<std::string>());
    const std::vector<std::uint8_t> message = message_of(entry);
    const std::vector<std::uint8_t> signature = from_hex(entry.at("signature").get<std::string>());
    EXPECT_TRUE(ed25519::verify(key_of(entry), message, signature));

    const std::vector<std::uint8_t> seed = from_hex(entry.at("secret_key").get<std::string>());
    ASSERT_EQ(seed.size(), 32u);
    const SigningKey key = SigningKey::from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
    EXPECT_EQ(key.public_key(), key_of(entry));
    const ed25519::Signature made = key.sign(message);
    EXPECT_EQ(std::vector<std::uint8_t>(made.begin(), made.end()), signature);
  }
}

TEST(Ed25519, RefusesEveryInvalidVector) {
  const nlohmann::json vectors = testing::ed25519_vectors();
  ASSERT_TRUE(vectors.is_object() && !vectors.at("invalid").empty());
  for (const auto& entry : vectors.at("invalid")) {
    SCOPED_TRACE(entry.at("name").get<std::string>());
    EXPECT_FALSE(ed25519::verify(key_of(entry), message_of(entry), from_hex(entry.at("signature").get<std::string>())));
  }
}

TEST(Ed25519, RefusesSignaturesOfAnyOtherLengthAndKeysThatAreNoPoint) {
  const nlohmann::json entry = testing::ed25519_vectors().at("valid").at(1);
  const std::vector<std::uint8_t> message = message_of(entry);
  std::vector<std::uint8_t> signature = from_hex(entry.at("signature").get<std::string>());
  ASSERT_TRUE(ed25519::verify(key_of(entry), message, signature));

  std::vector<std::uint8_t> longer = signature;
  longer.push_back(0);
  EXPECT_FALSE(ed25519::verify(key_of(entry), message, longer));
  EXPECT_FALSE(ed25519::verify(key_of(entry), message, {}));
  // y = 2 has no x on the curve: such a key verifies nothing.
  ed25519::PublicKey not_a_point{};
  not_a_point[0] = 2;
  EXPECT_FALSE(ed25519::verify(not_a_point, message, signature));
}

TEST(Ed25519, ParsesOnlySixtyFourHexDigits) {
  const std::string hex = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
  struct Case {
    const char* label;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"lower case", hex, true},
      {"upper case", "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A", true},
      {"spaces around", "  " + hex + "\t", true},
      {"one digit short", hex.substr(1), false},
      {"one digit more", hex + "0", false},
      {"not hex", "g" + hex.substr(1), false},
      {"base64 of the key", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto key = ed25519::parse_public_key(c.text);
    ASSERT_EQ(key.has_value(), c.parses);
    if (key) {
      EXPECT_EQ(ed25519::public_key_text(*key), hex);
    }
  }
}

TEST(SigningKey, SealedWithAPassphraseOpensOnlyWithIt) {
  const SigningKey key = SigningKey::generate();
  const std::string pem = key.to_pem("correct horse");
  EXPECT_NE(pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos) << pem;

  const std::optional<SigningKey> opened = SigningKey::from_pem(pem, "correct horse");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->public_key(), key.public_key());
  const QByteArray message = "update bytes";
  EXPECT_TRUE(ed25519::verify(key.public_key(), bytes_of(message), opened->sign(bytes_of(message))));

  EXPECT_FALSE(SigningKey::from_pem(pem, "wrong horse").has_value());
  EXPECT_FALSE(SigningKey::from_pem(pem, "").has_value());
  EXPECT_FALSE(SigningKey::from_pem("not a key", "correct horse").has_value());
  EXPECT_THROW(static_cast<void>(key.to_pem("")), std::runtime_error);
  EXPECT_NE(SigningKey::generate().public_key(), key.public_key());
}

}  // namespace
}  // namespace kiosk
