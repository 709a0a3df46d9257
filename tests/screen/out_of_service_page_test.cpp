// The out-of-service page over a window: the sentence in the kiosk's language first and large, the
// other languages small below in the home page's order, English alone without a translation file,
// never the cause, and nothing a customer does on it changes it or reaches the window below.
#include "screen/out_of_service_page.h"

#include "screen/translations.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// The key is the English sentence (read at run time: it lives in another file).
QString english() { return OutOfServicePage::kMessageKey; }

Translations shipped_translations() {
  return read_translations(QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath("resources/DTLang.json"));
}

QStringList other_texts(const OutOfServicePage& page) {
  QStringList texts;
  for (const QLabel* label : page.other_language_labels) texts << label->text();
  return texts;
}

// A window that counts the input it gets behind the page.
class Window : public QMainWindow {
 public:
  int inputs = 0;

 protected:
  void keyPressEvent(QKeyEvent* /*event*/) override { ++inputs; }
  void mousePressEvent(QMouseEvent* /*event*/) override { ++inputs; }
};

TEST(OutOfServicePage, ShowsTheKiosksLanguageFirstAndTheOthersBelow) {
  const Translations table = shipped_translations();
  const auto text = [&table](const char* code) { return table.value(QString::fromLatin1(code)).value(english()); };
  struct Case {
    const char* language;
    QString first;
    QStringList others;
  };
  const Case cases[] = {
      {"en", english(), {text("sch"), text("tch"), text("es")}},
      {"tch", text("tch"), {english(), text("sch"), text("es")}},
      {"es", text("es"), {english(), text("sch"), text("tch")}},
      // A configuration that could not be read names no language: English first.
      {"", english(), {text("sch"), text("tch"), text("es")}},
      {"fr", english(), {text("sch"), text("tch"), text("es")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    QMainWindow window;
    OutOfServicePage page(&window);
    page.show_texts(table, QString::fromLatin1(c.language));
    EXPECT_EQ(page.message_label->text(), c.first);
    EXPECT_EQ(other_texts(page), c.others);
    // The sizes the page's style sheet gives: what the font database makes of them is not known
    // on every platform (Wine's offscreen one measures no font).
    page.message_label->ensurePolished();
    const int message_px = page.message_label->font().pixelSize();
    EXPECT_GT(message_px, 0);
    for (const QLabel* other : page.other_language_labels) {
      other->ensurePolished();
      EXPECT_GT(other->font().pixelSize(), 0);
      EXPECT_LT(other->font().pixelSize(), message_px);
    }
  }
  for (const char* code : {"en", "sch", "tch", "es"}) EXPECT_FALSE(text(code).isEmpty()) << code;
}

TEST(OutOfServicePage, WithoutATranslationFileShowsTheEnglishSentenceAlone) {
  QMainWindow window;
  OutOfServicePage page(&window);
  page.show_texts(Translations{}, QStringLiteral("sch"));
  EXPECT_EQ(page.message_label->text(), english());
  EXPECT_TRUE(page.other_language_labels.isEmpty());
  // Shown again with a table, the page holds each language once.
  page.show_texts(shipped_translations(), QStringLiteral("sch"));
  page.show_texts(shipped_translations(), QStringLiteral("sch"));
  EXPECT_EQ(page.other_language_labels.size(), 3);
  EXPECT_EQ(page.findChildren<QLabel*>().size(), 4);
}

TEST(OutOfServicePage, CoversTheWindowAndTakesEveryInputWithoutActing) {
  Window window;
  window.resize(1366, 768);
  auto* page = new OutOfServicePage(&window);
  page->set_cause(QStringLiteral("Store database connection error: [08001] no such server"));
  page->show_texts(shipped_translations(), QStringLiteral("en"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(page->geometry(), window.rect());
  window.resize(1920, 1080);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->geometry(), window.rect());

  // Nothing on it to press, and nothing technical in what it shows.
  EXPECT_TRUE(page->findChildren<QPushButton*>().isEmpty());
  for (const QLabel* label : page->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("08001"))) << label->text().toStdString();
    EXPECT_FALSE(label->text().contains(QStringLiteral("database"))) << label->text().toStdString();
  }
  EXPECT_EQ(page->cause(), QStringLiteral("Store database connection error: [08001] no such server"));

  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) QTest::keyClick(page, key);
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, page->height() * 3 / 4));
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.inputs, 0);
}

}  // namespace
}  // namespace kiosk
