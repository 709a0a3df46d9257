#include "shell/config.h"
#include "shell/data_directory.h"
#include "shell/fernet.h"

#include "support/log_capture.h"
#include "test_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kiosk {
namespace {

using Json = nlohmann::ordered_json;

// Each test gets its own working directory and data directory; the copy beside the executable
// (this test has an output folder of its own) is removed afterwards.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders_.ok());
    QFile::remove(beside_exe());
  }
  void TearDown() override { QFile::remove(beside_exe()); }

  static QString beside_exe() {
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath("encrypted_config.json"));
  }
  static QString in_work() { return QDir::toNativeSeparators(QDir::current().filePath("encrypted_config.json")); }
  static QString copy_path() {
    return QDir::toNativeSeparators(QDir(data_directory()).filePath("encrypted_config.json"));
  }

  std::string token(const std::string& plain) const { return fernet::encrypt(*fernet::parse_key(key_), plain); }

  // A complete configuration with two stores; secrets sealed with key_.
  Json sealed() const {
    Json config;
    config["version"] = "2.4";
    config["store_id"] = "101";
    config["stores"]["101"] = {{"host", "db101"}, {"database", "pharm"}, {"user", "kiosk"},
                               {"password", token("pw-101")}, {"store", "Main Street"}};
    config["stores"]["102"] = {{"host", "db102"}, {"password", token("pw-102")}};
    config["checkin"] = {{"host", "checkin"}, {"database", "ci"}, {"user", "kiosk"}, {"password", token("pw-ci")}};
    config["dialpad"] = {{"api_key", token("api-key")}, {"from_number", 5550100}, {"user_id", "u1"},
                         {"sender_group_id", nullptr}};
    config["default_language"] = "en";
    config["printer"] = {{"ip", "192.0.2.10"}, {"port", 9100}};
    return config;
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  static void write(const QString& path, const Json& config) { write(path, QByteArray::fromStdString(config.dump(2))); }
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  const std::string key_ = fernet::generate_key();
  testing::TemporaryWorkingFolders folders_;
  testing::LogCapture log_;
};

TEST_F(ConfigTest, DecryptsEverySecretAndKeepsOrderAndTypes) {
  Json file = sealed();
  write(copy_path(), file);
  const Config config = load_encrypted_config(key_);

  EXPECT_EQ(config["stores"]["101"]["password"], "pw-101");
  EXPECT_EQ(config["stores"]["102"]["password"], "pw-102");
  EXPECT_EQ(config["checkin"]["password"], "pw-ci");
  EXPECT_EQ(config["dialpad"]["api_key"], "api-key");
  // Everything else exactly as in the file, in its order and JSON types.
  file["stores"]["101"]["password"] = "pw-101";
  file["stores"]["102"]["password"] = "pw-102";
  file["checkin"]["password"] = "pw-ci";
  file["dialpad"]["api_key"] = "api-key";
  EXPECT_EQ(config.dump(), file.dump());
  EXPECT_EQ(get_version(config), "2.4");

  EXPECT_EQ(log_.lines(), QStringList({
                              "INFO - Reading the configuration from " + copy_path(),
                              "INFO - Loaded configuration keys: ['version', 'store_id', 'stores', 'checkin', "
                              "'dialpad', 'default_language', 'printer']",
                              "INFO - Checkin config keys: host, database, user, password",
                              "INFO - Stores config keys: 101, 102",
                          }));
}

TEST_F(ConfigTest, VersionDefaultsAndKeepsItsType) {
  Json file = sealed();
  file.erase("version");
  write(copy_path(), file);
  EXPECT_EQ(get_version(load_encrypted_config(key_)), "1.0");

  file["version"] = 3;
  write(copy_path(), file);
  const Json version = get_version(load_encrypted_config(key_));
  EXPECT_TRUE(version.is_number_integer());
  EXPECT_EQ(version, 3);
}

TEST_F(ConfigTest, EmptyStoresLoad) {
  Json file = sealed();
  file["stores"] = Json::object();
  write(copy_path(), file);
  EXPECT_NO_THROW(load_encrypted_config(key_));
  EXPECT_TRUE(log_.contains("INFO - Stores config keys: "));
}

TEST_F(ConfigTest, OldTokenWithTheRightKeyIsAccepted) {
  Json file = sealed();
  file["checkin"]["password"] = fernet::encrypt(*fernet::parse_key(key_), "from 2001", 1000000000, fernet::Iv{});
  write(copy_path(), file);
  EXPECT_EQ(load_encrypted_config(key_)["checkin"]["password"], "from 2001");
}

TEST_F(ConfigTest, EveryFailureHasItsKindAndDescription) {
  enum class Kind { NotFound, Other };
  struct Case {
    const char* name;
    std::function<void(ConfigTest&, Json&)> arrange;  // changes the file content or the disk
    std::optional<QByteArray> raw;                      // written instead of the JSON when set
    std::string key_override;                           // "<own>" keeps key_
    Kind kind;
    QString description;  // %1 = data-directory copy, %2 = file beside the executable
  };
  const QString other_key = QString::fromStdString(fernet::generate_key());
  const auto none = [](ConfigTest&, Json&) {};
  const Case cases[] = {
      {"no file anywhere", [](ConfigTest&, Json& j) { j = nullptr; }, {}, "<own>", Kind::NotFound,
       "Config file not found in any of the expected locations: ['encrypted_config.json', '%2']"},
      {"unreadable (a directory)", [](ConfigTest&, Json& j) { j = nullptr; QDir().mkpath(copy_path()); }, {},
       "<own>", Kind::Other, "Cannot read %1: *"},
      {"broken JSON", none, QByteArray("{\"stores\": {"), "<own>", Kind::Other, "%1 is not valid JSON"},
      {"not an object", none, QByteArray("[1, 2]"), "<own>", Kind::Other, "%1 does not hold a JSON object"},
      {"no stores", [](ConfigTest&, Json& j) { j.erase("stores"); }, {}, "<own>", Kind::Other,
       "Missing member 'stores'"},
      {"no checkin", [](ConfigTest&, Json& j) { j.erase("checkin"); }, {}, "<own>", Kind::Other,
       "Missing member 'checkin'"},
      {"no dialpad", [](ConfigTest&, Json& j) { j.erase("dialpad"); }, {}, "<own>", Kind::Other,
       "Missing member 'dialpad'"},
      {"second store without password", [](ConfigTest&, Json& j) { j["stores"]["102"].erase("password"); }, {},
       "<own>", Kind::Other, "Missing member 'password' in store '102'"},
      {"checkin without password", [](ConfigTest&, Json& j) { j["checkin"].erase("password"); }, {}, "<own>",
       Kind::Other, "Missing member 'password' in 'checkin'"},
      {"dialpad without api_key", [](ConfigTest&, Json& j) { j["dialpad"].erase("api_key"); }, {}, "<own>",
       Kind::Other, "Missing member 'api_key' in 'dialpad'"},
      {"token not a string", [](ConfigTest&, Json& j) { j["checkin"]["password"] = 1234; }, {}, "<own>",
       Kind::Other, "Member 'password' in 'checkin' is not a JSON string"},
      {"token from another key",
       [other_key](ConfigTest&, Json& j) {
         j["dialpad"]["api_key"] = fernet::encrypt(*fernet::parse_key(other_key.toStdString()), "x");
       },
       {}, "<own>", Kind::Other, "Cannot decrypt 'api_key' in 'dialpad': invalid token"},
      {"damaged token",
       [](ConfigTest&, Json& j) {
         std::string t = j["stores"]["102"]["password"];
         t[30] = t[30] == 'A' ? 'B' : 'A';
         j["stores"]["102"]["password"] = t;
       },
       {}, "<own>", Kind::Other, "Cannot decrypt 'password' in store '102': invalid token"},
      {"truncated token", [](ConfigTest&, Json& j) { j["checkin"]["password"] = "gAAAAAAdwJ6w"; }, {}, "<own>",
       Kind::Other, "Cannot decrypt 'password' in 'checkin': invalid token"},
      {"malformed key", none, {}, "c2hvcnQ=", Kind::Other,
       "The encryption key is malformed: it must be 32 bytes in URL-safe Base64 with padding (44 characters)"},
      {"no key set", none, {}, "", Kind::Other,
       "The encryption key is not set (KIOSK_ENCRYPTION_KEY or deployment.ini)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(data_directory()).removeRecursively();
    Json file = sealed();
    c.arrange(*this, file);
    if (c.raw) {
      write(copy_path(), *c.raw);
    } else if (!file.is_null()) {
      write(copy_path(), file);
    }
    const QByteArray before = read(copy_path());
    log_.clear();
    const std::string key = c.key_override == "<own>" ? key_ : c.key_override;
    // %2 stands inside a list text, where every backslash is written twice.
    const QString want = QString(c.description)
                             .replace("%1", copy_path())
                             .replace("%2", QString(beside_exe()).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));

    std::optional<Config> loaded;
    QString kind_seen;
    QString text;
    try {
      loaded = load_encrypted_config(key);
    } catch (const ConfigNotFoundError& e) {
      kind_seen = "not found";
      text = QString::fromStdString(e.what());
    } catch (const ConfigError& e) {
      kind_seen = "other";
      text = QString::fromStdString(e.what());
    }
    EXPECT_FALSE(loaded.has_value());
    EXPECT_EQ(kind_seen, c.kind == Kind::NotFound ? "not found" : "other");
    if (want.endsWith('*')) {
      EXPECT_TRUE(text.startsWith(want.chopped(1))) << text.toStdString();
    } else {
      EXPECT_EQ(text, want);
    }
    EXPECT_FALSE(log_.contains_prefix("INFO - Loaded configuration keys"));
    EXPECT_EQ(read(copy_path()), before);  // the file on disk is never changed
  }
}

TEST_F(ConfigTest, NotFoundTextDoublesBackslashes) {
  // The list text writes each backslash of a Windows path twice.
  try {
    load_encrypted_config(key_);
    FAIL() << "loaded without a file";
  } catch (const ConfigNotFoundError& e) {
    QString exe = beside_exe();
    exe.replace('\\', "\\\\");
    EXPECT_EQ(QString::fromStdString(e.what()),
              "Config file not found in any of the expected locations: ['encrypted_config.json', '" + exe + "']");
  }
}

TEST_F(ConfigTest, FirstRunCopiesFromBesideTheExecutableKeepingTimes) {
  write(beside_exe(), sealed());
  const QDateTime modified = QDateTime::fromString("2020-01-02T03:04:05Z", Qt::ISODate);
  const QDateTime accessed = QDateTime::fromString("2021-06-07T08:09:10Z", Qt::ISODate);
  {
    QFile source(beside_exe());
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    ASSERT_TRUE(source.setFileTime(modified, QFileDevice::FileModificationTime));
    ASSERT_TRUE(source.setFileTime(accessed, QFileDevice::FileAccessTime));
  }
  // A load without a key stops after the copy and before reading it, so reading cannot have
  // moved the access time yet.
  EXPECT_THROW(load_encrypted_config(""), ConfigError);
  EXPECT_EQ(log_.with_prefix("INFO - Copied config from"),
            QStringList("INFO - Copied config from " + beside_exe() + " to " + copy_path()));
  const QFileInfo copy(copy_path());
  EXPECT_EQ(copy.fileTime(QFileDevice::FileModificationTime).toUTC(), modified);
  EXPECT_EQ(copy.fileTime(QFileDevice::FileAccessTime).toUTC(), accessed);
  EXPECT_EQ(read(copy_path()), read(beside_exe()));

  // Second run: the copy is read; a changed file beside the executable has no effect.
  Json changed = sealed();
  changed["checkin"]["password"] = token("changed");
  write(beside_exe(), changed);
  log_.clear();
  EXPECT_EQ(load_encrypted_config(key_)["checkin"]["password"], "pw-ci");
  EXPECT_FALSE(log_.contains_prefix("INFO - Copied config from"));
}

TEST_F(ConfigTest, FirstRunPrefersTheWorkingDirectory) {
  Json in_work_dir = sealed();
  in_work_dir["checkin"]["password"] = token("from work");
  write(in_work(), in_work_dir);
  write(beside_exe(), sealed());
  EXPECT_EQ(load_encrypted_config(key_)["checkin"]["password"], "from work");
  EXPECT_EQ(log_.with_prefix("INFO - Copied config from"),
            QStringList("INFO - Copied config from encrypted_config.json to " + copy_path()));
}

TEST_F(ConfigTest, NoKeyIsReportedOnlyOnceTheFileIsFound) {
  EXPECT_THROW(load_encrypted_config(""), ConfigNotFoundError);
}

}  // namespace
}  // namespace kiosk
