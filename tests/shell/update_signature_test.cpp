// Signed updates: with a public key set, the signature file (a manifest of product, version,
// size and SHA-256, signed by the release key) is fetched and checked before anything of the
// update, and the update is renamed into place only when it is exactly what the manifest names.
#include "shell/update_check.h"
#include "shell/update_manifest.h"
#include "signing_key.h"
#include "support/http_test_server.h"
#include "update_check_fixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

namespace kiosk {
namespace {

using testing::HttpTestServer;
using testing::kDownloadPath;
using testing::kSignaturePath;
using testing::UpdateCheckTest;
using Delivery = HttpTestServer::Delivery;

// The served update is 1 MiB. The expected lines spell out 1048575, 1048576 and 1048577, and one
// case sets a 512 KiB limit that this size must exceed, so a new value means editing those cases
// too.
constexpr qint64 kFileBytes = 1024 * 1024;
const QString kDownloadError = QStringLiteral("ERROR - Error downloading update: ");
const QString kMismatch = kDownloadError + QStringLiteral("the signature does not match");

// What a manifest says, each member changeable by a case.
struct Signed {
  // The cases fill this aggregate by position, so the member order matters. {"Kiosk", "0.9"}
  // changes only the version and keeps the size and digest of the real file.
  std::string product = "Kiosk";
  std::string version = "2.0";
  qint64 size = kFileBytes;
  // This is the digest of the same generated pattern that the verified-file test later finds on
  // disk, so a default Signed describes exactly the body the server sends.
  QByteArray sha256 = QCryptographicHash::hash(HttpTestServer::pattern(0, kFileBytes), QCryptographicHash::Sha256);
};

// Builds the manifest, signs its text and returns the complete signature file. The copy runs for
// the length of what.sha256, so a case with a made-up digest must still give 32 bytes.
QByteArray signature_file(const ed25519::SigningKey& key, const Signed& what) {
  UpdateManifest manifest{what.product, what.version, what.size, {}};
  std::copy(what.sha256.begin(), what.sha256.end(), manifest.sha256.begin());
  const std::string message = manifest_text(manifest);
  // The signature covers the bytes of manifest_text alone, without the signature line that
  // signature_file_text adds afterwards. The span only views message, which therefore has to stay
  // alive during the call.
  const auto signature = key.sign(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  return QByteArray::fromStdString(signature_file_text(manifest, signature));
}

// Adds two key pairs to the update fixture: settings carry the public half of key_, while
// other_key_ produces well-formed signatures that must fail against it.
class SignedUpdateTest : public UpdateCheckTest {
 protected:
  UpdateSettings signed_settings(const QString& key) const {
    UpdateSettings s = settings();
    s.public_key = key;
    return s;
  }
  QString public_key() const { return QString::fromStdString(ed25519::public_key_text(key_.public_key())); }

  // GoogleTest builds a new fixture for each test, so the keys differ on every run and no
  // expectation may depend on particular signature bytes.
  ed25519::SigningKey key_ = ed25519::SigningKey::generate();
  ed25519::SigningKey other_key_ = ed25519::SigningKey::generate();
};

// Each case spoils one thing and expects the same outcome: one specific error line, the earlier
// update untouched and no leftovers. The downloads flag shows whether the refusal came before or
// after the file was requested.
TEST_F(SignedUpdateTest, OnlyTheReleaseOfferedAndSignedIsKept) {
  const QByteArray good = signature_file(key_, {});
  QByteArray flipped = good;
  // The file ends in a newline, so size() - 2 is the last signature digit. Swapping '0' for '1',
  // or anything else for '0', always changes it yet keeps it hexadecimal, so the format check
  // passes and the signature check has to refuse it.
  flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == '0' ? '1' : '0';
  // This manifest is validly signed by the right key, so only the comparison of its version 1.5
  // with the offered 2.0 can stop an old release from being replayed.
  const QByteArray earlier_release = signature_file(key_, {"Kiosk", "1.5", 2000, QByteArray(32, 'x')});
  const HttpTestServer::Response file{200, {}, Delivery::Whole, {}, kFileBytes};
  struct Case {
    const char* label;
    std::function<void(HttpTestServer&)> arrange;
    QString line;
    bool downloads;  // whether the file was asked for at all
    nlohmann::ordered_json offered = testing::kOfferedVersion;
    std::function<void(UpdateSettings&)> adjust = nullptr;
  };
  // The returned function runs later, inside the loop, so it holds its own copy of the bytes.
  const auto serve = [](QByteArray bytes) {
    return [bytes](HttpTestServer& s) { s.answer(kSignaturePath, {200, bytes}); };
  };
  // The size cases lie on both sides of the real length: signing 1048577 is noticed once all
  // 1048576 bytes have arrived, signing 1048575 as soon as the body runs past it. The 512 KiB
  // limit is compared with the signed size, so that case never requests the file.
  const Case cases[] = {
      {"a bad signature", serve(flipped), kMismatch, false},
      {"a signature by another key", serve(signature_file(other_key_, {})), kMismatch, false},
      {"an earlier release with its own good signature", serve(earlier_release),
       kDownloadError + "the signature is for version \"1.5\", not for the version offered (\"2.0\")", false},
      {"an offer not newer than the installed version", serve(signature_file(key_, {"Kiosk", "0.9"})),
       kDownloadError + "the signed version \"0.9\" is not newer than the installed version \"1.0\"", false, "0.9"},
      {"another product", serve(signature_file(key_, {"Pharmacy", "2.0"})),
       kDownloadError + "the signature is for another product: \"Pharmacy\"", false},
      {"a signature one byte short", serve(good.left(good.size() - 3) + "\n"),
       kDownloadError + "the signature is not 128 hexadecimal digits (64 bytes)", false},
      {"a bare 64-byte signature", serve(QByteArray(64, 's')),
       kDownloadError + "the signature file is not the five lines product, version, size, sha256 and signature "
                        "(line 1 is not \"product: ...\")", false},
      {"a signed size above the limit", serve(good), kDownloadError + "the update is larger than 512 KiB", false,
       testing::kOfferedVersion, [](UpdateSettings& s) { s.max_bytes = 512 * 1024; }},
      {"a signature file far too long", serve(QByteArray(5000, 's')),
       kDownloadError + "cannot fetch the signature: the signature is larger than 1 KiB", false},
      {"no signature", [](HttpTestServer& s) { s.answer(kSignaturePath, {404, "not found"}); },
       kDownloadError + "the update server has no signature for it. The update server answered with status 404: "
                        "the file is missing on the server.", false},
      {"the password refused", [](HttpTestServer& s) { s.answer(kSignaturePath, {401, "no"}); },
       kDownloadError + "the update server has no signature for it. The update server answered with status 401: "
                        "the server refused the password.", false},
      {"a signature that never comes",
       [&](HttpTestServer& s) { s.answer(kSignaturePath, {200, good, Delivery::NeverAnswer}); },
       kDownloadError + "cannot fetch the signature: the update server did not answer within 1.5 seconds", false},
      {"a digest that does not match", serve(signature_file(key_, {"Kiosk", "2.0", kFileBytes, QByteArray(32, 'x')})),
       kDownloadError + "the update's SHA-256 does not match its signature", true},
      {"a signed size one byte longer", serve(signature_file(key_, {"Kiosk", "2.0", kFileBytes + 1})),
       kDownloadError + "the update is 1048576 bytes, its signature says 1048577", true},
      {"a signed size one byte shorter", serve(signature_file(key_, {"Kiosk", "2.0", kFileBytes - 1})),
       kDownloadError + "the update is longer than its signature says (1048575 bytes)", true},
      {"the right signature, the file cut short",
       [&](HttpTestServer& s) {
         s.answer(kSignaturePath, {200, good});
         // Replaces the complete file that the loop has just set up. The signature stays good, so
         // the cut transfer is the only reason to refuse.
         s.answer(kDownloadPath, {200, {}, Delivery::CutHalfway, {}, kFileBytes});
       },
       kDownloadError + "the update arrived incomplete, the answer was cut (...", true},
      {"a key that is not 64 hexadecimal digits", serve(good),
       kDownloadError + "the update public key (update_public_key) is not 64 hexadecimal digits", false,
       testing::kOfferedVersion, [](UpdateSettings& s) { s.public_key = "d75a98"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The log, server and update folder are shared by all cases of this test, so each round starts
    // by clearing or resetting what the last one left.
    log_.clear();
    write_earlier_update("earlier update");
    // Must come before arrange, which may override it; setting it every round also undoes the
    // override of the cut-short case. The signature answer needs no such reset because every case
    // sets its own.
    server_.answer(kDownloadPath, file);
    c.arrange(server_);
    // The server's request count keeps growing over the cases, so only the difference tells what
    // this one did.
    const int downloads_before = server_.requests_for(kDownloadPath);
    UpdateSettings s = signed_settings(public_key());
    // Runs after the valid key is in place, so that a case can replace the key or lower the limit.
    if (c.adjust) c.adjust(s);

    checker(s).download_and_install_update(c.offered);

    EXPECT_TRUE(testing::is_line(log_.lines(), c.line)) << logged().toStdString();
    EXPECT_EQ(server_.requests_for(kDownloadPath) - downloads_before, c.downloads ? 1 : 0);
    EXPECT_EQ(update_file_contents(), QByteArray("earlier update"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
}

TEST_F(SignedUpdateTest, AVerifiedFileReplacesTheEarlierOneWithoutAWarning) {
  struct Case {
    const char* label;
    Delivery delivery;
  };
  // A chunked answer does not announce its length, so here the signed size can only be checked
  // against the bytes that arrive.
  const Case cases[] = {{"with a Content-Length", Delivery::Whole}, {"chunked", Delivery::Chunked}};
  server_.answer(kSignaturePath, {200, signature_file(key_, {})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    // Written again each round, because the previous round has replaced it with the new update.
    write_earlier_update("earlier update");
    server_.answer(kDownloadPath, {200, {}, c.delivery, {}, kFileBytes});

    checker(signed_settings(public_key()), "1.0").download_and_install_update(testing::kOfferedVersion);

    // Comparing the whole list means that any additional line, such as a warning, fails the test.
    EXPECT_EQ(log_.lines(), QStringList{"INFO - Update downloaded successfully."});
    EXPECT_EQ(update_file_contents(), HttpTestServer::pattern(0, kFileBytes));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
  // The signature is asked for with the same password, before the file.
  EXPECT_EQ(server_.targets().mid(0, 2), (QList<QByteArray>{"/download-signature/Kiosk?password=s3cret",
                                                            "/download-update/Kiosk?password=s3cret"}));
}

TEST_F(SignedUpdateTest, AnEmptyFileVerifiesWithItsOwnSignature) {
  // No body and no generated size gives an empty file. The manifest then needs size 0 and the
  // SHA-256 of empty input, which shows that zero is treated as a real size.
  server_.answer(kDownloadPath, {200, {}});
  server_.answer(kSignaturePath,
                 {200, signature_file(key_, {"Kiosk", "2.0", 0, QCryptographicHash::hash({}, QCryptographicHash::Sha256)})});

  checker(signed_settings(public_key())).download_and_install_update(testing::kOfferedVersion);

  EXPECT_EQ(log_.lines(), QStringList{"INFO - Update downloaded successfully."});
  EXPECT_EQ(update_file_contents(), QByteArray());
}

// A version offered as a JSON number is signed as its JSON text.
TEST_F(SignedUpdateTest, ANumberVersionIsSignedAsItsJsonText) {
  server_.answer(kDownloadPath, {200, {}, Delivery::Whole, {}, kFileBytes});
  server_.answer(kSignaturePath, {200, signature_file(key_, {"Kiosk", "3"})});

  // Both the installed 2 and the offered 3 are JSON numbers here, while the manifest carries the
  // text "3". They have to compare as equal for the update to be accepted.
  checker(signed_settings(public_key()), 2).download_and_install_update(3);

  EXPECT_EQ(log_.lines(), QStringList{"INFO - Update downloaded successfully."});
}

}  // namespace
}  // namespace kiosk
