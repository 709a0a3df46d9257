/*
 * Narrows a look-up that matched several customers down to one by the first name, or to nobody.
 * The name is asked for only when the list of candidates is complete, and a customer is given back
 * only when exactly one candidate bears it. Other outcomes show the staff message, except a
 * cancelled dialog, which ends silently. The log lines written here carry counts and the kind of
 * proof, not the names.
 */
#include "screen/first_name_dialog.h"

#include "checkin/patient_lookup.h"
#include "screen/checkin_kiosk.h"
#include "screen/dialog_controls.h"
#include "screen/dialog_window_flags.h"
#include "screen/field_limits.h"
#include "screen/first_name_check.h"
#include "screen/readable_text.h"
#include "screen/virtual_keyboard.h"
#include "shell/log.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kiosk {
namespace {

// The first name typed on the on-screen keyboard, trimmed; nothing on Cancel, Escape or closing.
std::optional<QString> ask_for_first_name(CheckInKiosk& kiosk) {
  QDialog dialog(&kiosk, kDialogWindowFlags);
  dialog.setWindowTitle(kiosk.translate(QString::fromUtf8(kEnterFirstNameTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());
  add_instruction(&dialog, layout, kiosk.translate(QString::fromUtf8(kEnterFirstNameInstruction)));
  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("FirstNameField"));
  field->setPlaceholderText(kiosk.translate(QStringLiteral("First Name")));
  field->setStyleSheet(kiosk.default_input_style);
  give_placeholder_full_contrast(field);
  limit_name_field(field);
  layout->addWidget(field);
  layout->addLayout(create_virtual_keyboard(kiosk, &dialog));
  QDialogButtonBox* buttons = create_ok_cancel_box(kiosk, &dialog);
  layout->addWidget(buttons);
  // The button box comes with nothing connected; without these two lines OK and Cancel would not
  // close the dialog.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  kiosk.place_below_input_group(&dialog);
  // Declared outside the block because both are needed after the pad's scope has ended.
  int result = QDialog::Rejected;
  QString typed;
  {
    // The keyboard types into the field while the dialog is open; the pad is handed back before
    // the field goes.
    const NumpadTargetScope pad_target(kiosk, field);
    result = kiosk.run_modal(dialog);
    typed = field->text().trimmed();
  }
  // An accepted but blank entry is returned as an empty string, not as a cancel; it matches no
  // candidate and so leads to the staff.
  if (result != QDialog::Accepted) return std::nullopt;
  return typed;
}

// The customer reads the same text whether the list was incomplete or the name did not settle it;
// only the log tells the two apart.
void send_to_staff(CheckInKiosk& kiosk) {
  kiosk.show_error_message(kiosk.translate(QString::fromUtf8(kIdentityNotConfirmedMessage)));
}

}  // namespace

std::optional<Patient> choose_by_first_name(CheckInKiosk& kiosk, const PatientLookup& lookup, const char* proofs) {
  const std::vector<Patient>& candidates = lookup.candidates();
  const QString found = QString::number(candidates.size()) + (lookup.has_every_candidate() ? QString() : QStringLiteral(" or more"));
  // In an incomplete list, a name that matches once could also belong to a customer left out of
  // it, so a single match would prove nothing.
  if (!lookup.has_every_candidate()) {
    log::warning(QStringLiteral("%1 customers match the %2: sent to the staff").arg(found, QLatin1String(proofs)));
    send_to_staff(kiosk);
    return std::nullopt;
  }
  log::warning(QStringLiteral("%1 customers match the %2: asking for the first name").arg(found, QLatin1String(proofs)));
  const std::optional<QString> typed = ask_for_first_name(kiosk);
  if (!typed) return std::nullopt;
  // Points into the look-up's own candidates, which outlive this function's use of them; the one
  // chosen is copied on return.
  std::vector<const Patient*> named;
  for (const Patient& candidate : candidates) {
    const DbValue first_name = candidate.value_or(QStringLiteral("FNAME"), DbMissing{});
    // A record without a first name is passed over before its value is turned into text, so it can
    // never be the match.
    if (!is_missing(first_name) && same_first_name(*typed, plain_text(first_name))) named.push_back(&candidate);
  }
  // With "JOSÉ" and "ANA" on record, "jose" leaves one and is settled. Two records named "ANA"
  // leave two for "ana", and the staff must decide.
  if (named.size() == 1) {
    log::info(QStringLiteral("The first name matches 1 of the %1 customers found").arg(found));
    return *named.front();
  }
  log::warning(QStringLiteral("The first name matches %1 of the %2 customers found: sent to the staff")
                   .arg(named.size())
                   .arg(found));
  send_to_staff(kiosk);
  return std::nullopt;
}

}  // namespace kiosk
