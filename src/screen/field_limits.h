#pragma once
// What the new-customer fields accept: no more than the check-in record's columns hold, so that a
// record is never refused for its length after the customer has confirmed it. The limits are set
// on the fields themselves (a maximum length, a validator) and shown beside them by a counter;
// all of it is owned by the field's dialog.

#include <QLabel>
#include <QPointer>

class QLineEdit;

namespace kiosk {

// The first- and last-name columns hold 50 characters.
inline constexpr int kNameLimit = 50;
// Ten digits make a phone number (eleven when the first is the country code 1); the column holds
// 30 characters, the brackets, blanks, dots, hyphens and plus of a written number included.
inline constexpr int kPhoneDigitLimit = 10;
inline constexpr int kPhoneTextLimit = 30;

// At most kNameLimit characters.
void limit_name_field(QLineEdit* field);
// At most kPhoneTextLimit characters of digits and the signs a written number uses, with at most
// kPhoneDigitLimit digits, or one more when the first digit is 1.
void limit_phone_field(QLineEdit* field);

// Whether `field` would accept `text` in place of its own (its maximum length and validator).
bool field_accepts(const QLineEdit* field, const QString& text);

// "12 / 50" beside a field: what has been typed against the field's limit, in characters, or in
// digits for the phone field. Follows the field's text; dark at the limit, so it reads as full.
class FieldLimitCounter : public QLabel {
  Q_OBJECT

 public:
  FieldLimitCounter(QLineEdit* field, QWidget* parent);
  ~FieldLimitCounter() override;
  Q_DISABLE_COPY_MOVE(FieldLimitCounter)

 private:
  void update_count();
  QPointer<QLineEdit> field_;
};

}  // namespace kiosk
