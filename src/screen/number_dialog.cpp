#include "screen/number_dialog.h"

#include "screen/checkin_kiosk.h"
#include "screen/dialog_controls.h"
#include "screen/readable_text.h"
#include "screen/dialog_window_flags.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kiosk {
namespace {

constexpr int kNumberFieldLimit = 20;

}  // namespace

std::optional<QString> ask_for_number(CheckInKiosk& kiosk, const NumberDialog& form) {
  QDialog dialog(&kiosk, kDialogWindowFlags);
  dialog.setWindowTitle(kiosk.translate(QString::fromUtf8(form.title_key)));
  auto* layout = new QVBoxLayout(&dialog);
  add_heading(&dialog, layout, dialog.windowTitle());
  const QString instruction = kiosk.translate(QString::fromUtf8(form.placeholder_key));
  add_instruction(&dialog, layout, instruction);
  auto* field = new QLineEdit(&dialog);
  // Large text leaves the instruction above the field alone: no field this wide holds it then.
  if (!kiosk.reading_aids.large_text) field->setPlaceholderText(instruction);
  give_placeholder_full_contrast(field, kiosk.reading_aids);
  fit_placeholder(field);
  // Four digits, or an address number: nothing longer is ever looked up.
  field->setMaxLength(kNumberFieldLimit);
  layout->addWidget(field);
  layout->addLayout(create_dialog_keypad(kiosk, field, form.keypad_digits, form.key_size));
  QDialogButtonBox* buttons = create_ok_cancel_box(kiosk, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  if (form.takes_numpad_target) {
    kiosk.setup_numpad(field);
  } else {
    field->setFocus();
  }
  kiosk.place_below_input_group(&dialog);
  const int result = kiosk.run_modal(dialog);
  const QString text = field->text().trimmed();
  // The field dies with the dialog: hand the number pad back to the main input first.
  if (form.takes_numpad_target) kiosk.restore_numpad_target();
  if (result != QDialog::Accepted) return std::nullopt;
  return text;
}

}  // namespace kiosk
