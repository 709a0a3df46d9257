#pragma once
// A value from outside the kiosk (a name from the database, a store name from the configuration,
// what a customer typed or scanned) made fit to stand among the kiosk's own words in a box, a
// dialog, the on-screen receipt or the printed one. Widgets show the result as plain text; this
// takes care of what plain text can still do. A plain function; no state.

#include <QString>
#include <QStringView>

namespace kiosk {

// The most combining marks kept on one character: enough for every written name (Vietnamese
// stacks two), too few for a stack that runs over the lines above and below.
inline constexpr int kMostMarksPerCharacter = 4;

// `value` with
// - every bidirectional control removed (the embeddings, overrides and isolates U+202A-U+202E and
//   U+2066-U+2069, and the marks U+200E, U+200F, U+061C), so that no value can turn the text
//   around it (the kiosk's own words, the next line of a receipt) the other way;
// - line and paragraph breaks and other control characters made a blank, so a value stays on its
//   line and cannot add lines of its own to a receipt;
// - combining marks beyond kMostMarksPerCharacter on one character, and marks with no character
//   before them, left out.
// Letters of every script, right-to-left ones included, are kept as they are.
QString shown_text(QStringView value);

}  // namespace kiosk
