#pragma once
// Texts of the screen as they are to be heard: what a customer reads, turned into what a speech
// engine reads out well. Pure functions.

#include <QString>

#include <functional>

namespace kiosk {

// `shown` (a text of the screen in the kiosk language `language`) as it is to be spoken: a date
// MM/DD/YYYY in words ("March 7, 1985"; a date shown in both forms is said once; one that is no
// real date is said as its numbers), the typing form of a date of birth that the screen's texts
// show (MMDDYYYY, in Spanish MMDDAAAA) as `date_form_words` (what it means, in that language),
// each line a sentence, and signs that engines read out by name (dashes, brackets, slashes,
// ellipses) as pauses.
QString spoken_form(const QString& shown, const QString& language, const QString& date_form_words);

// `typed` spelled out one character at a time, separated by pauses, for an engine to say each
// digit or letter alone: "1, 2, 3". A hyphen and a blank are named by `translate` ("Hyphen",
// "Space").
QString spelled(const QString& typed, const std::function<QString(const QString&)>& translate);

}  // namespace kiosk
