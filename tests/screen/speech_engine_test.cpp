// The audio guidance through the real Qt speech engine and a private speech-dispatcher with
// espeak-ng, whose log (at level 5) records every message it was asked to say. Skips itself
// where the build has no Qt TextToSpeech or the machine no speech-dispatcher.
#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"
#include "screen/speech_service.h"
#include "screen/modal_windows.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <csignal>
#endif
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace kiosk {
namespace {

using testing::KioskUnderTest;
using testing::LogCapture;

constexpr int kStartLimitMs = 10000;
constexpr int kSpeechLimitMs = 20000;

// Waits until `done` holds, turning the event loop, at most `limit_ms`.
bool wait_for(const std::function<bool()>& done, int limit_ms) {
  QDeadlineTimer deadline(limit_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(50);
  }
  return true;
}

// A speech-dispatcher of the test's own: its configuration is the system's with the audio sent
// nowhere (libao's null driver), so that each message ends as it would through a loudspeaker.
class PrivateSpeechDispatcher {
 public:
  PrivateSpeechDispatcher() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    if (program.isEmpty() || !QDir(QStringLiteral("/etc/speech-dispatcher")).exists() || !dir_.isValid()) return;
    const QDir dir(dir_.path());
    dir.mkpath(QStringLiteral("conf/modules"));
    dir.mkpath(QStringLiteral("conf/clients"));
    dir.mkpath(QStringLiteral("log"));
    dir.mkpath(QStringLiteral("home"));
    QDirIterator files(QStringLiteral("/etc/speech-dispatcher"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString from = files.next();
      QFile::copy(from, dir.filePath(QStringLiteral("conf") + from.mid(QStringLiteral("/etc/speech-dispatcher").size())));
    }
    QFile conf(dir.filePath(QStringLiteral("conf/speechd.conf")));
    if (!conf.open(QIODevice::Append)) return;
    conf.write("\nAudioOutputMethod \"libao\"\n");
    conf.close();
    QFile libao(dir.filePath(QStringLiteral("home/.libao")));
    if (!libao.open(QIODevice::WriteOnly)) return;
    libao.write("default_driver=null\n");
    libao.close();

    socket_ = dir.filePath(QStringLiteral("speechd.sock"));
    start();
  }
  ~PrivateSpeechDispatcher() { kill(); }
  PrivateSpeechDispatcher(const PrivateSpeechDispatcher&) = delete;
  PrivateSpeechDispatcher& operator=(const PrivateSpeechDispatcher&) = delete;

  // Starts it (again, after kill()) on the same socket, with a fresh log.
  void start() {
    const QDir dir(dir_.path());
    QFile::remove(socket_);
    QFile::remove(dir.filePath(QStringLiteral("log/speech-dispatcher.log")));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    process_.setProcessEnvironment(environment);
    process_.setProgram(program);
    process_.setArguments({"-s", "-l", "5", "-L", dir.filePath(QStringLiteral("log")), "-C",
                           dir.filePath(QStringLiteral("conf")), "-c", "unix_socket", "-S", socket_, "-t", "0"});
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    started_ = process_.waitForStarted(kStartLimitMs) &&
               wait_for([this] { return QFile::exists(socket_); }, kStartLimitMs);
  }

  bool started() const { return started_; }
  QString address() const { return QStringLiteral("unix_socket:") + socket_; }
  // It ignores SIGTERM while its modules run: SIGKILL, by its own process id.
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kStartLimitMs);
  }
#ifndef Q_OS_WIN
  // Stopped where it stands, as a speech-dispatcher that hangs: its socket stays open and takes
  // every command, and no answer comes until thaw().
  void freeze() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
  void thaw() { ::kill(static_cast<pid_t>(process_.processId()), SIGCONT); }
  // From any thread: gone at once, its modules with it once they find it gone.
  std::function<void()> killer() const {
    return [pid = static_cast<pid_t>(process_.processId())] { ::kill(pid, SIGKILL); };
  }
#endif
  // Everything it logged so far.
  QString log() const {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("log/speech-dispatcher.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString socket_;
  bool started_ = false;
};

// Ends the test program with a message when the test's own thread has not come back within the
// limit: a screen held in a call that never returns cannot run the event loop's own watchdogs.
class HeldScreenGuard {
 public:
  // `before_ending` runs on the guard's own thread, just before the program ends.
  HeldScreenGuard(std::chrono::seconds limit, std::function<void()> before_ending)
      : watcher_([this, limit, before_ending = std::move(before_ending)] {
          std::unique_lock lock(mutex_);
          if (!released_.wait_for(lock, limit, [this] { return done_; })) {
            std::fputs("The screen's thread was held by the speech engine and never came back\n", stderr);
            before_ending();
            std::abort();
          }
        }) {}
  ~HeldScreenGuard() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    released_.notify_one();
    watcher_.join();
  }
  HeldScreenGuard(const HeldScreenGuard&) = delete;
  HeldScreenGuard& operator=(const HeldScreenGuard&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  std::thread watcher_;
};

class SpeechEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KIOSK_HAVE_TEXT_TO_SPEECH
    GTEST_SKIP() << "this build has no Qt TextToSpeech";
#endif
    if (!dispatcher.started()) GTEST_SKIP() << "no speech-dispatcher to start";
    saved_address_ = qgetenv("SPEECHD_ADDRESS");
    qputenv("SPEECHD_ADDRESS", dispatcher.address().toUtf8());
    screen = std::make_unique<KioskUnderTest>();
    screen->kiosk().set_speech_settings(SpeechSettings{QStringLiteral("speechd"), false});
  }
  void TearDown() override {
    screen.reset();
    dispatcher.kill();
    if (saved_address_.isEmpty()) {
      qunsetenv("SPEECHD_ADDRESS");
    } else {
      qputenv("SPEECHD_ADDRESS", saved_address_);
    }
  }

  void press(int key) {
    QTest::keyClick(screen->kiosk().main_input.data(), static_cast<Qt::Key>(key));
    QTest::qWait(10);
  }
  bool dispatcher_was_asked(const QString& text) {
    return wait_for([&] { return dispatcher.log().contains(text); }, kSpeechLimitMs);
  }

  LogCapture log;
  PrivateSpeechDispatcher dispatcher;
  std::unique_ptr<KioskUnderTest> screen;
  QByteArray saved_address_;
};

// F1 through the real engine: the welcome and the keypad's use reach speech-dispatcher one after
// the other, each once the one before has been said; each language in its own voice, Mandarin
// and Cantonese found by name and locale where speech-dispatcher lists no Chinese locale.
TEST_F(SpeechEngineTest, SpeaksThroughTheEngineInEachLanguagesVoice) {
  press(Qt::Key_F1);
  ASSERT_TRUE(screen->kiosk().audio_guide->active());
  EXPECT_TRUE(dispatcher_was_asked(QStringLiteral("Welcome to Brindlow Drugs Main Street Test.")));
  EXPECT_TRUE(dispatcher_was_asked(QStringLiteral("Audio guidance is on.")));
  EXPECT_TRUE(dispatcher_was_asked(QStringLiteral("selected for typing, empty.")));
  EXPECT_TRUE(log.contains_prefix("INFO - Speech in 'en': English by the voice 'English (America)'"));

  struct Case {
    const char* language;
    const char* logged;
  };
  const Case cases[] = {
      {"sch", "INFO - Speech in 'sch': Mandarin by the voice 'Chinese (Mandarin"},
      {"tch", "INFO - Speech in 'tch': Cantonese by the voice 'Chinese (Cantonese"},
      {"es", "INFO - Speech in 'es': Spanish by the voice 'Spanish (Latin America)'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    screen->kiosk().change_language(QString::fromLatin1(c.language));
    press(Qt::Key_F1);
    EXPECT_TRUE(wait_for([&] { return log.contains_prefix(QString::fromLatin1(c.logged)); }, kSpeechLimitMs));
  }
  EXPECT_FALSE(dispatcher.log().contains(QStringLiteral("error state")));
  // Nothing said reaches the kiosk's own log.
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral("Main Street Test"))) << line.toStdString();
}

// The speech service dies mid-sentence: the kiosk goes on (libspeechd itself would crash on the
// next volume it is given, or end the kiosk with SIGPIPE), says in its log that the engine failed,
// keys keep working, and the speech comes back with the service.
TEST_F(SpeechEngineTest, TheKioskGoesOnWhenTheSpeechServiceDiesMidSentence) {
  press(Qt::Key_F1);
  ASSERT_TRUE(dispatcher_was_asked(QStringLiteral("Welcome to Brindlow Drugs Main Street Test.")));
  dispatcher.kill();
  press(Qt::Key_F3);  // a new volume for a service that is gone
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_TRUE(wait_for(
      [&] {
        return log.contains_prefix("WARNING - The speech engine failed");
      },
      kSpeechLimitMs));
  EXPECT_TRUE(screen->kiosk().audio_guide->active());

  // Back by itself: once speech-dispatcher runs again, the next key after the engine's pause
  // opens it anew and is heard.
  dispatcher.start();
  ASSERT_TRUE(dispatcher.started());
  EXPECT_TRUE(wait_for(
      [&] {
        press(Qt::Key_F1);
        return dispatcher.log().contains(QStringLiteral("Welcome to Brindlow Drugs Main Street Test."));
      },
      kSpeechLimitMs));
  screen->kiosk().audio_guide->stop();
  EXPECT_FALSE(screen->kiosk().audio_guide->speech().busy());
}

// A speech service that hangs (alive, its socket open, answering nothing) never holds the
// screen: the keypad's keys, which each interrupt the voice first, and a customer's typing go on
// working, the utterance's limit closes the engine, and once the service answers again the voice
// is back.
TEST_F(SpeechEngineTest, AHungSpeechServiceNeverHoldsTheScreen) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "speech-dispatcher is not on Windows";
#else
  press(Qt::Key_F1);
  ASSERT_TRUE(dispatcher_was_asked(QStringLiteral("Welcome to Brindlow Drugs Main Street Test.")));
  const auto welcomes = [this] { return dispatcher.log().count(QStringLiteral("Welcome to Brindlow Drugs Main Street Test.")); };
  const qsizetype welcomed = welcomes();
  dispatcher.freeze();
  {
    const HeldScreenGuard guard(std::chrono::seconds(60), dispatcher.killer());
    press(Qt::Key_Down);
    press(Qt::Key_F3);
    press(Qt::Key_Up);
    press(Qt::Key_F1);
    QTest::keyClicks(screen->kiosk().main_input.data(), QStringLiteral("0102"));
    EXPECT_EQ(screen->kiosk().main_input->text(), QStringLiteral("0102"));
    EXPECT_TRUE(wait_for(
        [&] {
          return log.contains_prefix(
              "WARNING - The speech engine did not finish an utterance in time; it is opened again when next needed");
        },
        kSpeechLimitMs + 20000));
    EXPECT_TRUE(screen->kiosk().audio_guide->active());
  }
  dispatcher.thaw();
  EXPECT_TRUE(wait_for(
      [&] {
        press(Qt::Key_F1);
        return welcomes() > welcomed;
      },
      kSpeechLimitMs));
  screen->kiosk().audio_guide->stop();
#endif
}

// The end of a visit (the success box, the on-screen receipt) waits while the voice reads it out:
// its own wait begins once the voice has finished, here only when the engine's limit has closed a
// voice that never finished.
TEST_F(SpeechEngineTest, TheEndOfAVisitWaitsForTheVoiceToFinish) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "speech-dispatcher is not on Windows";
#else
  press(Qt::Key_F1);
  ASSERT_TRUE(dispatcher_was_asked(QStringLiteral("Welcome to Brindlow Drugs Main Street Test.")));
  constexpr int kEndOfVisitMs = 300;
  screen->kiosk().set_idle_durations({60000, 60000, 60000, kEndOfVisitMs});
  SpeechService& speech = screen->kiosk().audio_guide->speech();
  // A voice still speaking: the service takes the text and never says it has been said.
  dispatcher.freeze();
  speech.interrupt();
  speech.say(QStringLiteral("Your check-in number is 42."));
  ASSERT_TRUE(speech.busy());

  QDialog box(&screen->kiosk());
  bool open_while_speaking = false;
  QTimer::singleShot(10 * kEndOfVisitMs, &box, [&] { open_while_speaking = box.isVisible() && speech.busy(); });
  EXPECT_EQ(screen->kiosk().modal_windows->run(box, ModalWindows::OnIdle::end_of_visit), QDialog::Rejected);
  EXPECT_TRUE(open_while_speaking);
  EXPECT_FALSE(speech.busy()) << "closed before the voice had finished";
  EXPECT_TRUE(log.contains_prefix("WARNING - The speech engine did not finish an utterance in time"));
  dispatcher.thaw();
#endif
}

}  // namespace
}  // namespace kiosk
