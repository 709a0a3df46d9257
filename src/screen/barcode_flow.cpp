#include "screen/barcode_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient_lookups.h"
#include "screen/checkin_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/confirmation_dialog.h"
#include "screen/database_step.h"
#include "screen/guarded_action.h"
#include "screen/readable_text.h"
#include "screen/dialog_window_flags.h"
#include "shell/json_excerpt.h"
#include "shell/log.h"
#include "shell/shown_text.h"

#include <QMessageBox>
#include <QPushButton>

namespace kiosk {

void BarcodeFlow::process_scanned_barcode(const QString& store_id, const QString& patient_no) {
  run_guarded(kiosk_, "process_scanned_barcode", FailureBox::failure_text, [&] {
    log::info(QStringLiteral("Processing barcode: ") + store_id + QLatin1Char('-') + patient_no);
    if (store_id != kiosk_.store_id && !confirm_store_mismatch(store_id)) return;
    const PatientLookup lookup = run_lookup_step(
        kiosk_, metric::LookupPath::barcode, store_id, [processor = *kiosk_.checkin_processor, store_id, patient_no] {
          return verify_patient_by_number(processor, store_id, patient_no);
        });
    if (!records_answered(kiosk_, lookup)) return;
    if (!lookup.is_found()) {
      kiosk_.show_error_message(QStringLiteral("Customer not found"));
      return;
    }
    if (!confirm_patient_info(kiosk_, lookup.patient())) return;
    CheckinFlow(kiosk_).process_checkin(lookup.patient());
  });
}

bool BarcodeFlow::confirm_store_mismatch(const QString& scanned_store_id) {
  const QString question = fill_placeholders(
      kiosk_.translate(QStringLiteral("The scanned barcode is for store {0} (ID: {1}), but you are currently at {2} "
                                      "(ID: {3}). Are you sure you want to proceed with check-in at this location?")),
      {shown_text(get_store_name(scanned_store_id)), shown_text(scanned_store_id),
       shown_text(get_store_name(kiosk_.store_id)), shown_text(kiosk_.store_id)});
  QMessageBox box(QMessageBox::Question, kiosk_.translate(QStringLiteral("Store Mismatch")), question,
                  QMessageBox::Yes | QMessageBox::No, &kiosk_, kBoxWindowFlags);
  // The toolkit's buttons, labelled in the customer's language.
  box.button(QMessageBox::Yes)->setText(kiosk_.translate(QStringLiteral("Yes")));
  box.button(QMessageBox::No)->setText(kiosk_.translate(QStringLiteral("No")));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  make_box_readable(box);
  if (kiosk_.run_modal(box) == QMessageBox::Yes) return true;
  log::warning(QStringLiteral("Check-in cancelled due to store mismatch. Scanned: ") + scanned_store_id +
               QStringLiteral(", Configured: ") + kiosk_.store_id);
  return false;
}

QString BarcodeFlow::get_store_name(const QString& store_id) const {
  const auto stores = kiosk_.config.find("stores");
  if (stores != kiosk_.config.end() && stores->is_object()) {
    const auto entry = stores->find(store_id.toStdString());
    if (entry != stores->end() && entry->is_object()) {
      const auto name = entry->find("store");
      if (name != entry->end() && !name->is_null()) {
        return name->is_string() ? QString::fromStdString(name->get<std::string>()) : json_excerpt(*name);
      }
    }
  }
  return QStringLiteral("Unknown Store (ID: ") + store_id + QLatin1Char(')');
}

}  // namespace kiosk
