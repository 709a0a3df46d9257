// Signed updates: with a public key set, the file is renamed into place only when the detached
// signature from the update server verifies over the whole of it. The file is the 1 MiB pattern
// of the RFC 8032 based vectors, signed with their first key.
#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "update_check_fixture.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <functional>

namespace kiosk {
namespace {

using testing::HttpTestServer;
using testing::kDownloadPath;
using testing::kSignaturePath;
using testing::UpdateCheckTest;
using Delivery = HttpTestServer::Delivery;

constexpr qint64 kFileBytes = 1024 * 1024;
const QString kDownloadError = QStringLiteral("ERROR - Error downloading update: ");
const QString kMismatch = kDownloadError + QStringLiteral("the signature does not match");

QByteArray hex_member(const nlohmann::json& entry, const char* name) {
  return QByteArray::fromHex(QByteArray::fromStdString(entry.at(name).get<std::string>()));
}

class SignedUpdateTest : public UpdateCheckTest {
 protected:
  void SetUp() override {
    UpdateCheckTest::SetUp();
    const nlohmann::json valid = testing::ed25519_vectors().at("valid");
    ASSERT_EQ(valid.at(3).at("message_length").get<qint64>(), kFileBytes);
    public_key_ = QString::fromStdString(valid.at(3).at("public_key").get<std::string>());
    file_signature_ = hex_member(valid.at(3), "signature");
    empty_signature_ = hex_member(valid.at(0), "signature");  // the same key, over no bytes at all
    other_key_ = QString::fromStdString(valid.at(1).at("public_key").get<std::string>());
  }

  UpdateSettings signed_settings(const QString& key) const {
    UpdateSettings s = settings();
    s.public_key = key;
    return s;
  }

  QString public_key_;
  QByteArray file_signature_;
  QByteArray empty_signature_;
  QString other_key_;
};

TEST_F(SignedUpdateTest, OnlyAFileWhoseSignatureVerifiesIsKept) {
  QByteArray flipped = file_signature_;
  flipped[0] = static_cast<char>(flipped[0] ^ 0x01);
  const HttpTestServer::Response file{200, {}, Delivery::Whole, {}, kFileBytes};
  struct Case {
    const char* label;
    std::function<void(HttpTestServer&)> arrange;
    QString key;
    QString line;
    bool downloads;  // whether the file was asked for at all
  };
  const Case cases[] = {
      {"a bad signature", [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, flipped}); }, public_key_,
       kMismatch, true},
      {"a signature for another file", [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, empty_signature_}); },
       public_key_, kMismatch, true},
      {"a signature by another key", [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, file_signature_}); },
       other_key_, kMismatch, true},
      {"a signature one byte short",
       [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, file_signature_.chopped(1)}); }, public_key_,
       kMismatch, true},
      {"a signature as hexadecimal text",
       [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, file_signature_.toHex()}); }, public_key_,
       kMismatch, true},
      {"a signature far too long", [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, QByteArray(5000, 's')}); },
       public_key_, kDownloadError + "cannot fetch the signature: the signature is larger than 1 KiB", false},
      {"no signature", [&](HttpTestServer& s) { s.answer(kSignaturePath, {404, "not found"}); }, public_key_,
       kDownloadError + "the update server has no signature for it (status 404)", false},
      {"a signature that never comes",
       [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, QByteArray(64, 's'), Delivery::NeverAnswer}); },
       public_key_, kDownloadError + "cannot fetch the signature: the update server did not answer within 1.5 seconds",
       false},
      {"the right signature, the file cut short",
       [&](HttpTestServer& s) {
         s.answer(kSignaturePath, {200, file_signature_});
         s.answer(kDownloadPath, {200, {}, Delivery::CutHalfway, {}, kFileBytes});
       },
       public_key_, kDownloadError + "the update arrived incomplete (...", true},
      {"a key that is not 64 hexadecimal digits",
       [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, file_signature_}); }, "d75a98",
       kDownloadError + "the update public key (update_public_key) is not 64 hexadecimal digits", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    write_earlier_update("earlier update");
    server_.answer(kDownloadPath, file);
    c.arrange(server_);
    const int downloads_before = server_.requests_for(kDownloadPath);

    checker(signed_settings(c.key)).download_and_install_update();

    EXPECT_TRUE(testing::is_line(log_.lines(), c.line)) << logged().toStdString();
    EXPECT_EQ(server_.requests_for(kDownloadPath) - downloads_before, c.downloads ? 1 : 0);
    EXPECT_EQ(update_file_contents(), QByteArray("earlier update"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
}

TEST_F(SignedUpdateTest, AVerifiedFileReplacesTheEarlierOneWithoutAWarning) {
  write_earlier_update("earlier update");
  server_.answer(kDownloadPath, {200, {}, Delivery::Whole, {}, kFileBytes});
  server_.answer(kSignaturePath, {200, file_signature_});

  checker(signed_settings(public_key_), "1.0").download_and_install_update();

  EXPECT_EQ(log_.lines(), QStringList{"INFO - Update downloaded successfully."});
  EXPECT_EQ(update_file_contents(), HttpTestServer::pattern(0, kFileBytes));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  // The signature is asked for with the same password, before the file.
  EXPECT_EQ(server_.targets(), (QList<QByteArray>{"/download-signature/Kiosk?password=s3cret",
                                                  "/download-update/Kiosk?password=s3cret"}));
}

// A chunked body has no length to prove it whole; its signature does.
TEST_F(SignedUpdateTest, AChunkedFileIsKeptOnlyWhenItsSignatureVerifies) {
  struct Case {
    const char* label;
    Delivery delivery;
    QString line;
    QString or_line;  // when Qt may notice the cut itself first
  };
  const Case cases[] = {
      {"whole", Delivery::Chunked, "INFO - Update downloaded successfully.", QString()},
      {"closed between chunks", Delivery::ChunkedCut, kMismatch,
       kDownloadError + "the update arrived incomplete (..."},
  };
  server_.answer(kSignaturePath, {200, file_signature_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    QFile::remove(update_file());
    server_.answer(kDownloadPath, {200, {}, c.delivery, {}, kFileBytes});

    checker(signed_settings(public_key_)).download_and_install_update();

    const QStringList lines = log_.lines();
    EXPECT_TRUE(testing::is_line(lines, c.line) || testing::is_line(lines, c.or_line)) << logged().toStdString();
    EXPECT_EQ(QFile::exists(update_file()), c.delivery == Delivery::Chunked);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
}

TEST_F(SignedUpdateTest, AnEmptyFileVerifiesWithItsOwnSignature) {
  server_.answer(kDownloadPath, {200, {}});
  server_.answer(kSignaturePath, {200, empty_signature_});

  checker(signed_settings(public_key_)).download_and_install_update();

  EXPECT_EQ(log_.lines(), QStringList{"INFO - Update downloaded successfully."});
  EXPECT_EQ(update_file_contents(), QByteArray());
}

}  // namespace
}  // namespace kiosk
