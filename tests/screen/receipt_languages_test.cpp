// The receipt in each of the kiosk's four languages, composed from the shipped DTLang.json as the
// check-in composes it, then printed (the raster stream) and shown (the on-screen receipt): every
// line as the customer reads it, and the staff's line the same in all four.
#include "checkin/patient.h"
#include "checkin/receipt_text.h"
#include "receipt/receipt_fonts.h"
#include "receipt/receipt_stream.h"
#include "screen/translations.h"
#include "screen/virtual_printer_window.h"
#include "support/printed_receipt.h"

#include <QByteArray>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

QString source_root() {
  const QString root = qEnvironmentVariable("KIOSK_SOURCE_DIR");
  return root.isEmpty() ? QStringLiteral(KIOSK_SOURCE_DIR_FALLBACK) : root;
}

ReceiptLabels labels_of(const Translations& table, const QString& language) {
  ReceiptLabels labels;
  labels.language = language;
  for (const QString& key : receipt_keys()) labels.texts.insert(key, lookup_translation(table, language, key));
  return labels;
}

Patient ana(const DbValue& patient_no) {
  return Patient({{QStringLiteral("PATIENTNO"), patient_no},
                  {QStringLiteral("FNAME"), QStringLiteral("Ana")},
                  {QStringLiteral("LNAME"), QString::fromUtf8("Peña")},
                  {QStringLiteral("DOB"), DbDateTime{1985, 3, 7, 0, 0, 0, 0}},
                  {QStringLiteral("PHONE"), QStringLiteral("5551234567")}});
}

struct Case {
  const char* language;
  QStringList lines;        // the receipt's lines, top to bottom
  QString number_line;      // the on-screen receipt's last line
};

const QString kStaff = QStringLiteral("Staff: check-in 42, patient 12345, kiosk checkin");

// A known customer with a prescription in every state, two new ones from the doctor, number 42.
const Case kEveryState[] = {
    {"en",
     {"Customer checked in:", "Ana Peña", "Date of Birth: 03/07/1985 (March 7, 1985)",
      "Your prescriptions at this store:", "Ready for pickup: 3 — ready at the pharmacy counter now",
      "Waiting on insurance: 2 — we are checking it with your insurance",
      "Being prepared: 1 — the pharmacist is preparing and checking it",
      "On file: 1 — on file for later; ask us when you want it filled", "New prescriptions from your doctor: 2",
      kStaff},
     "Check-in Number: 42"},
    {"sch",
     {"顾客已签到:", "Ana Peña", "出生日期: 03/07/1985 (1985年3月7日)", "您在本店的处方：",
      "可以取药：3——现在就可以到药房柜台领取", "正在与保险核对：2——我们正在向您的保险公司确认",
      "正在配药：1——药剂师正在配药并核对", "已存档：1——已存档备用；需要配药时请告诉我们", "医生新开给您的处方：2",
      kStaff},
     "签到号码: 42"},
    {"tch",
     {"顧客已報到:", "Ana Peña", "出生日期: 03/07/1985 (1985年3月7日)", "您在本店的處方：",
      "可以取藥：3——現在就可以到藥房櫃檯領取", "正在與保險核對：2——我們正在向您的保險公司確認",
      "正在配藥：1——藥劑師正在配藥並核對", "已存檔：1——已存檔備用；需要配藥時請告訴我們", "醫生新開給您的處方：2",
      kStaff},
     "報到號碼: 42"},
    {"es",
     {"Llegada registrada:", "Ana Peña", "Fecha de nacimiento: 03/07/1985 (7 de marzo de 1985)",
      "Sus recetas en esta tienda:", "Para recoger: 3 — ya está lista en el mostrador de la farmacia",
      "Con su seguro: 2 — estamos revisándola con su seguro",
      "En preparación: 1 — el farmacéutico la está preparando y revisando",
      "En archivo: 1 — guardada para más adelante; avísenos cuando quiera surtirla",
      "Recetas nuevas de su médico: 2", kStaff},
     "Número de llegada: 42"},
};

class ReceiptLanguages : public ::testing::Test {
 protected:
  const Translations table_ = read_translations(source_root() + QStringLiteral("/resources/DTLang.json"));
};

TEST_F(ReceiptLanguages, EveryStateOnItsOwnLineInTheCustomersLanguagePrintedAndOnScreen) {
  ASSERT_EQ(table_.size(), 4);
  ClaimsInfo claims;
  claims.counts = {3, 2, 1, 1};
  for (const Case& c : kEveryState) {
    SCOPED_TRACE(c.language);
    const Receipt receipt = receiptmsg(ana(std::int64_t{12345}), 42, claims, 2, labels_of(table_, c.language));
    EXPECT_EQ(receipt.lines, c.lines);
    EXPECT_EQ(receipt.barcode_data, QStringLiteral("12345+'^'"));  // unchanged in every language

    // Printed: the number in the customer's words, each line drawn, the barcode below.
    QByteArray job;
    for (const QByteArray& write : receipt_stream(receipt, testing::build_receipt_fonts(), testing::kPaperDots)) {
      job += write;
    }
    const QString number_label = c.number_line.left(c.number_line.lastIndexOf(QStringLiteral(": ")));
    EXPECT_TRUE(testing::prints_receipt(job, 42, c.lines.join(QLatin1Char('\n')), true, number_label));

    // On screen: the same lines, then the number's line after an empty line.
    VirtualPrinterWindow window(receipt, testing::build_receipt_fonts().latin_family(), QStringLiteral("Close"));
    EXPECT_EQ(window.text_area->toPlainText(),
              c.lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + c.number_line);
  }
}

// A new customer with nothing waiting, no count of new prescriptions and no number: states with
// a count of 0 are left out, and every line still says something a customer can act on.
TEST_F(ReceiptLanguages, NothingWaitingAndNothingKnownAreSaidInWords) {
  const Receipt receipt =
      receiptmsg(ana(QStringLiteral("NEW")), std::nullopt, ClaimsInfo{}, std::nullopt, labels_of(table_, "es"));
  EXPECT_EQ(receipt.lines,
            (QStringList{"Llegada registrada:", "Ana Peña", "Fecha de nacimiento: 03/07/1985 (7 de marzo de 1985)",
                         "Sus recetas en esta tienda:", "Por ahora no tiene recetas pendientes.",
                         "No pudimos consultar si su médico envió recetas nuevas. Pregunte en el mostrador.",
                         "Staff: check-in none, patient NEW, kiosk checkin"}));
  EXPECT_EQ(receipt.barcode_data, std::nullopt);
  VirtualPrinterWindow window(receipt, QString(), QStringLiteral("Cerrar"));
  EXPECT_TRUE(window.text_area->toPlainText().endsWith(
      QStringLiteral("\n\nNúmero de llegada: ninguno (muestre este recibo en el mostrador)")));
}

// A NULL first name is nothing on the receipt, never "None"; a language the table lacks is
// written in English, never in keys.
TEST_F(ReceiptLanguages, NullNameIsEmptyAndAnUnknownLanguageIsEnglish) {
  Patient patient({{QStringLiteral("PATIENTNO"), std::int64_t{12345}},
                   {QStringLiteral("FNAME"), DbMissing{}},
                   {QStringLiteral("LNAME"), QStringLiteral("Diaz")},
                   {QStringLiteral("DOB"), QStringLiteral("1985-03-07")}});
  ClaimsInfo claims;
  claims.counts = {1, 0, 0, 0};
  const Receipt receipt = receiptmsg(patient, 42, claims, 0, labels_of(table_, "spanish"));
  EXPECT_EQ(receipt.lines,
            (QStringList{"Customer checked in:", "Diaz", "Date of Birth: 03/07/1985 (March 7, 1985)",
                         "Your prescriptions at this store:", "Ready for pickup: 1 — ready at the pharmacy counter now",
                         "New prescriptions from your doctor: 0", kStaff}));
  EXPECT_EQ(receipt.number_label, QStringLiteral("Check-in Number"));
}

}  // namespace
}  // namespace kiosk
