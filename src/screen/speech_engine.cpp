#include "screen/speech_engine.h"

#include "screen/voice_choice.h"
#include "shell/log.h"

#ifndef Q_OS_WIN
#include <csignal>
#endif
#include <QLocalSocket>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include <utility>
#include <vector>

namespace kiosk {
namespace {

// How long speech-dispatcher may take to accept a connection before it counts as gone.
constexpr int kProbeMs = 500;
// An engine's own error text is shown in the log at most this long.
constexpr int kEngineTextLimit = 200;

QString bounded(const QString& text) { return text.left(kEngineTextLimit); }

// The locales whose voices can speak one of the kiosk's languages, and the engine's locale-less
// voices (where speech-dispatcher keeps espeak-ng's Mandarin).
bool worth_listing(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::C:
    case QLocale::English:
    case QLocale::Spanish:
    case QLocale::Chinese:
    case QLocale::Cantonese:
      return true;
    default:
      return false;
  }
}

#ifndef Q_OS_WIN
// The socket a speech-dispatcher client connects to, or empty where it cannot be told.
QString speech_dispatcher_socket() {
  const QString address = qEnvironmentVariable("SPEECHD_ADDRESS");
  if (address.startsWith(QLatin1String("unix_socket:"))) return address.mid(12);
  if (!address.isEmpty()) return QString();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
}
#endif

// Whether the engine's service still answers. libspeechd crashes when it is asked to set a
// volume or a voice over a connection whose speech-dispatcher has died (a text to say fails
// cleanly instead), so speech-dispatcher is asked first whether it is there.
bool engine_answers(QTextToSpeech& speech) {
#ifndef Q_OS_WIN
  if (speech.engine() != QLatin1String("speechd")) return true;
  const QString path = speech_dispatcher_socket();
  if (path.isEmpty()) return true;
  QLocalSocket probe;
  probe.connectToServer(path);
  const bool answered = probe.waitForConnected(kProbeMs);
  probe.abort();
  return answered;
#else
  Q_UNUSED(speech);
  return true;
#endif
}

}  // namespace

struct SpeechEngine::Voices {
  std::unique_ptr<QTextToSpeech> speech;
  std::vector<VoiceOption> options;
  QList<QVoice> voices;  // beside `options`, index for index
  QList<QLocale> locales;
  QString voice_language;  // the kiosk language the engine's voice is set for
  double volume = -1;      // the volume the engine is set to
};

SpeechEngine::SpeechEngine(const SpeechSettings& settings) : settings_(settings) {}

SpeechEngine::~SpeechEngine() = default;

void SpeechEngine::open() {
  if (abandoned_ || voices_) return;
#ifndef Q_OS_WIN
  // libspeechd writes to speech-dispatcher's socket: once that has died, a write would end the
  // kiosk with SIGPIPE instead of failing the utterance.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  auto found = std::make_unique<Voices>();
  found->speech = settings_.engine.isEmpty() ? std::make_unique<QTextToSpeech>()
                                             : std::make_unique<QTextToSpeech>(settings_.engine);
  QTextToSpeech& speech = *found->speech;
  if (speech.state() == QTextToSpeech::Error) {
    emit failed(QStringLiteral("the speech engine did not start: ") + bounded(speech.errorString()));
    return;
  }
  const QLocale first = speech.locale();
  found->locales = speech.availableLocales();
  for (const QLocale& locale : std::as_const(found->locales)) {
    if (!worth_listing(locale)) continue;
    speech.setLocale(locale);
    for (const QVoice& voice : speech.availableVoices()) {
      found->options.push_back({voice.name(), voice.locale()});
      found->voices << voice;
    }
  }
  speech.setLocale(first);
  if (found->voices.isEmpty()) {
    for (const QVoice& voice : speech.availableVoices()) {
      found->options.push_back({voice.name(), voice.locale()});
      found->voices << voice;
    }
  }
  if (found->voices.isEmpty()) {
    emit failed(QStringLiteral("the speech engine has no voices"));
    return;
  }
  if (abandoned_) return;
  connect(&speech, &QTextToSpeech::stateChanged, this,
          [this](QTextToSpeech::State state) { engine_state_changed(static_cast<int>(state)); });
  const QString name = bounded(speech.engine());
  const auto count = static_cast<int>(found->voices.size());
  voices_ = std::move(found);
  emit opened(name, count);
}

void SpeechEngine::speak(const Utterance& utterance) {
  if (abandoned_ || !voices_) return;
  QTextToSpeech& speech = *voices_->speech;
  const bool new_voice = voices_->voice_language != utterance.language;
  const bool new_volume = voices_->volume != utterance.volume;
  if ((new_voice || new_volume) && !engine_answers(speech)) {
    emit failed(QStringLiteral("its service no longer answers"));
    return;
  }
  if (new_voice) {
    voices_->voice_language = utterance.language;
    const VoiceChoice choice =
        choose_voice(utterance.language, voices_->options, settings_.traditional_chinese_in_mandarin);
    if (choice.index >= 0) {
      const QVoice& voice = voices_->voices[choice.index];
      // Only a locale the engine lists: asking speech-dispatcher for one it lacks puts it into
      // its error state.
      if (voices_->locales.contains(voice.locale()) && speech.locale() != voice.locale()) speech.setLocale(voice.locale());
      speech.setVoice(voice);
      if (choice.closest) {
        log::warning(QStringLiteral("No %1 voice for '%2': the closest, '%3', speaks it")
                         .arg(choice.wanted, utterance.language, bounded(voice.name())));
      } else {
        log::info(QStringLiteral("Speech in '%1': %2 by the voice '%3'")
                      .arg(utterance.language, choice.wanted, bounded(voice.name())));
      }
    }
  }
  if (new_volume) {
    speech.setVolume(utterance.volume);
    voices_->volume = utterance.volume;
  }
  if (abandoned_) return;
  speaking_id_ = utterance.id;
  speech.say(utterance.text);
}

void SpeechEngine::stop() {
  if (abandoned_ || !voices_) return;
  QTextToSpeech& speech = *voices_->speech;
  // The engine says it is ready again a moment later; that is not the end of the next text.
  if (speech.state() == QTextToSpeech::Speaking) swallow_ready_ = true;
  speaking_id_ = 0;
  speech.stop();
}

void SpeechEngine::engine_state_changed(int state) {
  if (abandoned_) return;
  if (state == QTextToSpeech::Ready) {
    if (std::exchange(swallow_ready_, false)) return;
    if (const int id = std::exchange(speaking_id_, 0); id != 0) emit finished(id);
  } else if (state == QTextToSpeech::Error) {
    emit failed(voices_ ? bounded(voices_->speech->errorString()) : QString());
  }
}

}  // namespace kiosk
