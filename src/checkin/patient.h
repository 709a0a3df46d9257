#pragma once
// A customer record: named fields in column order, as one row of the store database's PATIENT
// table gave them, or the five fields of a new customer. Owned by whoever asked for it.

#include "odbc/db_value.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kiosk {

// The patient number that marks a new customer, who has no number of their own yet: "NEW".
QString new_customer_number();
// True when `patient_no` is the text of the new-customer number; a number or NULL never is.
bool is_new_customer_number(const DbValue& patient_no);

class Patient {
 public:
  Patient() = default;
  explicit Patient(std::vector<std::pair<QString, DbValue>> fields) : fields_(std::move(fields)) {}

  // The new-customer record: exactly FNAME, LNAME, DOB, PHONE and PATIENTNO "NEW", all text.
  static Patient new_customer(const QString& first_name, const QString& last_name, const QString& dob,
                              const QString& phone);

  bool has_field(const QString& name) const;
  // The field's value; nullopt when there is no field of that name (a NULL column is DbMissing).
  std::optional<DbValue> value_of_field(const QString& name) const;
  // The field's value, or `fallback` when there is no such field.
  DbValue value_or(const QString& name, DbValue fallback) const;

  const std::vector<std::pair<QString, DbValue>>& fields() const { return fields_; }

  // True for a new customer's record: its PATIENTNO (the empty text without that field) is the
  // new-customer number.
  bool is_new_customer() const;

 private:
  std::vector<std::pair<QString, DbValue>> fields_;
};

}  // namespace kiosk
