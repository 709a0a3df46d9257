#include "screen/field_limits.h"

#include "screen/entry_text.h"

#include <QLineEdit>
#include <QStyle>
#include <QValidator>

namespace kiosk {
namespace {

constexpr const char* kDigitsOnlyProperty = "kiosk_counts_digits";

int digit_count(const QString& text) {
  int digits = 0;
  for (QChar c : text) {
    if (is_ascii_digit(c)) ++digits;
  }
  return digits;
}

class PhoneTextValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& /*position*/) const override {
    if (input.size() > kPhoneTextLimit) return Invalid;
    QString digits;
    for (QChar c : input) {
      if (is_ascii_digit(c)) {
        digits += c;
      } else if (!QStringView(u" ()-.+").contains(c)) {
        return Invalid;
      }
    }
    const qsizetype limit = digits.startsWith(u'1') ? kPhoneDigitLimit + 1 : kPhoneDigitLimit;
    if (digits.size() > limit) return Invalid;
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
  field->setValidator(new PhoneTextValidator(field));
  field->setProperty(kDigitsOnlyProperty, true);
}

bool field_accepts(const QLineEdit* field, const QString& text) {
  if (field == nullptr) return false;
  if (text.size() > field->maxLength()) return false;
  if (const QValidator* validator = field->validator()) {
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
  if (!field_) return;
  const bool digits = field_->property(kDigitsOnlyProperty).toBool();
  const int used = digits ? digit_count(field_->text()) : static_cast<int>(field_->text().size());
  const int limit = digits ? kPhoneDigitLimit : field_->maxLength();
  setText(QStringLiteral("%1 / %2").arg(used).arg(limit));
  setProperty("full", used >= limit);
  // A dynamic property only restyles after a re-polish.
  style()->unpolish(this);
  style()->polish(this);
}

}  // namespace kiosk
