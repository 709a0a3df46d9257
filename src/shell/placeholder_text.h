#pragma once
// The one filler of numbered placeholders in translated texts, used by the kiosk screen and the
// check-in processor alike, after the lookup of the text.

#include <QString>
#include <QStringList>

namespace kiosk {

// Replaces each "{n}" by values[n] (any order, repeated or left out); "{{" and "}}" stand for one
// literal brace. Whatever cannot be filled (a number with no value, a lone brace, anything else in
// braces) is left exactly as it stands, with the warning line
// "Placeholder could not be filled: '{piece}' in text: {text}".
QString fill_placeholders(const QString& text, const QStringList& values);

}  // namespace kiosk
