#pragma once
// A bounded rendering of a JSON value for log lines and failure texts: what the value's JSON
// form begins with, never more than a fixed number of characters, however long or deeply nested
// the value is. Values from outside (a server's answer, a configuration file) are only ever
// quoted through it.

#include <QString>

#include <nlohmann/json.hpp>

namespace kiosk {

// The most characters a description quotes of an outside value.
inline constexpr int kExcerptCharacters = 100;

// The value's compact JSON form (text in double quotes, as dump() writes it), cut after
// `max_characters` characters with "..." appended when there was more. Nesting is followed only
// as deep as the excerpt can show, so the cost is bounded by `max_characters`, not by the value.
QString json_excerpt(const nlohmann::ordered_json& value, int max_characters = kExcerptCharacters);

// Plain text as it is (not quoted), anything else as json_excerpt; cut the same way.
QString text_excerpt(const nlohmann::ordered_json& value, int max_characters = kExcerptCharacters);

// `text` cut after `max_characters` characters (a surrogate pair is never split), with "..."
// appended when there was more.
QString cut_text(const QString& text, int max_characters = kExcerptCharacters);

}  // namespace kiosk
