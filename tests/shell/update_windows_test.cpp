// The update check with the kiosk's own windows: the question box that nobody answers, and the
// window of a download that is cancelled while a trickling server sends it.
#include "screen/update_windows.h"
#include "shell/update_check.h"
#include "support/http_test_server.h"
#include "update_check_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

using testing::HttpTestServer;
using testing::kDownloadPath;
using testing::UpdateCheckTest;

QWidget* download_window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("UpdateDownloadWindow") && widget->isVisible()) return widget;
  }
  return nullptr;
}

TEST_F(UpdateCheckTest, TheRealQuestionUnansweredCountsAsNo) {
  serve_version(R"({"version": "1.2"})");
  UpdateSettings s = settings();
  s.question_timeout_ms = 200;

  const auto ask = [](const QString& title, const QString& text, int timeout_ms) {
    return ask_update_question(title, text, timeout_ms);
  };
  UpdateChecker(s, "1.1", ask, &show_update_download).check_for_updates();

  EXPECT_EQ(log_.lines(), (QStringList{"INFO - New version available: 1.2",
                                       "INFO - Nobody answered the update question within 0.2 seconds: not updating."}));
  EXPECT_EQ(server_.requests_for(kDownloadPath), 0);
}

// A server trickles the update; the person who started it presses Cancel in its window. The
// earlier file stays, nothing is left behind, and the window closes.
TEST_F(UpdateCheckTest, ACancelledDownloadKeepsTheEarlierFile) {
  write_earlier_update("earlier update");
  server_.answer(kDownloadPath, {200, QByteArray(100'000, 'u'), HttpTestServer::Delivery::Trickle, {}, 0, 5});
  UpdateSettings s = settings();
  s.timeout_ms = 10'000;
  QString shown;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, &press, [&] {
    QWidget* window = download_window();
    if (window == nullptr) return;
    for (const QLabel* label : window->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('|');
    if (!shown.contains(QStringLiteral(" of "))) return;  // until the progress shows
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() == QLatin1String("Cancel")) button->click();
    }
    press.stop();
  });
  press.start(100);

  UpdateChecker(s, "1.0", nullptr, &show_update_download).download_and_install_update(testing::kOfferedVersion);

  EXPECT_EQ(log_.lines(),
            QStringList{"INFO - Update download cancelled; an earlier Kiosk_update.exe is kept as it was."});
  EXPECT_TRUE(shown.contains(QStringLiteral("MB"))) << shown.toStdString();
  EXPECT_EQ(update_file_contents(), QByteArray("earlier update"));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  EXPECT_EQ(download_window(), nullptr);
}

}  // namespace
}  // namespace kiosk
