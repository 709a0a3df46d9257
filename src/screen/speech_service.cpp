#include "screen/speech_service.h"

#include "screen/voice_choice.h"
#include "shell/log.h"

#include <QHash>
#include <QLocale>

#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
#ifndef Q_OS_WIN
#include <csignal>
#endif
#include <QLocalSocket>
#include <QTextToSpeech>
#include <QVoice>
#endif

#include <algorithm>
#include <utility>

namespace kiosk {
namespace {

// How long one utterance may take before the engine counts as stuck: a generous reading pace
// for its length, and never less than a quarter of a minute.
constexpr int kUtteranceBaseMs = 15000;
constexpr int kUtteranceMsPerCharacter = 250;
constexpr int kUtteranceMostMs = 120000;
// A failed engine is opened again no sooner than this.
constexpr qint64 kReopenAfterMs = 5000;
// How long speech-dispatcher may take to accept a connection before it counts as gone.
constexpr int kProbeMs = 500;
// An engine's own error text is shown in the log at most this long.
constexpr int kEngineTextLimit = 200;

QString bounded(const QString& text) { return text.left(kEngineTextLimit); }

}  // namespace

QStringList SpokenRecord::texts() const {
  QStringList texts;
  for (const SpokenRequest& request : requests_) texts << request.text;
  return texts;
}

struct SpeechService::Engine {
#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
  std::unique_ptr<QTextToSpeech> speech;
  std::vector<VoiceOption> options;
  QList<QVoice> voices;  // beside `options`, index for index
  QList<QLocale> locales;
  QString voice_language;  // the kiosk language the engine's voice is set for
  int volume_step = -1;    // the volume the engine is set to
#endif
};

SpeechService::SpeechService(QObject* parent) : QObject(parent) {
  overdue_.setSingleShot(true);
  connect(&overdue_, &QTimer::timeout, this, &SpeechService::utterance_overdue);
#ifndef KIOSK_HAVE_TEXT_TO_SPEECH
  // Said at start-up, where store IT reads it, not first when a customer asks for speech.
  open_engine();
#endif
}

SpeechService::~SpeechService() { close_engine(); }

void SpeechService::set_settings(const SpeechSettings& settings) {
  settings_ = settings;
  close_engine();
}

void SpeechService::record_into(SpokenRecord* record) {
  interrupt();
  record_ = record;
}

bool SpeechService::available() { return record_ != nullptr || open_engine(); }

void SpeechService::set_language(const QString& language) { language_ = language; }

bool SpeechService::busy() const { return speaking_ || !waiting_.empty(); }

bool SpeechService::louder() {
  if (volume_step_ >= kLoudest) return false;
  ++volume_step_;
  return true;
}

bool SpeechService::softer() {
  if (volume_step_ <= kSoftest) return false;
  --volume_step_;
  return true;
}

void SpeechService::say(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  SpokenRequest request{text, language_, volume_step_};
  if (record_ != nullptr) {
    record_->add(std::move(request));
    return;
  }
  if (!open_engine()) return;
  waiting_.push_back(std::move(request));
  if (!speaking_) speak_next();
}

void SpeechService::interrupt() {
  if (record_ != nullptr) record_->note_interruption();
  waiting_.clear();
  overdue_.stop();
  if (!speaking_) return;
  speaking_ = false;
  stop_engine();
}

void SpeechService::stop_engine() {
#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
  if (!engine_ || !engine_->speech) return;
  // The engine says it is ready again a moment later; that is not the end of the next text.
  if (engine_->speech->state() == QTextToSpeech::Speaking) swallow_ready_ = true;
  engine_->speech->stop();
#endif
}

void SpeechService::close_engine() {
  waiting_.clear();
  overdue_.stop();
  speaking_ = false;
  swallow_ready_ = false;
  engine_.reset();
}

#ifdef KIOSK_HAVE_TEXT_TO_SPEECH

namespace {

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

bool SpeechService::open_engine() {
  if (engine_) return true;
  if (since_failure_.isValid() && since_failure_.elapsed() < kReopenAfterMs) return false;
  QString why;
  auto engine = std::make_unique<Engine>();
  const QStringList engines = QTextToSpeech::availableEngines();
  if (settings_.engine == QLatin1String("none")) {
    why = QStringLiteral("speech is turned off in the deployment settings");
  } else if (engines.isEmpty()) {
    why = QStringLiteral("no speech engine is installed");
  } else if (!settings_.engine.isEmpty() && !engines.contains(settings_.engine)) {
    why = QStringLiteral("the speech engine '%1' is not installed").arg(bounded(settings_.engine));
  } else {
#ifndef Q_OS_WIN
    // libspeechd writes to speech-dispatcher's socket: once that has died, a write would end the
    // kiosk with SIGPIPE instead of failing the utterance.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    engine->speech = settings_.engine.isEmpty() ? std::make_unique<QTextToSpeech>()
                                                : std::make_unique<QTextToSpeech>(settings_.engine);
    if (engine->speech->state() == QTextToSpeech::Error) {
      why = QStringLiteral("the speech engine did not start: ") + bounded(engine->speech->errorString());
    }
  }
  if (why.isEmpty()) {
    QTextToSpeech& speech = *engine->speech;
    const QLocale first = speech.locale();
    engine->locales = speech.availableLocales();
    for (const QLocale& locale : std::as_const(engine->locales)) {
      if (!worth_listing(locale)) continue;
      speech.setLocale(locale);
      for (const QVoice& voice : speech.availableVoices()) {
        engine->options.push_back({voice.name(), voice.locale()});
        engine->voices << voice;
      }
    }
    speech.setLocale(first);
    if (engine->voices.isEmpty()) {
      for (const QVoice& voice : speech.availableVoices()) {
        engine->options.push_back({voice.name(), voice.locale()});
        engine->voices << voice;
      }
    }
    if (engine->voices.isEmpty()) why = QStringLiteral("the speech engine has no voices");
  }
  if (!why.isEmpty()) {
    if (!told_unavailable_) log::warning(QStringLiteral("No speech engine: audio guidance is unavailable (") + why + u')');
    told_unavailable_ = true;
    return false;
  }
  log::info(QStringLiteral("Speech engine '%1' opened with %2 voices")
                .arg(bounded(engine->speech->engine()))
                .arg(engine->voices.size()));
  QTextToSpeech* speech = engine->speech.get();
  connect(speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
    if (state == QTextToSpeech::Ready) engine_ready();
    if (state == QTextToSpeech::Error) engine_failed(engine_ && engine_->speech ? engine_->speech->errorString() : QString());
  });
  engine_ = std::move(engine);
  since_failure_.invalidate();
  return true;
}

void SpeechService::speak_next() {
  if (waiting_.empty() || !engine_ || !engine_->speech) return;
  const SpokenRequest request = std::move(waiting_.front());
  waiting_.pop_front();
  QTextToSpeech& speech = *engine_->speech;
  const bool new_voice = engine_->voice_language != request.language;
  const bool new_volume = engine_->volume_step != request.volume_step;
  if ((new_voice || new_volume) && !engine_answers(speech)) {
    engine_failed(QStringLiteral("its service no longer answers"));
    return;
  }
  if (new_voice) {
    engine_->voice_language = request.language;
    const VoiceChoice choice = choose_voice(request.language, engine_->options, settings_.traditional_chinese_in_mandarin);
    if (choice.index >= 0) {
      const QVoice& voice = engine_->voices[choice.index];
      // Only a locale the engine lists: asking speech-dispatcher for one it lacks puts it into
      // its error state.
      if (engine_->locales.contains(voice.locale()) && speech.locale() != voice.locale()) speech.setLocale(voice.locale());
      speech.setVoice(voice);
      if (choice.closest) {
        log::warning(QStringLiteral("No %1 voice for '%2': the closest, '%3', speaks it")
                         .arg(choice.wanted, request.language, bounded(voice.name())));
      } else {
        log::info(QStringLiteral("Speech in '%1': %2 by the voice '%3'")
                      .arg(request.language, choice.wanted, bounded(voice.name())));
      }
    }
  }
  if (new_volume) {
    speech.setVolume(static_cast<double>(request.volume_step) / kLoudest);
    engine_->volume_step = request.volume_step;
  }
  speaking_ = true;
  overdue_.start(std::min<qsizetype>(kUtteranceMostMs, kUtteranceBaseMs + kUtteranceMsPerCharacter * request.text.size()));
  speech.say(request.text);
}

#else  // no Qt TextToSpeech in this build

bool SpeechService::open_engine() {
  if (!told_unavailable_) log::warning("No speech engine: audio guidance is unavailable (this build has no speech engine)");
  told_unavailable_ = true;
  return false;
}

void SpeechService::speak_next() {}

#endif

void SpeechService::engine_ready() {
  if (std::exchange(swallow_ready_, false)) return;
  if (!speaking_) return;
  speaking_ = false;
  overdue_.stop();
  speak_next();
}

void SpeechService::engine_failed(const QString& why) {
  log::warning(QStringLiteral("The speech engine failed: ") + bounded(why) +
               QStringLiteral("; it is opened again when next needed"));
  // Not deleted here: the engine is inside its own signal.
  if (engine_) {
#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
    if (engine_->speech) engine_->speech.release()->deleteLater();
#endif
    engine_.reset();
  }
  waiting_.clear();
  overdue_.stop();
  speaking_ = false;
  since_failure_.start();
}

void SpeechService::utterance_overdue() {
  log::warning("The speech engine did not finish an utterance in time; it is stopped");
  speaking_ = false;
  stop_engine();
  speak_next();
}

}  // namespace kiosk
