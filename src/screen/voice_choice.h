#pragma once
// Which of a speech engine's voices speaks each of the kiosk's languages. Engines name their
// locales unreliably (speech-dispatcher lists no Chinese locale at all, though espeak-ng has
// Mandarin and Cantonese voices): a voice is matched by its locale and, where that fails, by its
// name. A pure function over the engine's list, so that the choice can be tested without one.

#include <QLocale>
#include <QString>

#include <vector>

namespace kiosk {

struct VoiceOption {
  QString name;
  QLocale locale;  // QLocale::C when the engine gave none
};

struct VoiceChoice {
  int index = -1;        // into the list; -1 when the list is empty
  bool closest = false;  // not the language's own voice: the closest one there is
  QString wanted;        // the spoken language that was looked for ("Cantonese"), for the log
};

// The voice for the kiosk language `language` ("en", "es", "sch", "tch"): English (American
// first), Spanish (Latin American first), Mandarin for Simplified Chinese, and for Traditional
// Chinese Cantonese, or Mandarin (Taiwanese first) when `traditional_chinese_in_mandarin`. Where
// the language has no voice, the closest: the other Chinese for the Chinese languages, then
// English, then the first voice. Of several equal voices the first plain one wins (espeak-ng's
// "+variant" voices come after).
VoiceChoice choose_voice(const QString& language, const std::vector<VoiceOption>& voices,
                         bool traditional_chinese_in_mandarin);

}  // namespace kiosk
