#pragma once
// BarcodeFlow: the customer scanned a pharmacy document ("<store id>-<patient number>"). Ask
// about a store mismatch, look the patient up in the scanned store's database, confirm, check in.
// Made on the stack for one scan; the kiosk must outlive it.

#include "checkin/patient_lookup.h"

#include <QString>

#include <optional>

namespace kiosk {

class CheckInKiosk;

class BarcodeFlow {
 public:
  explicit BarcodeFlow(CheckInKiosk& kiosk) : kiosk_(kiosk) {}

  // The whole path, top to bottom. A scanned store the configuration cannot connect to is logged
  // and tells the customer to identify another way; any other failure it does not handle itself
  // is logged and the customer asked, in their language, to try again; nothing escapes.
  void process_scanned_barcode(const QString& store_id, const QString& patient_no);
  // The display name of a store (its entry's `store`), or "Unknown Store (ID: <id>)".
  QString get_store_name(const QString& store_id) const;

 private:
  // True when the customer wants to check in here although the document is another store's.
  bool confirm_store_mismatch(const QString& scanned_store_id);
  // The look-up by patient number in `store_id`'s database; nullopt when that store cannot be
  // connected to, the customer then told so.
  std::optional<PatientLookup> look_up(const QString& store_id, const QString& patient_no);
  // The store's name as the configuration gives it, nullopt when it gives none.
  std::optional<QString> configured_store_name(const QString& store_id) const;

  CheckInKiosk& kiosk_;
};

}  // namespace kiosk
