#include "shell/config.h"
#include "shell/fernet.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace kiosk {
namespace {

using testing::fernet_vectors;

// Cases of invalid.json that only a time-to-live rejects.
const std::set<std::string> kValidWithoutTtl = {"far-future TS (unacceptable clock skew)", "expired TTL"};

fernet::Key key_of(const nlohmann::json& entry) {
  const auto key = fernet::parse_key(entry.at("secret").get<std::string>());
  EXPECT_TRUE(key.has_value());
  return key.value_or(fernet::Key{});
}

TEST(Fernet, GeneratesTheVectorTokens) {
  const nlohmann::json vectors = fernet_vectors(QStringLiteral("generate"));
  ASSERT_TRUE(vectors.is_array() && !vectors.empty());
  for (const auto& entry : vectors) {
    fernet::Iv iv{};
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = entry.at("iv").at(i).get<std::uint8_t>();
    // "now" is 1985-10-26T01:20:00-07:00.
    const std::string token = fernet::encrypt(key_of(entry), entry.at("src").get<std::string>(), 499162800, iv);
    EXPECT_EQ(token, entry.at("token").get<std::string>());
  }
}

TEST(Fernet, DecryptsTheVerifyVectorsWhateverTheirAge) {
  const nlohmann::json vectors = fernet_vectors(QStringLiteral("verify"));
  ASSERT_TRUE(vectors.is_array() && !vectors.empty());
  for (const auto& entry : vectors) {
    EXPECT_EQ(fernet::decrypt(key_of(entry), entry.at("token").get<std::string>()), entry.at("src").get<std::string>());
  }
}

TEST(Fernet, RejectsTheInvalidVectorsExceptTheTtlOnes) {
  const nlohmann::json vectors = fernet_vectors(QStringLiteral("invalid"));
  ASSERT_TRUE(vectors.is_array() && !vectors.empty());
  int accepted = 0;
  for (const auto& entry : vectors) {
    const std::string desc = entry.at("desc").get<std::string>();
    SCOPED_TRACE(desc);
    const auto plain = fernet::decrypt(key_of(entry), entry.at("token").get<std::string>());
    if (kValidWithoutTtl.count(desc) != 0) {
      EXPECT_TRUE(plain.has_value());
      ++accepted;
    } else {
      EXPECT_FALSE(plain.has_value());
    }
  }
  EXPECT_EQ(accepted, 2);
}

class FernetTampering : public ::testing::Test {
 protected:
  const std::string key_text = fernet::generate_key();
  const fernet::Key key = *fernet::parse_key(key_text);
  const std::string token = fernet::encrypt(key, "secret of two blocks");

  // The token's bytes, changed by `edit`, re-encoded (URL-safe Base64 with padding).
  std::string edited(const std::function<void(QByteArray&)>& edit) const {
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(token), QByteArray::Base64UrlEncoding);
    edit(bytes);
    return bytes.toBase64(QByteArray::Base64UrlEncoding).toStdString();
  }
};

TEST_F(FernetTampering, RoundTripsAndRejectsEveryAlteration) {
  ASSERT_EQ(fernet::decrypt(key, token), "secret of two blocks");
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> edit;
  };
  const Case cases[] = {
      {"version byte", [](QByteArray& b) { b[0] = char(0x81); }},
      {"time stamp", [](QByteArray& b) { b[4] = char(b[4] ^ 1); }},
      {"IV", [](QByteArray& b) { b[9] = char(b[9] ^ 1); }},
      {"cipher text", [](QByteArray& b) { b[30] = char(b[30] ^ 1); }},
      {"HMAC", [](QByteArray& b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); }},
      {"one cipher block dropped", [](QByteArray& b) { b.remove(25, 16); }},
      {"last byte dropped", [](QByteArray& b) { b.chop(1); }},
      {"cut to 72 bytes", [](QByteArray& b) { b.truncate(72); }},
      {"cut to 9 bytes", [](QByteArray& b) { b.truncate(9); }},
      {"cut to 1 byte", [](QByteArray& b) { b.truncate(1); }},
      {"empty", [](QByteArray& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(fernet::decrypt(key, edited(c.edit)).has_value());
  }
}

TEST_F(FernetTampering, RejectsTextThatIsNotPaddedUrlSafeBase64) {
  std::string standard_alphabet = token;
  std::replace(standard_alphabet.begin(), standard_alphabet.end(), '-', '+');
  std::replace(standard_alphabet.begin(), standard_alphabet.end(), '_', '/');
  ASSERT_NE(token.find('='), std::string::npos);  // 89 bytes: the text ends in one pad
  const std::string unpadded = token.substr(0, token.find('='));
  const std::string cases[] = {unpadded, token + "=", " " + token, token.substr(0, token.size() - 4) + "*AAA"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(fernet::decrypt(key, text).has_value());
  }
  if (standard_alphabet != token) {
    EXPECT_FALSE(fernet::decrypt(key, standard_alphabet).has_value());
  }
}

TEST_F(FernetTampering, AnotherKeyIsRejected) {
  EXPECT_FALSE(fernet::decrypt(*fernet::parse_key(fernet::generate_key()), token).has_value());
}

TEST(FernetKey, AcceptsOnlyThirtyTwoBytesOfPaddedUrlSafeBase64) {
  const std::string good = fernet::generate_key();
  ASSERT_EQ(good.size(), 44u);
  EXPECT_TRUE(fernet::parse_key(good).has_value());
  const std::string cases[] = {
      "",
      good.substr(0, 43),                                    // pad missing
      good.substr(0, 40),                                    // 30 bytes
      good + "AAAA",                                         // 35 bytes
      "!" + good.substr(1),                                  // outside the alphabet
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",  // 39 bytes
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(fernet::parse_key(text).has_value());
  }
}

TEST(DecryptValue, GivesUtf8TextAndFailsWithAConfigError) {
  const std::string key_text = fernet::generate_key();
  const fernet::Key key = *fernet::parse_key(key_text);
  EXPECT_EQ(decrypt_value(key_text, fernet::encrypt(key, "Pässwörd €")), "Pässwörd €");
  EXPECT_EQ(decrypt_value(key_text, fernet::encrypt(key, "")), "");
  // A token made long ago is accepted: there is no time-to-live.
  EXPECT_EQ(decrypt_value(key_text, fernet::encrypt(key, "old", 0, fernet::Iv{})), "old");

  EXPECT_THROW(decrypt_value(key_text, fernet::encrypt(key, "\xC3\x28")), ConfigError);  // not UTF-8
  EXPECT_THROW(decrypt_value(key_text, "not a token"), ConfigError);
  EXPECT_THROW(decrypt_value("short key", fernet::encrypt(key, "x")), ConfigError);
}

}  // namespace
}  // namespace kiosk
