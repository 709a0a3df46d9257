#pragma once
// What the update check tests share: a temporary working directory (where "Kiosk_update.exe"
// goes), a local HTTP server, the captured log, and a question callable that records what it
// was asked and answers as the test says.

#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace kiosk::testing {

inline const QString kVersionPath = QStringLiteral("/latest-version/Kiosk");
inline const QString kDownloadPath = QStringLiteral("/download-update/Kiosk");
inline const QString kSignaturePath = QStringLiteral("/download-signature/Kiosk");
// The version a download is offered as, newer than the fixture's installed "1.0".
inline const nlohmann::ordered_json kOfferedVersion = "2.0";

// True when `lines` is the one line `want`, or, when `want` ends with "...", one line that
// starts with what comes before (for counts that depend on how the transfer was cut).
inline bool is_line(const QStringList& lines, const QString& want) {
  if (lines.size() != 1 || want.isEmpty()) return false;
  return want.endsWith(QStringLiteral("...")) ? lines[0].startsWith(want.chopped(3)) : lines[0] == want;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  using json = nlohmann::ordered_json;

  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    previous_directory_ = QDir::currentPath();
    QDir::setCurrent(work_.path());
  }
  void TearDown() override { QDir::setCurrent(previous_directory_); }

  UpdateSettings settings(const QString& password = QStringLiteral("s3cret")) const {
    // A short limit keeps the time-limit cases quick; every other case is answered at once.
    return UpdateSettings{server_.base_url(), password, 1500};
  }

  // A checker whose question is recorded in `asked` and answered with `answer_yes`.
  UpdateChecker checker(UpdateSettings settings, json current = "1.0") {
    return UpdateChecker(std::move(settings), std::move(current),
                         [this](const QString& title, const QString& text, int timeout_ms) {
                           asked << title + QStringLiteral(": ") + text;
                           question_timeouts << timeout_ms;
                           return answer_yes ? UpdateAnswer::Yes : UpdateAnswer::No;
                         });
  }

  void serve_version(const QByteArray& body, int status = 200) {
    server_.answer(kVersionPath, {status, body, HttpTestServer::Delivery::Whole});
  }

  QString update_file() const { return work_.filePath(QStringLiteral("Kiosk_update.exe")); }

  void write_earlier_update(const QByteArray& bytes) {
    QFile file(update_file());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  std::optional<QByteArray> update_file_contents() const {
    QFile file(update_file());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }

  // Only the update file itself may be left in the working directory (no temporary pieces).
  QStringList leftovers() const {
    QStringList names = QDir(work_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("Kiosk_update.exe"));
    return names;
  }

  QString logged() const { return log_.lines().join(QLatin1Char('\n')); }

  QTemporaryDir work_;
  QString previous_directory_;
  HttpTestServer server_;
  LogCapture log_;
  QStringList asked;  // "title: text" of each question put
  QList<int> question_timeouts;  // the time limit each question was put with
  bool answer_yes = false;
};

}  // namespace kiosk::testing
