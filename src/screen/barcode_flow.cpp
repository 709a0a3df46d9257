/*
 * Takes a scanned store id and patient number to the start of a check-in. The steps run strictly
 * in order: agreement to a foreign store, the lookup, the not-found message, the customer's
 * confirmation of the patient, then CheckinFlow. A step that fails or is declined returns early,
 * so the check-in starts only after all of them have passed. Store names for the mismatch question
 * are read from the kiosk's configuration each time they are needed.
 */
#include "screen/barcode_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/configuration_error.h"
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

#include <optional>

namespace kiosk {

void BarcodeFlow::process_scanned_barcode(const QString& store_id, const QString& patient_no) {
  run_guarded(kiosk_, "process_scanned_barcode", [&] {
    log::info(QStringLiteral("Processing barcode: ") + store_id + QLatin1Char('-') + patient_no);
    // The ids are compared as exact text, so "012" scanned at store "12" counts as another store.
    // When they match, && skips the question.
    if (store_id != kiosk_.store_id && !confirm_store_mismatch(store_id)) return;
    // The scanned store's id is used here, not the kiosk's own: the patient number belongs to the
    // store on the barcode.
    const std::optional<PatientLookup> lookup = look_up(store_id, patient_no);
    // The empty case is tested first because records_answered is given the dereferenced result.
    // After a ConfigurationError look_up has already told the customer, so nothing more is said
    // here.
    if (!lookup || !records_answered(kiosk_, *lookup)) return;
    if (!lookup->is_found()) {
      // The fixed text, and on its own line, in the customer's language, what to do instead.
      kiosk_.show_error_message(QStringLiteral("Customer not found") + QLatin1Char('\n') +
                                kiosk_.translate(QStringLiteral(
                                    "We could not find you with this barcode. Please type your date of birth "
                                    "(MMDDYYYY) or pickup code instead, or see the pharmacy staff.")));
      return;
    }
    if (!confirm_patient_info(kiosk_, lookup->patient())) return;
    CheckinFlow(kiosk_).process_checkin(lookup->patient());
  });
}

std::optional<PatientLookup> BarcodeFlow::look_up(const QString& store_id, const QString& patient_no) {
  try {
    // The lambda holds its own copies of the processor and both strings, so it does not depend on
    // the caller's references or on the kiosk's processor staying the same.
    return run_lookup_step(
        kiosk_, metric::LookupPath::barcode, store_id, [processor = *kiosk_.checkin_processor, store_id, patient_no] {
          return verify_patient_by_number(processor, store_id, patient_no);
        });
  } catch (const ConfigurationError& failure) {
    // A store the configuration cannot connect to (no entry, or one without a member a connection
    // needs): the log names the missing key for the staff; the customer learns what else works.
    report_unexpected_failure(
        kiosk_, "process_scanned_barcode", QString::fromUtf8(failure.what()),
        kiosk_.translate(QStringLiteral("This kiosk cannot look up barcodes from that store. Please type your date of "
                                        "birth (MMDDYYYY) or pickup code instead, or see the pharmacy staff.")));
    return std::nullopt;
  }
}

// Returns true only for an explicit Yes. The two questions number their placeholders differently:
// with a name the kiosk's store is {2} and {3}, without one it is {1} and {2}, so each list must
// keep its own order.
bool BarcodeFlow::confirm_store_mismatch(const QString& scanned_store_id) {
  const std::optional<QString> scanned_name = configured_store_name(scanned_store_id);
  // A store without a name in the configuration is named as one the kiosk does not know, and its
  // id is said once.
  const QString question =
      scanned_name
          ? fill_placeholders(
                kiosk_.translate(QStringLiteral("The scanned barcode is for store {0} (ID: {1}), but you are "
                                                "currently at {2} (ID: {3}). Are you sure you want to proceed with "
                                                "check-in at this location?")),
                {shown_text(*scanned_name), shown_text(scanned_store_id), shown_text(get_store_name(kiosk_.store_id)),
                 shown_text(kiosk_.store_id)})
          : fill_placeholders(
                kiosk_.translate(QStringLiteral("The scanned barcode is for a store this kiosk does not know (ID: "
                                                "{0}), but you are currently at {1} (ID: {2}). Are you sure you want "
                                                "to proceed with check-in at this location?")),
                {shown_text(scanned_store_id), shown_text(get_store_name(kiosk_.store_id)),
                 shown_text(kiosk_.store_id)});
  QMessageBox box(QMessageBox::Question, kiosk_.translate(QStringLiteral("Store Mismatch")), question,
                  QMessageBox::Yes | QMessageBox::No, &kiosk_, kBoxWindowFlags);
  // The toolkit's buttons, labelled in the customer's language.
  box.button(QMessageBox::Yes)->setText(kiosk_.translate(QStringLiteral("Yes")));
  box.button(QMessageBox::No)->setText(kiosk_.translate(QStringLiteral("No")));
  // Left to itself, Qt guesses from the content whether text is rich; here any tags in a store
  // name or scanned id appear as plain characters.
  box.setTextFormat(Qt::PlainText);
  // Enter pressed straight away, or Escape, declines, so going on at the wrong store takes a
  // deliberate choice.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  make_box_readable(box, kiosk_.reading_aids);
  // In the middle of the kiosk's window, also where the page is drawn scaled.
  kiosk_.place_in_middle(&box);
  if (kiosk_.run_modal(box) == QMessageBox::Yes) return true;
  log::warning(QStringLiteral("Check-in cancelled due to store mismatch. Scanned: ") + scanned_store_id +
               QStringLiteral(", Configured: ") + kiosk_.store_id);
  return false;
}

// Looks up stores, then the id, then "store", checking each level before going deeper. A missing
// entry, a wrong type on the way or a null name gives nullopt.
std::optional<QString> BarcodeFlow::configured_store_name(const QString& store_id) const {
  const auto stores = kiosk_.config.find("stores");
  if (stores != kiosk_.config.end() && stores->is_object()) {
    const auto entry = stores->find(store_id.toStdString());
    if (entry != stores->end() && entry->is_object()) {
      const auto name = entry->find("store");
      if (name != entry->end() && !name->is_null()) {
        // A name that is not a string, such as a number, goes through json_excerpt, since
        // get<std::string>() would throw on it.
        return name->is_string() ? QString::fromStdString(name->get<std::string>()) : json_excerpt(*name);
      }
    }
  }
  return std::nullopt;
}

// Always yields something to show: an unnamed store 42 becomes "Unknown Store (ID: 42)". Callers
// that must tell the unnamed case apart use configured_store_name instead.
QString BarcodeFlow::get_store_name(const QString& store_id) const {
  return configured_store_name(store_id).value_or(QStringLiteral("Unknown Store (ID: ") + store_id + QLatin1Char(')'));
}

}  // namespace kiosk
