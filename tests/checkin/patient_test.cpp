// Which records are a new customer's: the one rule that the counts, the record and the receipt
// all follow.
#include "checkin/patient.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(Patient, NewCustomerIsTheTextNewInPatientNo) {
  struct Case {
    const char* name;
    Patient patient;
    bool want;
  };
  const Case cases[] = {
      {"the new-customer record", Patient::new_customer("Ana", "Diaz", "03/07/1985", "5551234567"), true},
      {"NEW as text", Patient({{QStringLiteral("PATIENTNO"), QStringLiteral("NEW")}}), true},
      {"lower case", Patient({{QStringLiteral("PATIENTNO"), QStringLiteral("new")}}), false},
      {"with a space", Patient({{QStringLiteral("PATIENTNO"), QStringLiteral("NEW ")}}), false},
      {"a number", Patient({{QStringLiteral("PATIENTNO"), std::int64_t{12345}}}), false},
      {"NULL", Patient({{QStringLiteral("PATIENTNO"), DbMissing{}}}), false},
      {"no PATIENTNO field", Patient({{QStringLiteral("LNAME"), QStringLiteral("NEW")}}), false},
      {"no fields", Patient(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.patient.is_new_customer(), c.want);
  }
}

}  // namespace
}  // namespace kiosk
