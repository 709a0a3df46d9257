#include "shell/config.h"
#include "shell/fernet.h"
#include "shell/staff_pin.h"
#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"

#include "test_data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kiosk {
namespace {

using Json = nlohmann::ordered_json;

struct Outcome {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// The built kiosk-config, run with its own data directory and no key in its environment unless
// a test puts one there.
class KioskConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
#ifdef Q_OS_WIN
    program_ = testing::build_path("bin/kiosk-config.exe");
#else
    program_ = testing::build_path("bin/kiosk-config");
#endif
    ASSERT_TRUE(QFile::exists(program_)) << program_.toStdString();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.remove("KIOSK_ENCRYPTION_KEY");
    env_.insert("XDG_DATA_HOME", temp_.filePath("data"));
    env_.insert("LOCALAPPDATA", temp_.filePath("data"));
  }

  Outcome run(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(temp_.path());
    process.start(program_, args);
    EXPECT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
  }

  QString file(const QString& name) const { return temp_.filePath(name); }
  // The kiosk's data directory under the data home that run() gives kiosk-config: on Windows in
  // the author's folder below %LOCALAPPDATA%.
  QString data_dir() const {
#ifdef Q_OS_WIN
    return temp_.filePath("data/Brindlow/Brindlow Drugs Kiosk");
#else
    return temp_.filePath("data/Brindlow Drugs Kiosk");
#endif
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static Json plain_config() {
    return Json::parse(R"({
      "version": "2.0",
      "store_id": "7",
      "stores": {"7": {"host": "h7", "database": "d7", "user": "u7", "password": "store-7-secret", "store": "Elm"},
                 "8": {"password": "store-8-secret"}},
      "checkin": {"host": "hc", "database": "dc", "user": "uc", "password": "checkin-secret"},
      "dialpad": {"api_key": "dialpad-secret", "from_number": 1, "user_id": 2, "sender_group_id": 3},
      "default_language": "en",
      "client_timezone": "America/Chicago",
      "printer": {"ip": "virtual", "port": 0}
    })");
  }

  QTemporaryDir temp_;
  QString program_;
  QProcessEnvironment env_;
};

TEST_F(KioskConfigTest, GenkeyPrintsAFreshKey) {
  const Outcome first = run({"genkey"});
  const Outcome second = run({"genkey"});
  ASSERT_EQ(first.status, 0);
  const std::string key = first.out.trimmed().toStdString();
  EXPECT_EQ(key.size(), 44u);
  EXPECT_TRUE(fernet::parse_key(key).has_value());
  EXPECT_NE(first.out, second.out);
}

TEST_F(KioskConfigTest, EncryptAndDecryptRoundTrip) {
  const std::string key = fernet::generate_key();
  struct Case {
    const char* name;
    QByteArray input;
    std::string secret;
  };
  const Case cases[] = {
      {"final line break dropped", "s3cret\n", "s3cret"},
      {"no line break", "s3cret", "s3cret"},
      {"CR LF dropped", "s3cret\r\n", "s3cret"},
      {"only one line break dropped", "two\nlines\n\n", "two\nlines\n"},
      {"UTF-8 kept", "Pässwörd €\n", "Pässwörd €"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome sealed = run({"encrypt", "--key", QString::fromStdString(key)}, c.input);
    ASSERT_EQ(sealed.status, 0) << sealed.err.toStdString();
    // The kiosk's own decryption agrees.
    EXPECT_EQ(decrypt_value(key, sealed.out.trimmed().toStdString()), c.secret);

    env_.insert("KIOSK_ENCRYPTION_KEY", QString::fromStdString(key));  // the other way to give the key
    const Outcome opened = run({"decrypt"}, sealed.out);
    env_.remove("KIOSK_ENCRYPTION_KEY");
    EXPECT_EQ(opened.status, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out.toStdString(), c.secret + "\n");
  }
}

TEST_F(KioskConfigTest, DecryptAgreesWithThePublicVectors) {
  for (const char* name : {"verify", "invalid"}) {
    for (const auto& entry : testing::fernet_vectors(name)) {
      const std::string desc = entry.value("desc", std::string("verify"));
      SCOPED_TRACE(desc);
      const Outcome result = run({"decrypt", "--key", QString::fromStdString(entry.at("secret").get<std::string>())},
                             QByteArray::fromStdString(entry.at("token").get<std::string>()));
      const bool valid_without_ttl =
          entry.contains("src") || desc == "expired TTL" || desc == "far-future TS (unacceptable clock skew)";
      if (valid_without_ttl) {
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        if (entry.contains("src")) {
          EXPECT_EQ(result.out.toStdString(), entry.at("src").get<std::string>() + "\n");
        }
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.startsWith("kiosk-config decrypt: cannot decrypt")) << result.err.toStdString();
      }
    }
  }
}

TEST_F(KioskConfigTest, SealEncryptsTheSecretsInPlace) {
  const std::string key = fernet::generate_key();
  const Json plain = plain_config();
  write(file("plain.json"), QByteArray::fromStdString(plain.dump()));
  const Outcome result = run({"seal", "--key", QString::fromStdString(key), file("plain.json"), file("out.json")});
  ASSERT_EQ(result.status, 0) << result.err.toStdString();

  const QByteArray sealed_text = read(file("out.json"));
  for (const char* secret : {"store-7-secret", "store-8-secret", "checkin-secret", "dialpad-secret"}) {
    EXPECT_FALSE(sealed_text.contains(secret)) << secret;
  }
  // Decrypted the kiosk's way, the sealed file is the plain one, member order included.
  const Config opened = decrypt_config(read_config_file(file("out.json")), key);
  EXPECT_EQ(opened.dump(), plain.dump());
}

TEST_F(KioskConfigTest, CheckPassesAGoodFileAndReportsEveryProblemOfABadOne) {
  const std::string key = fernet::generate_key();
  write(file("plain.json"), QByteArray::fromStdString(plain_config().dump()));
  ASSERT_EQ(run({"seal", "--key", QString::fromStdString(key), file("plain.json"), file("good.json")}).status, 0);
  const QString key_text = QString::fromStdString(key);

  const Outcome good = run({"check", "--key", key_text, file("good.json")});
  EXPECT_EQ(good.status, 0) << good.out.toStdString();
  EXPECT_TRUE(good.out.contains("No problems found"));

  Json bad = read_config_file(file("good.json"));
  bad["store_id"] = "9";
  bad["client_timezone"] = "Mars/Olympus_Mons";
  bad.erase("printer");
  bad["checkin"].erase("host");
  bad["stores"]["8"]["password"] = fernet::encrypt(*fernet::parse_key(fernet::generate_key()), "other key");
  bad["dialpad"]["api_key"] = 42;
  write(file("bad.json"), QByteArray::fromStdString(bad.dump()));

  const Outcome result = run({"check", "--key", key_text, file("bad.json")});
  EXPECT_EQ(result.status, 1);
  const QString out = QString::fromUtf8(result.out);
  for (const char* problem : {
           "problem: store_id '9' has no entry in 'stores'",
           "problem: unknown client_timezone 'Mars/Olympus_Mons'",
           "problem: missing member 'printer'",
           "problem: missing member 'host' in 'checkin'",
           "problem: 'password' in store '8' does not decrypt with this key",
           "problem: member 'api_key' in 'dialpad' is not a JSON string",
       }) {
    EXPECT_TRUE(out.contains(problem)) << problem << "\n" << out.toStdString();
  }
  for (const Outcome& r : {good, result}) {
    for (const char* secret : {"store-7-secret", "store-8-secret", "checkin-secret", "dialpad-secret"}) {
      EXPECT_FALSE(r.out.contains(secret) || r.err.contains(secret)) << secret;
    }
  }

  const Outcome wrong_key = run({"check", "--key", QString::fromStdString(fernet::generate_key()), file("good.json")});
  EXPECT_EQ(wrong_key.status, 1);
  EXPECT_EQ(QString::fromUtf8(wrong_key.out).count("does not decrypt with this key"), 4);
}

// The printer settings pass the check exactly when the kiosk would take them: a port that is a
// whole number, text of digits, or null; anything the receipt printing refuses is reported.
TEST_F(KioskConfigTest, CheckJudgesThePrinterSettingsByTheKiosksOwnRules) {
  const std::string key = fernet::generate_key();
  write(file("plain.json"), QByteArray::fromStdString(plain_config().dump()));
  ASSERT_EQ(run({"seal", "--key", QString::fromStdString(key), file("plain.json"), file("sealed.json")}).status, 0);
  const Json sealed = read_config_file(file("sealed.json"));

  struct Case {
    const char* name;
    Json port;
    bool accepted;
  };
  const Case cases[] = {
      {"number", 9100, true},
      {"text of digits", "9100", true},
      {"null", nullptr, true},
      {"zero", 0, true},
      {"letters", "abc", false},
      {"fraction", 9100.5, false},
      {"boolean", true, false},
      {"beyond the last port", 70000, false},
      {"negative text", "-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json config = sealed;
    config["printer"] = {{"ip", "127.0.0.1"}, {"port", c.port}};
    write(file("port.json"), QByteArray::fromStdString(config.dump()));
    const Outcome result = run({"check", "--key", QString::fromStdString(key), file("port.json")});
    EXPECT_EQ(result.status, c.accepted ? 0 : 1) << result.out.toStdString();
    EXPECT_EQ(result.out.contains("problem: 'port' in 'printer' is not a whole number") ||
                  result.out.contains("in 'printer' is outside 1 to 65535"),
              !c.accepted)
        << result.out.toStdString();
  }

  // A null ip is the kiosk's on-screen receipt, like a missing one; a section in its place is not,
  // nor is a host name or an IPv6 address, which the kiosk never connects to. The members that
  // shape the receipt pass when the receipt printing can use them.
  const struct {
    const char* name;
    Json section;
    bool accepted;
  } section_cases[] = {
      {"null ip", {{"ip", nullptr}, {"port", 9100}}, true},
      {"ip as an object", {{"ip", Json::object({{"a", 1}})}, {"port", 9100}}, false},
      {"IPv4 address", {{"ip", "10.0.0.5"}, {"port", 9100}}, true},
      {"virtual", {{"ip", "virtual"}, {"port", 9100}}, true},
      {"host name", {{"ip", "receipts.store.example"}, {"port", 9100}}, false},
      {"IPv6 address", {{"ip", "::1"}, {"port", 9100}}, false},
      {"status check off", {{"ip", "10.0.0.5"}, {"port", 9100}, {"status_check", false}}, true},
      {"status check as text", {{"ip", "10.0.0.5"}, {"port", 9100}, {"status_check", "no"}}, false},
      {"58 mm paper", {{"ip", "10.0.0.5"}, {"port", 9100}, {"width_dots", 384}}, true},
      {"width too small", {{"ip", "10.0.0.5"}, {"port", 9100}, {"width_dots", 8}}, false},
      {"width as text", {{"ip", "10.0.0.5"}, {"port", 9100}, {"width_dots", "576"}}, false},
  };
  for (const auto& c : section_cases) {
    SCOPED_TRACE(c.name);
    Json config = sealed;
    config["printer"] = c.section;
    write(file("printer.json"), QByteArray::fromStdString(config.dump()));
    const Outcome result = run({"check", "--key", QString::fromStdString(key), file("printer.json")});
    EXPECT_EQ(result.status, c.accepted ? 0 : 1) << result.out.toStdString();
  }
}

// A null client_timezone, like a missing one, gives the kiosk its default zone: no problem.
TEST_F(KioskConfigTest, CheckTakesANullTimeZoneAsTheDefault) {
  const std::string key = fernet::generate_key();
  Json plain = plain_config();
  plain["client_timezone"] = nullptr;
  write(file("plain.json"), QByteArray::fromStdString(plain.dump()));
  ASSERT_EQ(run({"seal", "--key", QString::fromStdString(key), file("plain.json"), file("sealed.json")}).status, 0);
  const Outcome result = run({"check", "--key", QString::fromStdString(key), file("sealed.json")});
  EXPECT_EQ(result.status, 0) << result.out.toStdString();
}

// The template names every member the kiosk reads, with its type; filled in as it stands it
// seals, and the sealed file passes the check.
TEST_F(KioskConfigTest, TheTemplateSealsIntoAConfigurationThatPassesTheCheck) {
  const Outcome printed = run({"template"});
  ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
  const QString text = QString::fromUtf8(printed.out);
  for (const char* expected : {"\"store_id\": \"1\"", "text, not a number", "\"dialpad\"", "\"ip\": \"virtual\"",
                               "\"en\" English", "\"sch\"", "\"tch\"", "\"es\" Spanish", "text, sealed",
                               "\"client_timezone\"", "\"status_check\"", "\"width_dots\"", "kiosk-config seal"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  }
  write(file("plain.json"), printed.out);
  const QString key = QString::fromStdString(fernet::generate_key());
  const Outcome sealed = run({"seal", "--key", key, file("plain.json"), file("encrypted_config.json")});
  ASSERT_EQ(sealed.status, 0) << sealed.err.toStdString();
  const Config opened = decrypt_config(read_config_file(file("encrypted_config.json")), key.toStdString());
  EXPECT_EQ(opened["stores"]["1"]["password"], "CHANGE-ME-store-1");
  for (const char* member : {"version", "store_id", "stores", "checkin", "dialpad", "default_language",
                             "client_timezone", "printer"}) {
    EXPECT_TRUE(opened.contains(member)) << member;
  }
  const Outcome checked = run({"check", "--key", key, file("encrypted_config.json")});
  EXPECT_EQ(checked.status, 0) << checked.out.toStdString();
  EXPECT_TRUE(checked.out.contains("No problems found")) << checked.out.toStdString();
}

// A plain file as Notepad saves it, UTF-8 with or without its byte-order mark, seals with its
// letters intact on every platform; the sealed file is ASCII, so the kiosk reads it the same in
// any system encoding, and check reads either form.
TEST_F(KioskConfigTest, SealAndCheckReadUtf8WithOrWithoutAByteOrderMark) {
  const QString key = QString::fromStdString(fernet::generate_key());
  Json plain = plain_config();
  plain["stores"]["7"]["store"] = "Peña Street 中山";
  for (const bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "with a byte-order mark" : "without");
    write(file("plain.json"), (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + QByteArray::fromStdString(plain.dump(2, ' ', false)));
    const Outcome sealed = run({"seal", "--key", key, file("plain.json"), file("sealed.json")});
    ASSERT_EQ(sealed.status, 0) << sealed.err.toStdString();
    const QByteArray bytes = read(file("sealed.json"));
    EXPECT_FALSE(std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }));
    const Config opened = decrypt_config(read_config_file(file("sealed.json")), key.toStdString());
    EXPECT_EQ(opened["stores"]["7"]["store"], "Peña Street 中山");

    const Outcome checked = run({"check", "--key", key, file("plain.json")});
    EXPECT_FALSE(checked.out.contains("is not valid JSON")) << checked.out.toStdString();
    EXPECT_FALSE(checked.out.contains("not UTF-8")) << checked.out.toStdString();
#ifdef Q_OS_WIN
    // The kiosk would read this plain file in the ANSI code page: check says so.
    EXPECT_TRUE(checked.out.contains("this system's encoding")) << checked.out.toStdString();
#endif
  }
  write(file("latin1.json"), "{\"store_id\": \"Pe\xF1" "a\"}");
  const Outcome latin1 = run({"check", "--key", key, file("latin1.json")});
  EXPECT_EQ(latin1.status, 1);
  EXPECT_TRUE(latin1.out.contains("it is not UTF-8 text")) << latin1.out.toStdString();
}

// check judges the deployment settings as the kiosk would read them, from the environment or
// deployment.ini, and the configuration's language; it never prints the hash or a secret.
TEST_F(KioskConfigTest, CheckJudgesTheDeploymentSettings) {
  const QString key = QString::fromStdString(fernet::generate_key());
  write(file("plain.json"), QByteArray::fromStdString(plain_config().dump()));
  ASSERT_EQ(run({"seal", "--key", key, file("plain.json"), file("sealed.json")}).status, 0);
  Json other_language = read_config_file(file("sealed.json"));
  other_language["default_language"] = "fr";
  write(file("french.json"), QByteArray::fromStdString(other_language.dump()));
  const QString good_hash = staff_pin::make_hash(QStringLiteral("482916"), 1000);

  struct Case {
    const char* label;
    QList<std::pair<QString, QString>> environment;
    QByteArray ini;  // deployment.ini in the data directory
    const char* file;
    int status;
    QStringList expected;
    QStringList unexpected;
  };
  const Case cases[] = {
      {"a good hash", {{"KIOSK_STAFF_PIN_HASH", good_hash}}, {}, "sealed.json", 0, {"No problems found"},
       {"staff_pin_hash"}},
      {"no hash", {}, {}, "sealed.json", 0, {"warning: staff_pin_hash is not set"}, {"problem:"}},
      {"a bare PIN", {{"KIOSK_STAFF_PIN_HASH", "482916"}}, {}, "sealed.json", 1,
       {"problem: staff_pin_hash holds digits only, a bare PIN"}, {"482916"}},
      {"a bare PIN in deployment.ini", {}, "[deployment]\nstaff_pin_hash = 482916\n", "sealed.json", 1,
       {"problem: staff_pin_hash holds digits only"}, {"482916"}},
      {"not a hash", {{"KIOSK_STAFF_PIN_HASH", "sha1:abcdef"}}, {}, "sealed.json", 1,
       {"problem: staff_pin_hash is not a hash"}, {"abcdef"}},
      {"a public key of the wrong form",
       {{"KIOSK_STAFF_PIN_HASH", good_hash}, {"KIOSK_UPDATE_PUBLIC_KEY", "-----BEGIN PUBLIC KEY-----"}}, {},
       "sealed.json", 1, {"problem: update_public_key is not 64 hexadecimal digits"}, {}},
      {"an unusable time limit", {{"KIOSK_STAFF_PIN_HASH", good_hash}, {"KIOSK_DB_LOGIN_TIMEOUT_S", "five"}}, {},
       "sealed.json", 1, {"problem: deployment setting db_login_timeout_s is not a positive whole number"}, {}},
      {"an unknown language", {{"KIOSK_STAFF_PIN_HASH", good_hash}}, {}, "french.json", 1,
       {"problem: unknown default_language 'fr': the kiosk knows en, sch, tch, es"}, {}},
  };
  ASSERT_TRUE(QDir().mkpath(data_dir()));
  const QProcessEnvironment base = env_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    env_ = base;
    for (const char* name : {"KIOSK_STAFF_PIN_HASH", "KIOSK_UPDATE_PUBLIC_KEY", "KIOSK_UPDATE_SERVER_URL",
                             "KIOSK_DB_LOGIN_TIMEOUT_S", "KIOSK_DB_QUERY_TIMEOUT_S"}) {
      env_.remove(QString::fromLatin1(name));
    }
    for (const auto& [name, value] : c.environment) env_.insert(name, value);
    QFile::remove(QDir(data_dir()).filePath("deployment.ini"));
    if (!c.ini.isEmpty()) write(QDir(data_dir()).filePath("deployment.ini"), c.ini);

    const Outcome result = run({"check", "--key", key, file(QString::fromLatin1(c.file))});
    EXPECT_EQ(result.status, c.status) << result.out.toStdString();
    for (const QString& text : c.expected) EXPECT_TRUE(result.out.contains(text.toUtf8())) << text.toStdString() << "\n" << result.out.toStdString();
    for (const QString& text : c.unexpected) EXPECT_FALSE(result.out.contains(text.toUtf8())) << text.toStdString() << "\n" << result.out.toStdString();
    EXPECT_FALSE(result.out.contains(good_hash.toUtf8()));
  }
  env_ = base;
}

// Once the kiosk holds its copy in the data directory, a different file left in the working
// directory is a warning: the kiosk does not read it.
TEST_F(KioskConfigTest, CheckWarnsWhenTheWorkingDirectorysFileIsNotTheOneTheKioskReads) {
  const QString key = QString::fromStdString(fernet::generate_key());
  write(file("plain.json"), QByteArray::fromStdString(plain_config().dump()));
  ASSERT_EQ(run({"seal", "--key", key, file("plain.json"), file("encrypted_config.json")}).status, 0);
  const QString copy = QDir(data_dir()).filePath("encrypted_config.json");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));

  // No copy yet: the kiosk's first run takes the working directory's file.
  Outcome result = run({"check", "--key", key});
  EXPECT_FALSE(result.out.contains("differs from")) << result.out.toStdString();
  ASSERT_TRUE(QFile::copy(file("encrypted_config.json"), copy));
  result = run({"check", "--key", key});
  EXPECT_FALSE(result.out.contains("differs from")) << result.out.toStdString();

  // A new file sealed into the working directory is not what the kiosk reads.
  ASSERT_EQ(run({"seal", "--key", key, file("plain.json"), file("encrypted_config.json")}).status, 0);
  for (const QStringList& args : {QStringList{"check", "--key", key}, QStringList{"check", "--key", key, "encrypted_config.json"}}) {
    result = run(args);
    EXPECT_EQ(result.status, 0) << result.out.toStdString();
    const QString out = QString::fromUtf8(result.out);
    EXPECT_TRUE(out.contains("warning: ") && out.contains("encrypted_config.json differs from " + QDir::toNativeSeparators(copy)))
        << out.toStdString();
  }
  EXPECT_TRUE(QString::fromUtf8(result.out).contains("the file checked here is not the one the kiosk reads"));
}

TEST_F(KioskConfigTest, ExitStatusesOfErrorsAndBadUsage) {
  const QString key = QString::fromStdString(fernet::generate_key());
  struct Case {
    const char* name;
    QStringList args;
    int status;
  };
  const Case cases[] = {
      {"no verb", {}, 2},
      {"unknown verb", {"frobnicate"}, 2},
      {"genkey with an argument", {"genkey", "extra"}, 2},
      {"--key without value", {"encrypt", "--key"}, 2},
      {"seal with one file", {"seal", "--key", key, "only.json"}, 2},
      {"check with two files", {"check", "a.json", "b.json"}, 2},
      {"encrypt without a key", {"encrypt"}, 1},
      {"encrypt with a malformed key", {"encrypt", "--key", "c2hvcnQ="}, 1},
      {"decrypt with no token", {"decrypt", "--key", key}, 1},
      {"seal a missing file", {"seal", "--key", key, "missing.json", "out.json"}, 1},
      {"check a missing file", {"check", "--key", key, "missing.json"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome result = run(c.args, "x\n");
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    if (c.status == 2) {
      EXPECT_FALSE(result.err.isEmpty());
    }
  }
  const Outcome sealed_missing = run({"seal", "--key", key, "missing.json", "out.json"});
  EXPECT_TRUE(sealed_missing.err.startsWith("kiosk-config seal: ")) << sealed_missing.err.toStdString();
}

// The PIN comes from standard input; the hash printed is one the kiosk accepts for that PIN only.
TEST_F(KioskConfigTest, PinHashPrintsASaltedHashTheKioskAccepts) {
  const Outcome first = run({"pin-hash"}, "482916\n");
  const Outcome second = run({"pin-hash"}, "482916");
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  const std::optional<staff_pin::PinHash> hash = staff_pin::parse_hash(QString::fromUtf8(first.out.trimmed()));
  ASSERT_TRUE(hash.has_value()) << first.out.toStdString();
  EXPECT_EQ(hash->iterations, staff_pin::kDefaultIterations);
  EXPECT_TRUE(staff_pin::matches(*hash, QStringLiteral("482916")));
  EXPECT_FALSE(staff_pin::matches(*hash, QStringLiteral("482917")));
  EXPECT_NE(first.out, second.out);  // a fresh salt each time
  EXPECT_FALSE(first.out.contains("482916"));

  struct Case {
    const char* label;
    QByteArray input;
  };
  const Case refused[] = {{"empty", ""}, {"three digits", "123\n"}, {"a letter", "12a4\n"}, {"blank inside", "12 34\n"},
                          {"thirteen digits", "1234567890123\n"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    const Outcome result = run({"pin-hash"}, c.input);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.startsWith("kiosk-config pin-hash: ")) << result.err.toStdString();
  }
  EXPECT_EQ(run({"pin-hash", "482916"}).status, 2);  // never on the command line
}

TEST_F(KioskConfigTest, HelpForTheCommandAndEveryVerb) {
  const Outcome overview = run({"--help"});
  EXPECT_EQ(overview.status, 0);
  for (const char* verb : {"genkey", "encrypt", "decrypt", "seal", "check", "test-print", "signing-keygen", "sign",
                           "verify", "pin-hash"}) {
    SCOPED_TRACE(verb);
    EXPECT_TRUE(overview.out.contains(verb));
    const Outcome help = run({verb, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QByteArray("usage: kiosk-config ") + verb)) << help.out.toStdString();
  }
}

// The release side of signed updates, end to end: a key pair, a signature file, a check of it,
// and a kiosk that downloads the signed file from a local update server and keeps it.
TEST_F(KioskConfigTest, SignedUpdateRoundTrip) {
  env_.insert("KIOSK_SIGNING_PASSPHRASE", "release passphrase");
  const Outcome keygen = run({"signing-keygen", "release-key.pem"});
  ASSERT_EQ(keygen.status, 0) << keygen.err.toStdString();
  const QByteArray public_key = keygen.out.trimmed();
  ASSERT_EQ(public_key.size(), 64) << keygen.out.toStdString();
  const QByteArray pem = read(file("release-key.pem"));
  EXPECT_TRUE(pem.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----")) << pem.toStdString();
#ifndef Q_OS_WIN
  EXPECT_EQ(std::filesystem::status(QFile(file("release-key.pem")).filesystemFileName()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);  // mode 0600
#endif
  // An existing key is never replaced.
  EXPECT_EQ(run({"signing-keygen", "release-key.pem"}).status, 1);
  EXPECT_EQ(read(file("release-key.pem")), pem);

  const QByteArray update = testing::HttpTestServer::pattern(0, 200'000);
  write(file("Kiosk.exe"), update);
  const Outcome sign = run({"sign", "Kiosk.exe", "--key", "release-key.pem", "--version", "2.0"});
  ASSERT_EQ(sign.status, 0) << sign.err.toStdString();
  const QByteArray signature = read(file("Kiosk.exe.sig"));
  // The documented form, which a release pipeline can also make without kiosk-config.
  const QByteArray manifest = "product: Kiosk\nversion: 2.0\nsize: 200000\nsha256: " +
                              QCryptographicHash::hash(update, QCryptographicHash::Sha256).toHex() + "\n";
  ASSERT_TRUE(signature.startsWith(manifest + "signature: ")) << signature.toStdString();
  EXPECT_EQ(signature.size(), manifest.size() + 11 + 128 + 1);
  EXPECT_TRUE(signature.endsWith('\n'));

  const QString key_text = QString::fromLatin1(public_key);
  const Outcome verified = run({"verify", "Kiosk.exe", "Kiosk.exe.sig", "--public-key", key_text, "--version", "2.0"});
  EXPECT_EQ(verified.status, 0) << verified.err.toStdString();
#ifdef Q_OS_WIN
  EXPECT_EQ(verified.out, "Kiosk.exe: the signature matches (Kiosk 2.0)\r\n");  // a console line on Windows
#else
  EXPECT_EQ(verified.out, "Kiosk.exe: the signature matches (Kiosk 2.0)\n");
#endif
  const Outcome other_version = run({"verify", "Kiosk.exe", "Kiosk.exe.sig", "--public-key", key_text, "--version", "2.1"});
  EXPECT_EQ(other_version.status, 1);
  EXPECT_TRUE(other_version.err.startsWith("kiosk-config verify: Kiosk.exe: the signature is for version 2.0, not 2.1"))
      << other_version.err.toStdString();

  // Served as a release is published, and taken by a kiosk through its whole check.
  testing::HttpTestServer server;
  server.answer("/download-update/Kiosk", {200, update});
  server.answer("/download-signature/Kiosk", {200, signature});
  server.answer("/latest-version/Kiosk", {200, R"({"version": "2.0"})"});
  UpdateSettings settings{server.base_url(), "pw", 5000};
  settings.public_key = key_text;
  ASSERT_TRUE(QDir(temp_.path()).mkdir("kiosk"));
  const QString previous = QDir::currentPath();
  QDir::setCurrent(file("kiosk"));
  testing::LogCapture log;
  UpdateChecker(settings, "1.0", [](const QString&, const QString&, int) { return UpdateAnswer::Yes; })
      .check_for_updates();
  QDir::setCurrent(previous);
  EXPECT_EQ(log.lines(), (QStringList{"INFO - New version available: 2.0", "INFO - Update downloaded successfully."}));
  EXPECT_EQ(read(file("kiosk/Kiosk_update.exe")), update);
}

TEST_F(KioskConfigTest, SigningRefusesWhatItCannotStandBehind) {
  // The passphrase may come on standard input.
  const Outcome keygen = run({"signing-keygen", "key.pem"}, "first phrase\n");
  ASSERT_EQ(keygen.status, 0) << keygen.err.toStdString();
  const QString public_key = QString::fromLatin1(keygen.out.trimmed());
  const Outcome other = run({"signing-keygen", "other.pem"}, "other phrase\n");
  ASSERT_EQ(other.status, 0) << other.err.toStdString();
  write(file("Kiosk.exe"), "program");
  ASSERT_EQ(run({"sign", "Kiosk.exe", "--key", "key.pem", "--version", "2.0", "--out", "good.sig"}, "first phrase\n").status, 0);

  struct Case {
    const char* label;
    QStringList args;
    QByteArray input;
    int status;
    QByteArray error;  // the start of standard error
  };
  const Case cases[] = {
      {"keygen without a passphrase", {"signing-keygen", "new.pem"}, "", 1,
       "kiosk-config signing-keygen: no passphrase"},
      {"keygen without a file", {"signing-keygen"}, "pw\n", 2, "kiosk-config signing-keygen: "},
      {"sign with the wrong passphrase", {"sign", "Kiosk.exe", "--key", "key.pem", "--version", "2.0"},
       "second phrase\n", 1, "kiosk-config sign: key.pem is no Ed25519 private key, or the passphrase does not open it"},
      {"sign with a file that is no key", {"sign", "Kiosk.exe", "--key", "Kiosk.exe", "--version", "2.0"},
       "first phrase\n", 1, "kiosk-config sign: Kiosk.exe is no Ed25519 private key"},
      {"sign without a key", {"sign", "Kiosk.exe", "--version", "2.0"}, "", 2,
       "kiosk-config sign: give the private key file"},
      {"sign without a version", {"sign", "Kiosk.exe", "--key", "key.pem"}, "first phrase\n", 2,
       "kiosk-config sign: give the version"},
      {"sign a version with a line break", {"sign", "Kiosk.exe", "--key", "key.pem", "--version", "2.0\nsize: 1"},
       "first phrase\n", 2, "kiosk-config sign: the version holds a control character"},
      {"sign a missing file", {"sign", "missing.exe", "--key", "key.pem", "--version", "2.0"}, "first phrase\n", 1,
       "kiosk-config sign: cannot read missing.exe: "},
      {"verify with another key", {"verify", "Kiosk.exe", "good.sig", "--public-key", QString::fromLatin1(other.out.trimmed())},
       "", 1, "kiosk-config verify: Kiosk.exe: the signature does not match"},
      {"verify a changed file", {"verify", "good.sig", "good.sig", "--public-key", public_key}, "", 1,
       "kiosk-config verify: good.sig: the file is not the one signed (its size or SHA-256 differs)"},
      {"verify with a key that is not hex", {"verify", "Kiosk.exe", "good.sig", "--public-key", "xyz"}, "", 1,
       "kiosk-config verify: the public key must be 64 hexadecimal digits"},
      {"verify a file that is no signature file", {"verify", "Kiosk.exe", "key.pem", "--public-key", public_key}, "",
       1, "kiosk-config verify: Kiosk.exe: the signature file is not the five lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome result = run(c.args, c.input);
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith(c.error)) << result.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(file("new.pem")));
  EXPECT_FALSE(QFile::exists(file("Kiosk.exe.sig")));
  EXPECT_EQ(run({"verify", "Kiosk.exe", "good.sig", "--public-key", public_key}).status, 0);
}

}  // namespace
}  // namespace kiosk
