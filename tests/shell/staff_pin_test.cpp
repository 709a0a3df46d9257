// The staff PIN's stored form: made with a fresh salt, read back strictly, and matched only by the
// PIN it was made from.
#include "shell/staff_pin.h"

#include <gtest/gtest.h>

#include <optional>

namespace kiosk::staff_pin {
namespace {

// Made outside the kiosk (Python's hashlib.pbkdf2_hmac) for the PIN 2468, so the stored form is
// the standard PBKDF2-HMAC-SHA256 and not only whatever this code writes.
const QString kIndependentHash = QStringLiteral(
    "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$23ad2daa4e59be477bd7ef0eb0dc22c3e4f52a97976a7824b1a17a910ff6bc66");

TEST(StaffPin, AHashMatchesItsPinAndNoOther) {
  const std::optional<PinHash> independent = parse_hash(kIndependentHash);
  ASSERT_TRUE(independent.has_value());
  const std::optional<PinHash> own = parse_hash(make_hash(QStringLiteral("2468"), 1000));
  ASSERT_TRUE(own.has_value());
  // The same checks run on a hash from elsewhere and on one made here, so an error shared by
  // make_hash and matches cannot hide.
  for (const PinHash& hash : {*independent, *own}) {
    EXPECT_TRUE(matches(hash, QStringLiteral("2468")));
    // Near misses: a digit changed, added or dropped, nothing at all, a trailing space, and
    // full-width digits, which must not be folded into ASCII ones.
    for (const char* other : {"2469", "24680", "246", "", "2468 ", "２４６８"}) {
      SCOPED_TRACE(other);
      EXPECT_FALSE(matches(hash, QString::fromUtf8(other)));
    }
  }
  EXPECT_NE(own->salt, independent->salt);
}

TEST(StaffPin, EveryHashHasItsOwnSalt) {
  const QString first = make_hash(QStringLiteral("123456"), 1000);
  const QString second = make_hash(QStringLiteral("123456"), 1000);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first.contains(QStringLiteral("123456")));
  // The salt is part of the stored form, so a PIN can be checked although two hashes of it differ.
  EXPECT_TRUE(matches(*parse_hash(second), QStringLiteral("123456")));
}

TEST(StaffPin, OnlyDigitsOfTheRightLengthArePins) {
  struct Case {
    const char* pin;
    bool valid;
  };
  // Four to twelve ASCII digits are valid, with both ends and the lengths just outside tested. The
  // last row holds Arabic-Indic digits, which QChar::isDigit() would accept.
  const Case cases[] = {{"1234", true}, {"123456789012", true}, {"123", false}, {"1234567890123", false},
                        {"", false},    {"12a4", false},        {" 1234", false}, {"١٢٣٤", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(is_valid_pin(QString::fromUtf8(c.pin)), c.valid);
    // make_hash enforces the same rule itself, so a caller that skips is_valid_pin gets an
    // exception, not a hash of an invalid PIN.
    if (c.valid) {
      EXPECT_NO_THROW(make_hash(QString::fromUtf8(c.pin), 10));
    } else {
      EXPECT_THROW(make_hash(QString::fromUtf8(c.pin), 10), std::invalid_argument);
    }
  }
}

TEST(StaffPin, AStoredFormThatIsNotExactlyOursIsRefused) {
  const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
  const QString hash = QStringLiteral("23ad2daa4e59be477bd7ef0eb0dc22c3e4f52a97976a7824b1a17a910ff6bc66");
  struct Case {
    const char* label;
    QString stored;
  };
  // The form is scheme, iterations, a salt of 32 lower-case hex digits and a hash of 64, joined by
  // $. Most rows spoil one part and keep the rest valid, so a refusal points at that part. The
  // short hash has 62 digits, still whole bytes, so only a length check can refuse it.
  const Case cases[] = {
      {"empty", QString()},
      {"the PIN itself", QStringLiteral("2468")},
      {"another scheme", "pbkdf2-sha1$1000$" + salt + "$" + hash},
      {"no iterations", "pbkdf2-sha256$$" + salt + "$" + hash},
      {"zero iterations", "pbkdf2-sha256$0$" + salt + "$" + hash},
      {"too many iterations", "pbkdf2-sha256$999999999$" + salt + "$" + hash},
      {"signed iterations", "pbkdf2-sha256$+1000$" + salt + "$" + hash},
      {"short salt", "pbkdf2-sha256$1000$0011$" + hash},
      {"upper-case hex", "pbkdf2-sha256$1000$" + salt.toUpper() + "$" + hash},
      {"not hex", "pbkdf2-sha256$1000$" + salt + "$" + QString(hash).replace(0, 2, "zz")},
      {"short hash", "pbkdf2-sha256$1000$" + salt + "$" + hash.left(62)},
      {"a fifth part", "pbkdf2-sha256$1000$" + salt + "$" + hash + "$00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(parse_hash(c.stored).has_value());
  }
  // Whitespace around the whole form is tolerated.
  EXPECT_TRUE(parse_hash(" " + kIndependentHash + "\n").has_value());  // as a file or variable may hold it
}

}  // namespace
}  // namespace kiosk::staff_pin
