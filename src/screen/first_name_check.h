#pragma once
// The first-name check that tells apart customers whom the other proofs cannot (twins on one
// household phone, a parent and child): its texts, and the comparison of what the customer typed
// with a first name on record. Plain values and functions; no state.

#include <QString>
#include <QStringView>

namespace kiosk {

// The title of the dialog that asks for the first name, its instruction, and the error box's text
// when the first name matches none of the customers found, or more than one.
inline constexpr char kEnterFirstNameTitle[] = "Enter First Name";
inline constexpr char kEnterFirstNameInstruction[] = "To confirm who you are, please enter your first name.";
inline constexpr char kIdentityNotConfirmedMessage[] =
    "We could not confirm who you are. Please see the pharmacy staff.";

// `name` as the comparison sees it: letters without their accents (compatibility forms made
// plain, so a full-width letter is the letter), in one case, blanks at the ends dropped and every
// run of blanks inside made one.
QString comparable_name(QStringView name);

// Whether the first name the customer typed is the one on record, without regard to case or
// accents: "jose" is "JOSÉ", "NUNEZ" is "Núñez". An empty name matches nothing.
bool same_first_name(QStringView typed, QStringView on_record);

}  // namespace kiosk
