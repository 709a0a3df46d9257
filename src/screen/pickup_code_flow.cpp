/*
 * Two database look-ups stand between a typed code and the check-in. The first matches code and
 * birth year; a miss there leads to the second, which repeats that query and keeps the patient
 * only when the typed digits begin the street address. Both results pass the same gates in order:
 * records_answered, is_found, confirm_patient_info, then CheckinFlow. A dialog that yields no
 * value ends the flow at once.
 */
#include "screen/pickup_code_flow.h"

#include "checkin/checkin_processor.h"
#include "checkin/patient_lookups.h"
#include "screen/checkin_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/confirmation_dialog.h"
#include "screen/database_step.h"
#include "screen/dialog_controls.h"
#include "screen/entry_text.h"
#include "screen/guarded_action.h"
#include "screen/number_dialog.h"

#include <optional>

namespace kiosk {
namespace {

// The step captures copies of the processor, both texts and the store id, so it holds no reference
// to the kiosk or to the caller's strings. checkin_processor is dereferenced here and must be set.
PatientLookup look_up_by_number_and_year(CheckInKiosk& kiosk, const QString& code, const QString& birth_year) {
  return run_lookup_step(kiosk, metric::LookupPath::pickup_code, kiosk.store_id,
                         [processor = *kiosk.checkin_processor, code, birth_year, store_id = kiosk.store_id] {
                           return verify_patient_by_number_and_year(processor, code, birth_year, store_id);
                         });
}

// The same look-up, found only when the customer's street address begins with `address_number`.
// A patient without a street address (NULL) has nothing to compare and is simply no match.
PatientLookup look_up_by_address(CheckInKiosk& kiosk, const QString& code, const QString& birth_year,
                                 const QString& address_number) {
  return run_lookup_step(
      kiosk, metric::LookupPath::address, kiosk.store_id,
      [processor = *kiosk.checkin_processor, code, birth_year, address_number, store_id = kiosk.store_id] {
        PatientLookup lookup = verify_patient_by_number_and_year(processor, code, birth_year, store_id);
        // Anything but a find goes back unchanged, so records_answered judges it just as after the
        // first look-up.
        if (!lookup.is_found()) return lookup;
        const DbValue address = lookup.patient().value_or(QStringLiteral("ADDRSTR"), DbMissing{});
        // Compared as text from the first character: "12" matches "12 Oak St" and "120 Oak St",
        // "2" matches neither.
        const bool matches = !is_missing(address) && plain_text(address).startsWith(address_number, Qt::CaseSensitive);
        return matches ? lookup : PatientLookup::not_found();
      });
}

}  // namespace

void PickupCodeFlow::process_pickup_code(const QString& code) {
  run_guarded(kiosk_, "process_pickup_code", [&] {
    const std::optional<QString> birth_year =
        ask_for_number(kiosk_, {"Enter Birth Year", "4-digit birth year", kPhoneKeypadDigits, 60, true});
    if (!birth_year) return;
    if (!is_ascii_digits(*birth_year, 4)) {
      kiosk_.show_error_message(kiosk_.translate(QStringLiteral("Invalid birth year. Please enter a 4-digit year.")));
      return;
    }
    const PatientLookup lookup = look_up_by_number_and_year(kiosk_, code, *birth_year);
    // Must precede is_found(): a look-up rejected here would otherwise count as a miss and bring
    // up the address question.
    if (!records_answered(kiosk_, lookup)) return;
    if (!lookup.is_found()) {
      // Still inside run_guarded, which also covers what this call throws; get_address_number has
      // no guard of its own.
      get_address_number(code, *birth_year);
      return;
    }
    if (!confirm_patient_info(kiosk_, lookup.patient())) return;
    CheckinFlow(kiosk_).process_checkin(lookup.patient());
  });
}

void PickupCodeFlow::get_address_number(const QString& code, const QString& birth_year) {
  const std::optional<QString> address_number = ask_for_number(
      kiosk_, {"Enter Address Number", "Number in street address", kAddressKeypadDigits, 50, false});
  if (!address_number) return;
  const QString not_found =
      kiosk_.translate(QStringLiteral("Customer not found. Please contact staff for assistance."));
  // An empty pattern would match every address and let the other proof alone identify someone.
  if (address_number->isEmpty()) {
    kiosk_.show_error_message(not_found);
    return;
  }
  const PatientLookup lookup = look_up_by_address(kiosk_, code, birth_year, *address_number);
  if (!records_answered(kiosk_, lookup)) return;
  if (!lookup.is_found()) {
    kiosk_.show_error_message(not_found);
    return;
  }
  if (!confirm_patient_info(kiosk_, lookup.patient())) return;
  CheckinFlow(kiosk_).process_checkin(lookup.patient());
}

}  // namespace kiosk
