#include "screen/speech_service.h"

#include "shell/log.h"

#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
#include "screen/speech_engine.h"

#include <QTextToSpeech>
#include <QThread>
#endif

#include <algorithm>
#include <utility>

namespace kiosk {
namespace {

#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
// How long one utterance may take before the engine counts as stuck: a generous reading pace
// for its length, and never less than a quarter of a minute.
constexpr int kUtteranceBaseMs = 15000;
constexpr int kUtteranceMsPerCharacter = 250;
constexpr int kUtteranceMostMs = 120000;
// How long the engine may take to open (speech-dispatcher started for it, its voices listed)
// before it counts as stuck.
constexpr int kOpenLimitMs = 15000;
// How long the kiosk waits at its end for the engine's thread to close the engine.
constexpr unsigned long kCloseLimitMs = 1000;
// A failed engine is opened again no sooner than this.
constexpr qint64 kReopenAfterMs = 5000;
// An engine's own name is shown in the log at most this long.
constexpr int kEngineTextLimit = 200;

QString bounded(const QString& text) { return text.left(kEngineTextLimit); }
#endif

}  // namespace

QStringList SpokenRecord::texts() const {
  QStringList texts;
  for (const SpokenRequest& request : requests_) texts << request.text;
  return texts;
}

struct SpeechService::Engine {
#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
  QThread* thread = nullptr;       // not a child: it may have to outlive the service
  SpeechEngine* engine = nullptr;  // lives on `thread`, deleted there as it ends
  bool open = false;
#endif
};

SpeechService::SpeechService(QObject* parent) : QObject(parent) {
  overdue_.setSingleShot(true);
  connect(&overdue_, &QTimer::timeout, this, &SpeechService::utterance_overdue);
  opening_.setSingleShot(true);
  connect(&opening_, &QTimer::timeout, this, &SpeechService::opening_overdue);
#ifndef KIOSK_HAVE_TEXT_TO_SPEECH
  // Said at start-up, where store IT reads it, not first when a customer asks for speech.
  open_engine();
#endif
}

SpeechService::~SpeechService() {
#ifdef KIOSK_HAVE_TEXT_TO_SPEECH
  QThread* thread = engine_ ? engine_->thread : nullptr;
  close_engine();
  // The engine is closed on its own thread; one that hangs in its service is left to the end
  // of the process.
  if (thread != nullptr && thread->wait(kCloseLimitMs)) delete thread;
#endif
}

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
  speaking_id_ = 0;
  stop_engine();
}

void SpeechService::tell_unavailable(const QString& why) {
  if (!told_unavailable_) log::warning(QStringLiteral("No speech engine: audio guidance is unavailable (") + why + u')');
  told_unavailable_ = true;
}

void SpeechService::utterance_finished(int id) {
  if (!speaking_ || id != speaking_id_) return;  // one that was interrupted, or a closed engine's
  speaking_ = false;
  speaking_id_ = 0;
  overdue_.stop();
  speak_next();
}

void SpeechService::utterance_overdue() {
  log::warning("The speech engine did not finish an utterance in time; it is opened again when next needed");
  close_engine();
  since_failure_.start();
}

#ifdef KIOSK_HAVE_TEXT_TO_SPEECH

bool SpeechService::open_engine() {
  if (engine_) return true;  // open, or opening on its thread
  if (since_failure_.isValid() && since_failure_.elapsed() < kReopenAfterMs) return false;
  const QStringList engines = QTextToSpeech::availableEngines();
  if (settings_.engine == QLatin1String("none")) {
    tell_unavailable(QStringLiteral("speech is turned off in the deployment settings"));
    return false;
  }
  if (engines.isEmpty()) {
    tell_unavailable(QStringLiteral("no speech engine is installed"));
    return false;
  }
  if (!settings_.engine.isEmpty() && !engines.contains(settings_.engine)) {
    tell_unavailable(QStringLiteral("the speech engine '%1' is not installed").arg(bounded(settings_.engine)));
    return false;
  }
  auto engine = std::make_unique<Engine>();
  engine->thread = new QThread;
  engine->thread->setObjectName(QStringLiteral("speech"));
  engine->engine = new SpeechEngine(settings_);
  engine->engine->moveToThread(engine->thread);
  connect(engine->engine, &SpeechEngine::opened, this, &SpeechService::engine_opened);
  connect(engine->engine, &SpeechEngine::failed, this, &SpeechService::engine_failed);
  connect(engine->engine, &SpeechEngine::finished, this, &SpeechService::utterance_finished);
  // The engine is deleted on its own thread as that ends, the thread object once it has ended.
  connect(engine->thread, &QThread::finished, engine->engine, &QObject::deleteLater);
  engine->thread->start();
  QMetaObject::invokeMethod(engine->engine, &SpeechEngine::open, Qt::QueuedConnection);
  engine_ = std::move(engine);
  opening_.start(kOpenLimitMs);
  return true;
}

void SpeechService::close_engine() {
  waiting_.clear();
  overdue_.stop();
  opening_.stop();
  speaking_ = false;
  speaking_id_ = 0;
  const std::unique_ptr<Engine> engine = std::move(engine_);
  if (!engine) return;
  // Whatever it still answers is not heard; what is queued for it is dropped.
  disconnect(engine->engine, nullptr, this, nullptr);
  engine->engine->abandon();
  QThread* thread = engine->thread;
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->quit();
}

void SpeechService::engine_opened(const QString& engine_name, int voices) {
  if (!engine_ || sender() != engine_->engine) return;
  opening_.stop();
  engine_->open = true;
  since_failure_.invalidate();
  log::info(QStringLiteral("Speech engine '%1' opened with %2 voices").arg(engine_name).arg(voices));
  speak_next();
}

void SpeechService::engine_failed(const QString& why) {
  if (!engine_ || sender() != engine_->engine) return;
  const bool was_open = engine_->open;
  close_engine();
  since_failure_.start();
  if (was_open) {
    log::warning(QStringLiteral("The speech engine failed: ") + bounded(why) +
                 QStringLiteral("; it is opened again when next needed"));
    return;
  }
  tell_unavailable(bounded(why));
  emit unavailable();
}

void SpeechService::opening_overdue() {
  log::warning(QStringLiteral("The speech engine did not open within %1 s; it is tried again when next needed")
                   .arg(kOpenLimitMs / 1000));
  close_engine();
  since_failure_.start();
  emit unavailable();
}

void SpeechService::speak_next() {
  if (waiting_.empty() || !engine_ || !engine_->open) return;
  const SpokenRequest request = std::move(waiting_.front());
  waiting_.pop_front();
  speaking_ = true;
  speaking_id_ = ++last_id_;
  overdue_.start(std::min<qsizetype>(kUtteranceMostMs, kUtteranceBaseMs + kUtteranceMsPerCharacter * request.text.size()));
  const SpeechEngine::Utterance utterance{speaking_id_, request.text, request.language,
                                          static_cast<double>(request.volume_step) / kLoudest};
  QMetaObject::invokeMethod(
      engine_->engine, [engine = engine_->engine, utterance] { engine->speak(utterance); }, Qt::QueuedConnection);
}

void SpeechService::stop_engine() {
  if (!engine_ || !engine_->open) return;
  QMetaObject::invokeMethod(engine_->engine, &SpeechEngine::stop, Qt::QueuedConnection);
}

#else  // no Qt TextToSpeech in this build

bool SpeechService::open_engine() {
  tell_unavailable(QStringLiteral("this build has no speech engine"));
  return false;
}

void SpeechService::close_engine() {
  waiting_.clear();
  overdue_.stop();
  speaking_ = false;
}

void SpeechService::engine_opened(const QString&, int) {}
void SpeechService::engine_failed(const QString&) {}
void SpeechService::opening_overdue() {}
void SpeechService::speak_next() {}
void SpeechService::stop_engine() {}

#endif

}  // namespace kiosk
