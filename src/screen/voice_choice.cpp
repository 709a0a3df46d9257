#include "screen/voice_choice.h"

#include <functional>

namespace kiosk {
namespace {

using Wants = std::function<bool(const VoiceOption&)>;

// Just the voice's name is lowered, so `words` must be given in lower case. They match as parts of
// words: "mexic" finds both "Mexico" and "Mexican".
bool named(const VoiceOption& voice, std::initializer_list<const char*> words) {
  const QString name = voice.name.toLower();
  for (const char* word : words) {
    if (name.contains(QLatin1String(word))) return true;
  }
  return false;
}

// The language is tested first, so that an English voice filed under Hong Kong does not pass for a
// Chinese one.
bool chinese_territory(const VoiceOption& voice, std::initializer_list<QLocale::Territory> territories) {
  if (voice.locale.language() != QLocale::Chinese) return false;
  for (QLocale::Territory territory : territories) {
    if (voice.locale.territory() == territory) return true;
  }
  return false;
}

bool cantonese(const VoiceOption& voice) {
  return voice.locale.language() == QLocale::Cantonese ||
         chinese_territory(voice, {QLocale::HongKong, QLocale::Macao}) || named(voice, {"cantonese", "yue"});
}

// Mandarin is what a Chinese voice speaks unless it is known to be Cantonese; other Chinese
// languages (Hakka, Min) say so in their names.
bool mandarin(const VoiceOption& voice) {
  // Cantonese goes first because a Hong Kong voice has the language Chinese too and would pass the
  // test below. The blank in "wu " keeps longer words such as "Wuhan" from matching.
  if (cantonese(voice) || named(voice, {"hakka", "min nan", "wu "})) return false;
  return voice.locale.language() == QLocale::Chinese || named(voice, {"mandarin", "cmn", "chinese"});
}

bool taiwanese_mandarin(const VoiceOption& voice) {
  return mandarin(voice) && (chinese_territory(voice, {QLocale::Taiwan}) || named(voice, {"taiwan"}));
}

bool english(const VoiceOption& voice) {
  // A Chinese voice "latin as English" is not an English voice.
  if (mandarin(voice) || cantonese(voice)) return false;
  return voice.locale.language() == QLocale::English || named(voice, {"english"});
}

// By name first: espeak-ng files its Caribbean English under en_US too.
bool english_named_american(const VoiceOption& voice) { return english(voice) && named(voice, {"america"}); }

bool american_english(const VoiceOption& voice) {
  return english(voice) && voice.locale.territory() == QLocale::UnitedStates;
}

bool spanish(const VoiceOption& voice) {
  return voice.locale.language() == QLocale::Spanish || named(voice, {"spanish", "español"});
}

bool latin_american_spanish(const VoiceOption& voice) {
  const QLocale::Territory territory = voice.locale.territory();
  return spanish(voice) && (territory == QLocale::LatinAmerica || territory == QLocale::UnitedStates ||
                            territory == QLocale::Mexico || named(voice, {"latin america", "mexic"}));
}

struct Search {
  QString wanted;
  std::vector<Wants> own;      // the language's own voices, best first
  std::vector<Wants> closest;  // what stands in when it has none
};

Search search_for(const QString& language, bool traditional_chinese_in_mandarin) {
  const std::vector<Wants> english_voices = {english_named_american, american_english, english};
  if (language == QLatin1String("es")) {
    return {QStringLiteral("Spanish"), {latin_american_spanish, spanish}, english_voices};
  }
  if (language == QLatin1String("sch")) {
    return {QStringLiteral("Mandarin"), {mandarin}, {cantonese, english_named_american, american_english, english}};
  }
  if (language == QLatin1String("tch")) {
    if (traditional_chinese_in_mandarin) {
      return {QStringLiteral("Mandarin"), {taiwanese_mandarin, mandarin}, {cantonese, english_named_american, american_english, english}};
    }
    return {QStringLiteral("Cantonese"), {cantonese}, {taiwanese_mandarin, mandarin, english_named_american, american_english, english}};
  }
  return {QStringLiteral("English"), english_voices, {}};
}

// The first plain voice that `wants`, else the first variant, else -1.
int first_match(const std::vector<VoiceOption>& voices, const Wants& wants) {
  // With "English+f1" at 0 and "English" at 1, the variant 0 is remembered but 1 is returned.
  int variant = -1;
  for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
    if (!wants(voices[static_cast<std::size_t>(i)])) continue;
    if (!voices[static_cast<std::size_t>(i)].name.contains(QLatin1Char('+'))) return i;
    if (variant < 0) variant = i;
  }
  return variant;
}

}  // namespace

VoiceChoice choose_voice(const QString& language, const std::vector<VoiceOption>& voices,
                         bool traditional_chinese_in_mandarin) {
  const Search search = search_for(language, traditional_chinese_in_mandarin);
  VoiceChoice choice;
  choice.wanted = search.wanted;
  if (voices.empty()) return choice;
  // The outer loop runs over the predicates, so preference beats the engine's order: for "en", a
  // British voice at 0 loses to an American one at 1.
  for (const Wants& wants : search.own) {
    if (const int index = first_match(voices, wants); index >= 0) {
      choice.index = index;
      return choice;
    }
  }
  choice.closest = true;
  for (const Wants& wants : search.closest) {
    if (const int index = first_match(voices, wants); index >= 0) {
      choice.index = index;
      return choice;
    }
  }
  choice.index = 0;
  return choice;
}

}  // namespace kiosk
