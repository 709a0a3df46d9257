/*
 * Sets what the name and phone fields accept and shows how much of it is used. The validator and
 * the counter work out digits and their limit with the same two helpers, so the count shown agrees
 * with what the field refuses. Set a phone field's limits before making its counter: the counter
 * counts once when made and then only when the text changes.
 */
#include "screen/field_limits.h"

#include "screen/entry_text.h"

#include <QLineEdit>
#include <QStyle>
#include <QValidator>

namespace kiosk {
namespace {

// Marks a field whose counter counts digits; a field without it reads as false and is counted in
// characters.
constexpr const char* kDigitsOnlyProperty = "kiosk_counts_digits";

QString digits_of(const QString& text) {
  QString digits;
  for (QChar c : text) {
    if (is_ascii_digit(c)) digits += c;
  }
  return digits;
}

// Ten digits, or eleven when the first is the country code 1.
int phone_digit_limit(const QString& digits) {
  // The limit follows the first digit: "1555" may grow to eleven digits, "555" to ten, and an
  // empty text has the limit ten.
  return digits.startsWith(u'1') ? kPhoneDigitLimit + 1 : kPhoneDigitLimit;
}

class PhoneTextValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& /*position*/) const override {
    if (input.size() > kPhoneTextLimit) return Invalid;
    for (QChar c : input) {
      if (!is_ascii_digit(c) && !QStringView(u" ()-.+").contains(c)) return Invalid;
    }
    const QString digits = digits_of(input);
    // "(555) 123-4567" has ten digits and passes; one more digit is refused, while "1 555 123
    // 4567" passes with eleven.
    if (digits.size() > phone_digit_limit(digits)) return Invalid;
    // Whether the number is complete is the OK check's to say; here anything within the limits
    // may still be typed on.
    return Acceptable;
  }
};

}  // namespace

void limit_name_field(QLineEdit* field) {
  if (field != nullptr) field->setMaxLength(kNameLimit);
}

void limit_phone_field(QLineEdit* field) {
  if (field == nullptr) return;
  field->setMaxLength(kPhoneTextLimit);
  // The field is the validator's parent and deletes it.
  field->setValidator(new PhoneTextValidator(field));
  field->setProperty(kDigitsOnlyProperty, true);
}

bool field_accepts(const QLineEdit* field, const QString& text) {
  if (field == nullptr) return false;
  if (text.size() > field->maxLength()) return false;
  if (const QValidator* validator = field->validator()) {
    // A validator may rewrite the text it is given, so it gets a copy, with the cursor at the end.
    QString candidate = text;
    int position = static_cast<int>(candidate.size());
    return validator->validate(candidate, position) != QValidator::Invalid;
  }
  return true;
}

FieldLimitCounter::FieldLimitCounter(QLineEdit* field, QWidget* parent) : QLabel(parent), field_(field) {
  setObjectName(QStringLiteral("FieldLimitCounter"));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (field != nullptr) connect(field, &QLineEdit::textChanged, this, &FieldLimitCounter::update_count);
  update_count();
}

FieldLimitCounter::~FieldLimitCounter() = default;

void FieldLimitCounter::update_count() {
  // The field may be null from the start or destroyed before the label; the label then keeps the
  // text it has.
  if (!field_) return;
  const bool digits = field_->property(kDigitsOnlyProperty).toBool();
  const QString typed_digits = digits_of(field_->text());
  const int used = static_cast<int>(digits ? typed_digits.size() : field_->text().size());
  const int limit = digits ? phone_digit_limit(typed_digits) : field_->maxLength();
  setText(QStringLiteral("%1 / %2").arg(used).arg(limit));
  // "1555123456" shows "10 / 11" and is not yet full, while ten digits starting with 5 are.
  setProperty("full", used >= limit);
  // A dynamic property only restyles after a re-polish.
  style()->unpolish(this);
  style()->polish(this);
}

}  // namespace kiosk
