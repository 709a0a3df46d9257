#include "shell/data_directory.h"
#include "shell/deployment_settings.h"
#include "shell/list_text.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

namespace kiosk {
namespace {

#ifdef Q_OS_WIN
constexpr const char* kDataHomeVariable = "LOCALAPPDATA";
#else
constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
#endif
constexpr const char* kVariables[] = {"KIOSK_ENCRYPTION_KEY",    "KIOSK_UPDATE_SERVER_URL", "KIOSK_UPDATE_PASSWORD",
                                     "KIOSK_STAFF_PIN_HASH",    "KIOSK_UPDATE_PUBLIC_KEY", "KIOSK_UPDATE_MAX_BYTES",
                                     "KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S", "KIOSK_DB_LOGIN_TIMEOUT_S",
                                     "KIOSK_DB_QUERY_TIMEOUT_S", "KIOSK_METRICS_LISTEN", "KIOSK_HOME_PAGE_IDLE_S",
                                     "KIOSK_OPEN_WINDOW_IDLE_S", "KIOSK_STILL_THERE_COUNTDOWN_S",
                                     "KIOSK_END_OF_VISIT_IDLE_S", "KIOSK_SPEECH_ENGINE",
                                     "KIOSK_TRADITIONAL_CHINESE_VOICE"};

// A data directory of its own and none of the variables set, whatever the caller's
// environment holds; everything restored afterwards.
class DeploymentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_home_.isValid());
    saved_data_home_ = qgetenv(kDataHomeVariable);
    testing::set_environment(kDataHomeVariable, QDir::toNativeSeparators(data_home_.path()));
    for (const char* name : kVariables) {
      saved_ << qgetenv(name);
      qunsetenv(name);
    }
  }
  void TearDown() override {
    qputenv(kDataHomeVariable, saved_data_home_);
    for (int i = 0; i < saved_.size(); ++i) {
      if (saved_[i].isEmpty()) {
        qunsetenv(kVariables[i]);
      } else {
        qputenv(kVariables[i], saved_[i]);
      }
    }
  }

  static void write_ini(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(data_directory()));
    QFile file(QDir(data_directory()).filePath("deployment.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  QTemporaryDir data_home_;
  QByteArray saved_data_home_;
  QList<QByteArray> saved_;
};

TEST_F(DeploymentSettingsTest, NothingSetLeavesEveryValueEmpty) {
  const DeploymentSettings settings = read_deployment_settings();
  EXPECT_TRUE(settings.encryption_key.empty());
  EXPECT_TRUE(settings.update_server_url.isEmpty());
  EXPECT_TRUE(settings.update_password.isEmpty());
  EXPECT_TRUE(settings.staff_pin_hash.isEmpty());
  EXPECT_TRUE(settings.update_public_key.isEmpty());
  EXPECT_TRUE(settings.metrics_listen.isEmpty());
  EXPECT_EQ(settings.update_max_bytes, 512 * 1024 * 1024);
  EXPECT_EQ(settings.update_download_timeout_s, 600);
  EXPECT_EQ(settings.update_question_timeout_s, 60);
  EXPECT_TRUE(settings.unusable.isEmpty());
}

TEST_F(DeploymentSettingsTest, ReadsTheDeploymentSectionLiterally) {
  write_ini("\xEF\xBB\xBF; written by store IT\r\n"
            "[other]\r\n"
            "encryption_key = not this one\r\n"
            "[deployment]\r\n"
            "Encryption_Key = a-key=\r\n"
            "update_server_url: http://127.0.0.1:8080/\r\n"
            "update_password = p,a\\ss\"word; not a comment\r\n"
            "staff_pin_hash = pbkdf2-sha256$1000$00$11\r\n"
            "metrics_listen = 0.0.0.0:9464\r\n");
  const DeploymentSettings settings = read_deployment_settings();
  EXPECT_EQ(settings.encryption_key, "a-key=");
  EXPECT_EQ(settings.update_server_url, "http://127.0.0.1:8080/");
  EXPECT_EQ(settings.update_password, "p,a\\ss\"word; not a comment");
  EXPECT_EQ(settings.staff_pin_hash, "pbkdf2-sha256$1000$00$11");  // dollars taken literally
  EXPECT_EQ(settings.metrics_listen, "0.0.0.0:9464");
}

TEST_F(DeploymentSettingsTest, EachEnvironmentVariableWinsOverTheFile) {
  write_ini("[deployment]\nencryption_key = file-key\nupdate_server_url = http://file/\nupdate_password = file-pw\n"
            "staff_pin_hash = file-hash\nmetrics_listen = 0.0.0.0:9464\n");
  qputenv("KIOSK_ENCRYPTION_KEY", "env-key");
  qputenv("KIOSK_METRICS_LISTEN", "127.0.0.1:9100");
  qputenv("KIOSK_STAFF_PIN_HASH", "env-hash");
  qputenv("KIOSK_UPDATE_PASSWORD", "env-pw");
  const DeploymentSettings settings = read_deployment_settings();
  EXPECT_EQ(settings.encryption_key, "env-key");
  EXPECT_EQ(settings.update_server_url, "http://file/");  // not in the environment: the file's
  EXPECT_EQ(settings.update_password, "env-pw");
  EXPECT_EQ(settings.staff_pin_hash, "env-hash");
  EXPECT_EQ(settings.metrics_listen, "127.0.0.1:9100");
}

TEST_F(DeploymentSettingsTest, TheUpdateLimitsAndKeyComeFromTheEnvironmentOrTheFile) {
  write_ini("[deployment]\nupdate_public_key = file-key\nupdate_max_bytes = 1048576\n"
            "update_download_timeout_s = 30\nupdate_question_timeout_s = 15\n");
  DeploymentSettings settings = read_deployment_settings();
  EXPECT_EQ(settings.update_question_timeout_s, 15);
  EXPECT_EQ(settings.update_public_key, "file-key");
  EXPECT_EQ(settings.update_max_bytes, 1048576);
  EXPECT_EQ(settings.update_download_timeout_s, 30);

  qputenv("KIOSK_UPDATE_PUBLIC_KEY", " env-key ");
  qputenv("KIOSK_UPDATE_MAX_BYTES", "2048");
  settings = read_deployment_settings();
  EXPECT_EQ(settings.update_public_key, "env-key");
  EXPECT_EQ(settings.update_max_bytes, 2048);
  EXPECT_EQ(settings.update_download_timeout_s, 30);
  EXPECT_TRUE(settings.unusable.isEmpty());
}

TEST_F(DeploymentSettingsTest, AnUnusableLimitKeepsItsDefaultAndIsNamed) {
  struct Case {
    const char* max_bytes;
    const char* timeout_s;
  };
  const Case cases[] = {{"0", "-5"}, {"lots", "10 minutes"}, {"99999999999999999999", "2147484"}, {"1.5", "0x10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_bytes);
    qputenv("KIOSK_UPDATE_MAX_BYTES", c.max_bytes);
    qputenv("KIOSK_UPDATE_DOWNLOAD_TIMEOUT_S", c.timeout_s);
    const DeploymentSettings settings = read_deployment_settings();
    EXPECT_EQ(settings.update_max_bytes, kDefaultUpdateMaxBytes);
    EXPECT_EQ(settings.update_download_timeout_s, kDefaultUpdateDownloadTimeoutS);
    EXPECT_EQ(settings.unusable, (QStringList{"update_max_bytes", "update_download_timeout_s"}));
  }
}

TEST(ListText, QuotesEachItemAndDoublesBackslashes) {
  struct Case {
    QStringList items;
    QString want;
  };
  const Case cases[] = {
      {{}, "[]"},
      {{"version", "store_id"}, "['version', 'store_id']"},
      {{"encrypted_config.json", "C:\\Kiosk\\encrypted_config.json"},
       "['encrypted_config.json', 'C:\\\\Kiosk\\\\encrypted_config.json']"},
      {{"\\\\server\\share"}, "['\\\\\\\\server\\\\share']"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.toStdString());
    EXPECT_EQ(list_text(c.items), c.want);
  }
}

TEST(DataDirectory, FollowsTheDataHomeAndKeepsLogsApart) {
  QTemporaryDir home;
  const QByteArray saved = qgetenv(kDataHomeVariable);
  testing::set_environment(kDataHomeVariable, QDir::toNativeSeparators(home.path()));
#ifdef Q_OS_WIN
  EXPECT_EQ(data_directory(), QDir::toNativeSeparators(home.path() + "/Brindlow/Brindlow Drugs Kiosk"));
#else
  EXPECT_EQ(data_directory(), home.path() + "/Brindlow Drugs Kiosk");
  qputenv(kDataHomeVariable, " ");  // blank: the default under the home directory
  EXPECT_EQ(data_directory(), QDir::homePath() + "/.local/share/Brindlow Drugs Kiosk");
#endif
  qputenv(kDataHomeVariable, saved);
#ifdef Q_OS_WIN
  // The profile folder as the environment names it (the test main's own).
  const QString home_folder = qEnvironmentVariable("USERPROFILE");
#else
  const QString home_folder = QDir::homePath();
#endif
  EXPECT_EQ(log_directory(), QDir::toNativeSeparators(home_folder + "/AppData/Local/Brindlow Drugs Kiosk/logs"));
}

// The database time limits: 5 s and 10 s unless set; the environment wins over the file; a value
// that is no whole number of seconds from 1 to 600 keeps the default (never "no limit").
TEST_F(DeploymentSettingsTest, DatabaseTimeLimitsComeFromTheEnvironmentOrTheFile) {
  struct Case {
    const char* label;
    const char* login_env;
    const char* query_env;
    const char* ini;
    int login;
    int query;
  };
  const Case cases[] = {
      {"nothing set", "", "", "", 5, 10},
      {"file", "", "", "[deployment]\ndb_login_timeout_s = 3\ndb_query_timeout_s: 20\n", 3, 20},
      {"environment wins", "2", "", "[deployment]\ndb_login_timeout_s = 3\ndb_query_timeout_s = 20\n", 2, 20},
      {"zero would be no limit", "0", "0", "", 5, 10},
      {"not a number", "soon", "1.5", "", 5, 10},
      {"beyond the maximum", "601", "99999", "", 5, 10},
      {"the bounds", "1", "600", "", 1, 600},
      {"other section", "", "", "[other]\ndb_login_timeout_s = 3\n", 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_ini(c.ini);
    qputenv("KIOSK_DB_LOGIN_TIMEOUT_S", c.login_env);
    qputenv("KIOSK_DB_QUERY_TIMEOUT_S", c.query_env);
    const DatabaseTimeLimits limits = read_deployment_settings().database_time_limits;
    EXPECT_EQ(limits.login_timeout_s, c.login);
    EXPECT_EQ(limits.query_timeout_s, c.query);
  }
}

// The walk-away waits: unset (0, the screen's defaults) unless given as whole seconds from 1 to
// 3600, from the environment or the file; anything else is named as unusable.
TEST_F(DeploymentSettingsTest, IdleWaitsComeFromTheEnvironmentOrTheFile) {
  struct Case {
    const char* label;
    const char* end_of_visit_env;
    const char* ini;
    IdleWaits want;
    QStringList unusable;
  };
  const Case cases[] = {
      {"nothing set", "", "", {0, 0, 0, 0}, {}},
      {"file", "",
       "[deployment]\nhome_page_idle_s = 120\nopen_window_idle_s = 30\nstill_there_countdown_s: 10\n"
       "end_of_visit_idle_s = 15\n",
       {120, 30, 10, 15}, {}},
      {"environment wins", "5", "[deployment]\nend_of_visit_idle_s = 15\n", {0, 0, 0, 5}, {}},
      {"zero", "0", "", {0, 0, 0, 0}, {"end_of_visit_idle_s"}},
      {"not a number", "soon", "[deployment]\nopen_window_idle_s = 1.5\n", {0, 0, 0, 0},
       {"open_window_idle_s", "end_of_visit_idle_s"}},
      {"the bounds", "3600", "[deployment]\nhome_page_idle_s = 1\nstill_there_countdown_s = 3601\n", {1, 0, 0, 3600},
       {"still_there_countdown_s"}},
      {"beyond the maximum", "3601", "", {0, 0, 0, 0}, {"end_of_visit_idle_s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_ini(c.ini);
    qputenv("KIOSK_END_OF_VISIT_IDLE_S", c.end_of_visit_env);
    const DeploymentSettings settings = read_deployment_settings();
    EXPECT_EQ(settings.idle_waits.home_page_s, c.want.home_page_s);
    EXPECT_EQ(settings.idle_waits.open_window_s, c.want.open_window_s);
    EXPECT_EQ(settings.idle_waits.countdown_s, c.want.countdown_s);
    EXPECT_EQ(settings.idle_waits.end_of_visit_s, c.want.end_of_visit_s);
    EXPECT_EQ(settings.unusable, c.unusable);
  }
}

TEST_F(DeploymentSettingsTest, SpeechSettingsComeFromTheEnvironmentOrTheFile) {
  struct Case {
    const char* label;
    const char* engine_env;
    const char* voice_env;
    const char* ini;
    const char* engine;
    bool mandarin;
    bool unusable;
  };
  const Case cases[] = {
      {"nothing set: the platform's engine, Cantonese", "", "", "", "", false, false},
      {"file", "", "", "[deployment]\nspeech_engine = none\ntraditional_chinese_voice = Mandarin\n", "none", true, false},
      {"environment wins", "speechd", "cantonese", "[deployment]\nspeech_engine = none\ntraditional_chinese_voice = mandarin\n",
       "speechd", false, false},
      {"an unknown voice keeps Cantonese", "", "klingon", "", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_ini(c.ini);
    qputenv("KIOSK_SPEECH_ENGINE", c.engine_env);
    qputenv("KIOSK_TRADITIONAL_CHINESE_VOICE", c.voice_env);
    const DeploymentSettings settings = read_deployment_settings();
    EXPECT_EQ(settings.speech.engine, QString::fromLatin1(c.engine));
    EXPECT_EQ(settings.speech.traditional_chinese_in_mandarin, c.mandarin);
    EXPECT_EQ(settings.unusable.contains("traditional_chinese_voice"), c.unusable);
  }
}

}  // namespace
}  // namespace kiosk
