#pragma once
// SpeechEngine: the platform's speech engine (Qt TextToSpeech) with the voices it offers, living
// on a thread of its own, which SpeechService starts. Every call into the engine may wait on the
// speech service behind it (libspeechd waits for speech-dispatcher's answer with no limit, so a
// speech-dispatcher that hangs would hold the kiosk's screen for good); here only this thread
// waits, and the screen goes on. Calls arrive as queued calls; answers leave as signals.
// Built only where Qt TextToSpeech exists.

#include "shell/deployment_settings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace kiosk {

class SpeechEngine : public QObject {
  Q_OBJECT

 public:
  // One utterance: the text, the kiosk language whose voice says it, the volume (0 to 1).
  struct Utterance {
    int id = 0;
    QString text;
    QString language;
    double volume = 1.0;
  };

  explicit SpeechEngine(const SpeechSettings& settings);
  ~SpeechEngine() override;
  Q_DISABLE_COPY_MOVE(SpeechEngine)

  // On the engine's thread. open() answers with opened() or failed().
  void open();
  // Says it once what is being said has been stopped or has ended; finished(id) once it has been
  // said.
  void speak(const Utterance& utterance);
  void stop();

  // Any thread: whatever is still queued for this engine is dropped, and a call that returns
  // after a long wait does nothing more. Its thread then ends as soon as the engine lets it.
  void abandon() { abandoned_ = true; }

 signals:
  void opened(const QString& engine_name, int voices);
  // It could not be opened, or it failed; `why` is bounded.
  void failed(const QString& why);
  void finished(int id);

 private:
  struct Voices;
  void engine_state_changed(int state);

  const SpeechSettings settings_;
  std::atomic<bool> abandoned_{false};
  std::unique_ptr<Voices> voices_;
  int speaking_id_ = 0;
  bool swallow_ready_ = false;
};

}  // namespace kiosk
