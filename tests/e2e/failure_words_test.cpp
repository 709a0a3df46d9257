// The failures a customer meets on the barcode path and in the registration, in each of the four
// languages of the shipped DTLang.json: each box says what happened and, on its own line in the
// customer's language, what to do next; a fixed text stays as it is; no line is a raw key.
#include "e2e/kiosk_end_to_end.h"
#include "screen/audio_guide.h"
#include "screen/speech_service.h"
#include "screen/translations.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <functional>

namespace kiosk::testing {
namespace {

QString source_root() {
  const QString root = qEnvironmentVariable("KIOSK_SOURCE_DIR");
  return root.isEmpty() ? QStringLiteral(KIOSK_SOURCE_DIR_FALLBACK) : root;
}

const char* const kInvalidBarcode = "Invalid barcode format";
const char* const kScanAgain =
    "Please scan the barcode again, or type your date of birth (MMDDYYYY) or pickup code.";
const char* const kRegistrationCancelled = "New customer registration cancelled.";
const char* const kStartAgain = "To check in, please start again, or see the pharmacy staff.";
const char* const kNotFoundByBarcode =
    "We could not find you with this barcode. Please type your date of birth (MMDDYYYY) or pickup code instead, or "
    "see the pharmacy staff.";
const char* const kStoreNotConnected =
    "This kiosk cannot look up barcodes from that store. Please type your date of birth (MMDDYYYY) or pickup code "
    "instead, or see the pharmacy staff.";

class FailureWords : public KioskEndToEnd {
 protected:
  FailureWords() {
    screen->kiosk().translations = read_translations(source_root() + QStringLiteral("/resources/DTLang.json"));
  }
  QString tr(const char* key) const { return lookup_translation(screen->kiosk().translations, language, key); }
  // The error box's text, after `answer_until_error` has answered the windows before it.
  QString error_after(const QString& entry, const std::function<void()>& answer_until_error) {
    QString message;
    answer_until_error();
    answerer.expect(tr("Error"), record_text_and_accept(&message));
    scan(entry);
    EXPECT_TRUE(answerer.all_used());
    return message;
  }

  QString language;
};

TEST_F(FailureWords, EveryBoxSaysWhatToDoNextInTheCustomersLanguage) {
  for (const char* code : {"en", "sch", "tch", "es"}) {
    SCOPED_TRACE(code);
    language = QString::fromLatin1(code);
    screen->kiosk().change_language(language);
    struct Case {
      const char* name;
      QString entry;
      std::function<void()> before;
      QString first_line;    // what happened; empty when the next step says it
      const char* next_key;  // what to do next
    };
    const Case cases[] = {
        {"barcode of odd shape", "1-2-3", [] {}, tr(kInvalidBarcode), kScanAgain},
        // "Customer not found" is a fixed text, the same in every language.
        {"barcode of nobody", "1-4242", [] {}, "Customer not found", kNotFoundByBarcode},
        {"barcode of a store the kiosk does not know",
         "7-1001",
         [&] {
           answerer.expect(tr("Store Mismatch"), [&](QWidget* window) {
             const QString question = qobject_cast<QMessageBox*>(window)->text();
             EXPECT_EQ(question.count(QStringLiteral("7")), 1) << question.toStdString();
             EXPECT_FALSE(question.contains(QStringLiteral("Unknown Store"))) << question.toStdString();
             ModalAnswerer::click_button(tr("Yes"))(window);
           });
         },
         QString(), kStoreNotConnected},
        {"registration cancelled",
         "04041980",
         [&] {
           answerer.expect(tr("Enter Phone Number"), [](QWidget* window) {
             window->findChild<QLineEdit*>()->setText(QStringLiteral("4242"));
             qobject_cast<QDialog*>(window)->accept();
           });
           answerer.expect(tr("New Customer?"), ModalAnswerer::click_button(tr("Yes")));
           answerer.expect(tr("New Customer Information"), ModalAnswerer::press_escape());
         },
         tr(kRegistrationCancelled), kStartAgain},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QStringList shown = error_after(c.entry, c.before).split(QLatin1Char('\n'));
      QStringList want;
      if (!c.first_line.isEmpty()) want << c.first_line;
      want << tr(c.next_key);
      EXPECT_EQ(shown, want);
      // The next step is really in this language, not the English text standing in for it.
      if (language != QLatin1String("en")) {
        EXPECT_NE(shown.last(), QString::fromUtf8(c.next_key));
      }
    }
  }
  expect_no_checkin();
}

// A customer listening to the audio guidance hears those boxes too: the typing form of a date of
// birth, which the boxes show as MMDDYYYY (MMDDAAAA in Spanish), is said in the language's words,
// never spelled out.
TEST_F(FailureWords, AListenerHearsTheDateFormInWords) {
  SpokenRecord record;
  screen->kiosk().audio_guide->speech().record_into(&record);
  QTest::keyClick(screen->kiosk().main_input.data(), Qt::Key_F1);
  QTest::qWait(10);
  ASSERT_TRUE(screen->kiosk().audio_guide->active());
  const char* const kDateFormWords = "eight digits: two for the month, two for the day and four for the year";
  for (const char* code : {"en", "sch", "tch", "es"}) {
    SCOPED_TRACE(code);
    language = QString::fromLatin1(code);
    screen->kiosk().change_language(language);
    // A barcode of odd shape, and a day that does not exist.
    for (const char* entry : {"1-2-3", "02301990"}) {
      SCOPED_TRACE(entry);
      QString said;
      answerer.expect(tr("Error"), [&record, &said](QWidget* window) {
        QTest::qWait(50);  // said once it has laid itself out
        said = record.all_text();
        ModalAnswerer::accept()(window);
      });
      // The kiosk's window active again after the last box, as a window manager makes it.
      QWidget* page = screen->kiosk().window();
      page->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(page));
      record.clear();
      scan(QString::fromLatin1(entry));
      EXPECT_TRUE(answerer.all_used());
      EXPECT_TRUE(said.contains(tr(kDateFormWords))) << said.toStdString();
      EXPECT_FALSE(said.contains(QStringLiteral("MMDD"))) << said.toStdString();
    }
  }
  expect_no_checkin();
}

}  // namespace
}  // namespace kiosk::testing
