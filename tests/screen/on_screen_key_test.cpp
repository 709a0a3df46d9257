// The on-screen keys type through the field's own key handling: its maximum length and validator
// hold for them exactly as for a keyboard.
#include "screen/on_screen_key.h"

#include "screen/field_limits.h"

#include <QIntValidator>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(OnScreenKey, KeepsToTheFieldsRules) {
  struct Case {
    const char* label;
    // A plain function pointer, so a row's lambda can capture nothing; a validator it creates
    // takes the field as parent and is deleted with it.
    void (*set_up)(QLineEdit&);
    QString start;
    int cursor;
    QStringList keys;
    KeyAt at;
    QString want;
    // Counts the keys for which type_key returns false. With the 0 to 9999 validator, "1", "A",
    // "-", "2" leaves "12" and two refusals, so a refused key must not stop the ones after it.
    int refused;
  };
  const auto no_rules = [](QLineEdit&) {};
  const Case cases[] = {
      {"a twelve-digit field takes twelve of thirteen", [](QLineEdit& f) { f.setMaxLength(12); }, "", 0,
       QString("1234567890123").split("", Qt::SkipEmptyParts), KeyAt::end, "123456789012", 1},
      {"digits only", [](QLineEdit& f) { f.setValidator(new QIntValidator(0, 9999, &f)); }, "", 0,
       {"1", "A", "-", "2"}, KeyAt::end, "12", 2},
      {"the phone field's digit limit", [](QLineEdit& f) { limit_phone_field(&f); }, "555 010 123", 11,
       {"4", "5"}, KeyAt::end, "555 010 1234", 1},
      {"the name limit", [](QLineEdit& f) { limit_name_field(&f); }, QString(49, u'A'), 49, {"B", "C"},
       KeyAt::cursor, QString(49, u'A') + "B", 1},
      {"at the cursor", no_rules, "AC", 1, {"B"}, KeyAt::cursor, "ABC", 0},
      {"after the text, wherever the cursor", no_rules, "12", 0, {"3"}, KeyAt::end, "123", 0},
      {"letters of Spanish names and a blank", no_rules, "", 0, {QString::fromUtf8("Ñ"), " ", QString::fromUtf8("Á"), "'"},
       KeyAt::cursor, QString::fromUtf8("Ñ Á'"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new field for each row, so no length limit or validator carries over to the next.
    QLineEdit field;
    c.set_up(field);
    field.setText(c.start);
    // Has to follow setText, which moves the cursor to the end of the text.
    field.setCursorPosition(c.cursor);
    int refused = 0;
    for (const QString& key : c.keys) refused += type_key(&field, key, c.at) ? 0 : 1;
    EXPECT_EQ(field.text(), c.want);
    EXPECT_EQ(refused, c.refused);
  }
}

TEST(OnScreenKey, BackspaceRemovesOneCharacter) {
  struct Case {
    QString start;
    // Counted in UTF-16 units, as QLineEdit does: "A𝒜" is three units long, so 3 is its end.
    int cursor;
    KeyAt at;
    QString want;
  };
  const Case cases[] = {
      {"1234", 4, KeyAt::end, "123"},
      {"1234", 1, KeyAt::end, "123"},
      {"1234", 1, KeyAt::cursor, "234"},
      {"", 0, KeyAt::end, ""},
      {QString::fromUtf8("A𝒜"), 3, KeyAt::cursor, "A"},  // a surrogate pair goes whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.toStdString());
    QLineEdit field(c.start);
    field.setCursorPosition(c.cursor);
    // With "1234" and the cursor at 1, KeyAt::end removes the 4 and KeyAt::cursor the 1; an empty
    // field stays empty.
    press_backspace(&field, c.at);
    EXPECT_EQ(field.text(), c.want);
  }
}

TEST(OnScreenKey, NothingToTypeIntoOrWithIsRefused) {
  QLineEdit field;
  EXPECT_FALSE(type_key(&field, QString()));
  EXPECT_FALSE(type_key(nullptr, QStringLiteral("1")));
  // Passes if it merely returns: a null field has to be ignored, not dereferenced.
  press_backspace(nullptr);
  // Qt compares null and empty strings as equal, so this checks only that the refused key left no
  // text.
  EXPECT_EQ(field.text(), QString());
}

}  // namespace
}  // namespace kiosk
