#include "screen/confirmation_dialog.h"

#include "checkin/patient.h"
#include "checkin/patient_format.h"
#include "screen/checkin_kiosk.h"
#include "screen/dialog_controls.h"
#include "screen/modal_windows.h"
#include "screen/readable_text.h"
#include "screen/reading_aids.h"
#include "screen/dialog_window_flags.h"
#include "shell/log.h"
#include "shell/shown_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kiosk {
namespace {

// A text field of a Patient for display, fit to stand among the kiosk's own words; NULL shows
// as nothing.
QString field_text(const Patient& patient, const QString& name) {
  const DbValue value = patient.value_or(name, DbMissing{});
  return is_missing(value) ? QString() : shown_text(plain_text(value));
}

// The blanks before each line of the details.
constexpr int kDetailsIndent = 8;

// The name, and the date of birth as the digits the customer typed followed by the date written
// out in the customer's language, so that 03/07/1985 cannot be read as 3 July.
QString patient_details(const CheckInKiosk& kiosk, const Patient& patient) {
  const QString indent(kDetailsIndent, QLatin1Char(' '));
  // A name part with no value leaves no blank of its own behind.
  const QString name =
      (field_text(patient, QStringLiteral("FNAME")) + QLatin1Char(' ') + field_text(patient, QStringLiteral("LNAME")))
          .trimmed();
  return QLatin1Char('\n') + indent + kiosk.translate(QStringLiteral("Name")) + QStringLiteral(": ") + name +
         QLatin1Char('\n') + indent + kiosk.translate(QStringLiteral("Date of Birth")) + QStringLiteral(": ") +
         shown_text(dob_for_customer(patient.value_or(QStringLiteral("DOB"), DbMissing{}),
                                     kiosk.current_language)) +
         QLatin1Char('\n') + indent;
}

// The details' lines are centred with their leading blanks: a margin as wide on the right puts the
// words themselves in the middle of the dialog, under its heading, instead of a few letters to the
// right of it and against its right-hand frame. Call whenever the label's type changes.
void centre_details(QLabel* details) {
  details->ensurePolished();
  const int indent = details->fontMetrics().horizontalAdvance(QString(kDetailsIndent, QLatin1Char(' ')));
  details->setContentsMargins(0, 0, indent, 0);
  fit_wrapped_text(details);
}

void add_answer_buttons(CheckInKiosk& kiosk, QDialog& dialog, QVBoxLayout* layout) {
  const QString button_style =
      QStringLiteral("QPushButton { font-size: %1px; padding: 15px; min-width: 120px; min-height: 60px; }")
          .arg(text_size(18, kiosk.reading_aids));
  auto* yes = new QPushButton(kiosk.translate(QStringLiteral("Yes")), &dialog);
  auto* no = new QPushButton(kiosk.translate(QStringLiteral("No")), &dialog);
  yes->setStyleSheet(button_style);
  no->setStyleSheet(button_style);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(yes);
  button_row->addWidget(no);
  button_row->addStretch(1);
  layout->addLayout(button_row);
  // No default is set: Yes, the first push button, takes the focus and with it the default role.
  QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
}

// With large text, a name of a length no column holds can make the dialog taller than a small
// screen: the details' type is made smaller then, a pixel at a time through the label's own style
// sheet, until the dialog fits, but never below the design's size.
void fit_details_to_screen(QDialog& dialog, QLabel* details) {
  const int room = usable_screen_area(dialog.screen()).height();
  int pixels = details->font().pixelSize();  // as the style sheet asks, on every platform
  const int smallest = static_cast<int>(std::lround(pixels / kLargeTextScale));
  while (pixels > smallest && dialog.sizeHint().height() > room) {
    details->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(--pixels));
    centre_details(details);
    dialog.layout()->invalidate();
  }
}

}  // namespace

bool confirm_patient_info(CheckInKiosk& kiosk, const Patient& patient) {
  QDialog dialog(&kiosk, kDialogWindowFlags);
  dialog.setWindowTitle(kiosk.translate(QStringLiteral("Confirm Customer Information")));
  // At least the designed 400 x 300; a long name makes it grow rather than be cut.
  dialog.setMinimumSize(400, 300);
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());

  auto* label = new QLabel(patient_details(kiosk, patient), &dialog);
  label->setObjectName(QStringLiteral("PatientDetails"));
  label->setTextFormat(Qt::PlainText);  // a name from the database is shown, never interpreted
  label->setAlignment(Qt::AlignCenter);
  centre_details(label);
  layout->addWidget(label, 0, Qt::AlignHCenter);
  add_instruction(&dialog, layout, kiosk.translate(QStringLiteral("Is this you?")));
  layout->addStretch(1);
  add_answer_buttons(kiosk, dialog, layout);
  layout->addStretch(1);
  if (kiosk.reading_aids.large_text) fit_details_to_screen(dialog, label);

  kiosk.place_below_input_group(&dialog);
  if (kiosk.run_modal(dialog) == QDialog::Accepted) return true;
  if (kiosk.modal_windows->unwinding()) return false;  // closed because the customer walked away: no one to tell
  const QString message = kiosk.translate(QStringLiteral("Check-in cancelled. Please try again or contact staff."));
  log::info(QStringLiteral("Displaying error message: ") + message);
  kiosk.show_error_message(message);
  return false;
}

}  // namespace kiosk
