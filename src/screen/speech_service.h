#pragma once
// SpeechService: the kiosk's voice, over the platform's speech engine (Qt TextToSpeech). It
// speaks one text after another in the voice of the customer's language, at a volume the
// customer can change, and can be interrupted at once. The engine is opened when speech is first
// wanted, on a thread of its own (SpeechEngine): no call into it ever holds the screen, and an
// engine that does not open, answer or finish within its limit is closed and opened again when
// next needed. A kiosk without one (none installed, none in this build, or turned off) runs on
// silently and says so once in the log (a build without one as soon as the service is made).
// What is spoken is never logged. Owned by the audio guidance, which lives as long as the kiosk
// screen.
//
// A SpokenRecord given to record_into() takes the engine's place: every text asked to be said
// goes into it instead, so that what the kiosk would say can be read back where no engine
// speaks (the tests' machines).

#include "shell/deployment_settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

namespace kiosk {

struct SpokenRequest {
  QString text;
  QString language;  // the kiosk's language code it was to be spoken in
  int volume_step;   // 1 (softest) to SpeechService::kLoudest
};

// Everything asked to be said while it is attached, in order. Kept in memory only.
class SpokenRecord {
 public:
  void add(SpokenRequest request) { requests_.push_back(std::move(request)); }
  const std::vector<SpokenRequest>& requests() const { return requests_; }
  QStringList texts() const;
  // Every text joined by one blank, to search in.
  QString all_text() const { return texts().join(QLatin1Char(' ')); }
  // How often what was being said was cut off (a key, Escape, the end of the mode).
  int interruptions() const { return interruptions_; }
  void note_interruption() { ++interruptions_; }
  void clear() {
    requests_.clear();
    interruptions_ = 0;
  }

 private:
  std::vector<SpokenRequest> requests_;
  int interruptions_ = 0;
};

class SpeechService : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSoftest = 1;
  static constexpr int kLoudest = 10;
  static constexpr int kDefaultVolumeStep = 7;

  explicit SpeechService(QObject* parent);
  ~SpeechService() override;
  Q_DISABLE_COPY_MOVE(SpeechService)

  // Which engine and which Chinese; an engine already open is closed, and opened anew when next
  // needed.
  void set_settings(const SpeechSettings& settings);
  // Whether anything can speak: a record, or an engine that is open or opening (it is started
  // now if need be). The first time no engine can be opened, one warning says why; one that
  // fails as it opens says so with unavailable().
  bool available();
  // The kiosk language ("en", "es", "sch", "tch") of what is said from now on.
  void set_language(const QString& language);
  const QString& language() const { return language_; }
  // Says `text` after whatever is being said. Empty texts are dropped.
  void say(const QString& text);
  // Stops what is being said at once and drops what was waiting.
  void interrupt();
  // Something is being said or waits to be.
  bool busy() const;

  int volume_step() const { return volume_step_; }
  // One step louder or softer; false at the end of the scale, which stays.
  bool louder();
  bool softer();
  void reset_volume() { volume_step_ = kDefaultVolumeStep; }

  // The record to put every request into instead of speaking; nullptr speaks again.
  void record_into(SpokenRecord* record);

 signals:
  // The engine asked for could not be opened, or did not open in time (the log says why): the
  // texts waiting were dropped.
  void unavailable();

 private:
  struct Engine;
  bool open_engine();
  void close_engine();
  void speak_next();
  void stop_engine();
  void tell_unavailable(const QString& why);
  // The engine's answers, from its thread.
  void engine_opened(const QString& engine_name, int voices);
  void engine_failed(const QString& why);
  void utterance_finished(int id);
  void utterance_overdue();
  void opening_overdue();

  SpeechSettings settings_;
  QString language_ = QStringLiteral("en");
  int volume_step_ = kDefaultVolumeStep;
  SpokenRecord* record_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::deque<SpokenRequest> waiting_;
  bool speaking_ = false;
  int speaking_id_ = 0;  // the utterance being said
  int last_id_ = 0;
  bool told_unavailable_ = false;
  // A failed engine is opened again no sooner than this after its failure.
  QElapsedTimer since_failure_;
  // Every utterance has a limit: an engine that never says it has finished is closed.
  QTimer overdue_;
  // Opening has a limit too.
  QTimer opening_;
};

}  // namespace kiosk
