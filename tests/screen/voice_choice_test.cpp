// Which voice speaks each language, on the voice lists real engines give: speech-dispatcher with
// espeak-ng (no Chinese locale; Mandarin only by name, Cantonese as yue_HK) and a Windows engine
// (every voice with its locale).
#include "screen/voice_choice.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// The locale "C" names no real language, so a voice built with it can be recognised only by its
// name.
VoiceOption voice(const char* name, const char* locale) {
  return {QString::fromUtf8(name), QLocale(QString::fromLatin1(locale))};
}

// As speech-dispatcher lists espeak-ng's voices, in its order: variants after each voice.
std::vector<VoiceOption> espeak_voices() {
  // The order matters. The Caribbean voice shares en_US with the American one and comes before it,
  // and the Mandarin variant "+Adam" comes before the plain voice, so taking the first match would
  // fail the rows for "en" and "sch".
  return {
      voice("English (Caribbean)", "en_US"),
      voice("English (America)", "en_US"),
      voice("English (America)+Alex", "en_US"),
      voice("Spanish (Spain)", "es_ES"),
      voice("Spanish (Latin America)", "es_419"),
      voice("Chinese (Cantonese)", "yue_HK"),
      voice("Bishnupriya Manipuri", "C"),
      voice("Hakka Chinese", "C"),
      voice("Chinese (Mandarin, latin as English)+Adam", "C"),
      voice("Chinese (Mandarin, latin as English)", "C"),
  };
}

// Three Chinese voices differ by region here: zh_CN, zh_HK and zh_TW. A match on the language
// alone could not tell them apart, so the region has to decide.
std::vector<VoiceOption> windows_voices() {
  return {
      voice("Microsoft Zira Desktop", "en_US"),
      voice("Microsoft Sabina Desktop", "es_MX"),
      voice("Microsoft Huihui Desktop", "zh_CN"),
      voice("Microsoft Tracy Desktop", "zh_HK"),
      voice("Microsoft Hanhan Desktop", "zh_TW"),
  };
}

// Rows compare the name of the chosen voice rather than its index, so a failure shows at once
// which voice was taken.
TEST(VoiceChoice, FindsEachLanguagesVoiceByLocaleOrByName) {
  struct Case {
    const char* label;
    std::vector<VoiceOption> voices;
    const char* language;
    // This matters for "tch": on the Windows list, false picks the zh_HK voice and true the zh_TW
    // one.
    bool mandarin_for_traditional;
    const char* chosen;
    bool closest;
  };
  const Case cases[] = {
      {"espeak English: American first", espeak_voices(), "en", false, "English (America)", false},
      {"espeak Spanish: Latin American first", espeak_voices(), "es", false, "Spanish (Latin America)", false},
      {"espeak Mandarin by name, the plain voice", espeak_voices(), "sch", false,
       "Chinese (Mandarin, latin as English)", false},
      {"espeak Cantonese by locale", espeak_voices(), "tch", false, "Chinese (Cantonese)", false},
      {"espeak Traditional in Mandarin", espeak_voices(), "tch", true, "Chinese (Mandarin, latin as English)", false},
      {"Windows English", windows_voices(), "en", false, "Microsoft Zira Desktop", false},
      {"Windows Spanish", windows_voices(), "es", false, "Microsoft Sabina Desktop", false},
      {"Windows Simplified", windows_voices(), "sch", false, "Microsoft Huihui Desktop", false},
      {"Windows Cantonese from Hong Kong", windows_voices(), "tch", false, "Microsoft Tracy Desktop", false},
      {"Windows Traditional in Taiwan's Mandarin", windows_voices(), "tch", true, "Microsoft Hanhan Desktop", false},
      {"no Cantonese: Mandarin stands in",
       {voice("English (America)", "en_US"), voice("Chinese (Mandarin, latin as Pinyin)", "C")},
       "tch", false, "Chinese (Mandarin, latin as Pinyin)", true},
      {"no Chinese at all: English stands in",
       {voice("Spanish (Spain)", "es_ES"), voice("English (America)", "en_US")},
       "sch", false, "English (America)", true},
      {"no Spanish: English stands in", {voice("English (America)", "en_US")}, "es", false, "English (America)", true},
      {"nothing known: the first voice", {voice("Klingon", "C"), voice("Quenya", "C")}, "en", false, "Klingon", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const VoiceChoice choice = choose_voice(QString::fromLatin1(c.language), c.voices, c.mandarin_for_traditional);
    // This must stop the test before the lookup below, where -1 cast to size_t would become a huge
    // index far outside the list.
    ASSERT_GE(choice.index, 0);
    EXPECT_EQ(c.voices[static_cast<std::size_t>(choice.index)].name, QString::fromUtf8(c.chosen));
    EXPECT_EQ(choice.closest, c.closest);
  }
}

TEST(VoiceChoice, AnEngineWithoutVoicesChoosesNone) {
  // Even with nothing to choose from, `wanted` still names the language looked for, which is
  // Cantonese because the Mandarin flag is false.
  const VoiceChoice choice = choose_voice(QStringLiteral("tch"), {}, false);
  EXPECT_EQ(choice.index, -1);
  EXPECT_EQ(choice.wanted, QStringLiteral("Cantonese"));
}

}  // namespace
}  // namespace kiosk
