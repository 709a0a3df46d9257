/*
 * Finds a record's fields by name and recognises a new customer by the marker text in PATIENTNO.
 * Every lookup by name goes through value_of_field(), which scans the list in order.
 */
#include "checkin/patient.h"

namespace kiosk {

QString new_customer_number() { return QStringLiteral("NEW"); }

bool is_new_customer_number(const DbValue& patient_no) {
  const auto* text = std::get_if<QString>(&patient_no);
  return text && *text == new_customer_number();
}

Patient Patient::new_customer(const QString& first_name, const QString& last_name, const QString& dob,
                              const QString& phone) {
  return Patient({{QStringLiteral("FNAME"), first_name},
                  {QStringLiteral("LNAME"), last_name},
                  {QStringLiteral("DOB"), dob},
                  {QStringLiteral("PHONE"), phone},
                  {QStringLiteral("PATIENTNO"), new_customer_number()}});
}

bool Patient::is_new_customer() const {
  return is_new_customer_number(value_or(QStringLiteral("PATIENTNO"), QString()));
}

bool Patient::has_field(const QString& name) const { return value_of_field(name).has_value(); }

std::optional<DbValue> Patient::value_of_field(const QString& name) const {
  // The match is exact, case included, and the first of two fields with the same name wins.
  for (const auto& [field_name, value] : fields_) {
    if (field_name == name) return value;
  }
  return std::nullopt;
}

DbValue Patient::value_or(const QString& name, DbValue fallback) const {
  std::optional<DbValue> value = value_of_field(name);
  // The test is for the field's presence, not its content: a NULL column comes back as DbMissing
  // and the fallback is not used.
  return value ? *value : std::move(fallback);
}

}  // namespace kiosk
