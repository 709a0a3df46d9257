// The kiosk's start-up through the real main window: a deployment laid out in temporary folders
// (configuration sealed with a fresh key, resource files in the working directory, private home
// and data folders), the fatal boxes answered as staff would, and the log read from the run's
// own log file.
#include "app/background_window.h"
#include "app/startup_deployment.h"

#include "app/panel_shadow.h"
#include "checkin/checkin_processor.h"
#include "screen/checkin_kiosk.h"
#include "screen/out_of_service_page.h"
#include "screen/scan_recogniser.h"
#include "shell/fernet.h"
#include "screen/staff_pin_dialog.h"
#include "shell/log_format.h"
#include "shell/staff_pin.h"
#include "support/http_test_server.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/standin_server.h"
#include "support/vnc_viewer.h"
#include "support/environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QVBoxLayout>
#include <QToolBar>
#include <QThread>
#include <QTimer>
#include <QStatusBar>
#include <QLineEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QKeyEvent>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kiosk {
namespace {

using testing::Deployment;
using testing::in_service;
using testing::wait_for_start_up;

using testing::ModalAnswerer;
using json = nlohmann::ordered_json;

// What a box showed.
struct SeenBox {
  QString title;
  QString text;
  std::optional<QMessageBox::Icon> icon;
  QStringList buttons;
  bool parent_is_main_window = false;
};

const char* const kUnknownServer = "no-such-server";


bool any_contains(const QStringList& lines, const QString& text) {
  for (const QString& line : lines) {
    if (line.contains(text)) return true;
  }
  return false;
}

bool any_starts_with(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines) {
    if (line.startsWith(prefix)) return true;
  }
  return false;
}


// Every failure before the database check: its ERROR line, then the out-of-service page over the
// window (shown first), no box at all, and nothing more until the next try: no later step runs.
TEST(Startup, EachEarlyFailureLogsItsLineAndPutsUpTheOutOfServicePage) {
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
    QString logged;  // the ERROR line, or its start where the description is the loader's
    QString not_reached;  // text of a later step's log line
  };
  const Case cases[] = {
      {"no configuration anywhere", [](Deployment&) {},
       "ERROR - Configuration file not found: Config file not found in any of the expected locations: "
       "['encrypted_config.json', '",
       "Checking for file: "},
      {"configuration sealed with another key", [](Deployment& d) { d.write_config(fernet::generate_key()); },
       "ERROR - Error loading configuration: ", "Checking for file: "},
      {"no encryption key set",
       [](Deployment& d) {
         d.write_config();
         qunsetenv("KIOSK_ENCRYPTION_KEY");
       },
       "ERROR - Error loading configuration: The encryption key is not set", "Checking for file: "},
      {"configuration without dialpad",
       [](Deployment& d) {
         d.config.erase("dialpad");
         d.write_config();
       },
       "ERROR - Error loading configuration: Missing member 'dialpad'", "Checking for file: "},
      {"style.qss nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/style.qss"));
       },
       "ERROR - Critical file not found: File not found: style.qss", "DTLang.json"},
      {"DTLang.json nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/DTLang.json"));
       },
       "ERROR - Critical file not found: File not found: DTLang.json", "bg.jpg"},
      {"arial.ttf nowhere",
       [](Deployment& d) {
         d.write_config();
         QFile::remove(d.path("work/fonts/arial.ttf"));
       },
       "ERROR - Critical file not found: File not found: arial.ttf", "Current working directory: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    c.arrange(deployment);
    ModalAnswerer answerer;  // no box at all is expected

    BackgroundWindow window;

    EXPECT_EQ(window.service(), BackgroundWindow::Service::out_of_service);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(answerer.seen_titles().isEmpty()) << answerer.seen_titles().join(", ").toStdString();
    ASSERT_NE(window.out_of_service_page(), nullptr);
    EXPECT_TRUE(window.out_of_service_page()->isVisible());
    EXPECT_EQ(window.out_of_service_page()->geometry(), window.rect());
    EXPECT_TRUE(("ERROR - " + window.out_of_service_page()->cause()).startsWith(c.logged))
        << window.out_of_service_page()->cause().toStdString();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Check-In Kiosk"));

    const QStringList lines = deployment.logged();
    EXPECT_TRUE(any_starts_with(lines, c.logged)) << lines.join("\n").toStdString();
    EXPECT_TRUE(any_starts_with(lines, QStringLiteral("INFO - Out of service: the next try in 5 s")));
    EXPECT_FALSE(any_contains(lines, c.not_reached)) << lines.join("\n").toStdString();
    // The update check, the database check and the screen all come later than every case here.
    EXPECT_FALSE(any_contains(lines, QStringLiteral("updates")));
    EXPECT_FALSE(any_contains(lines, QStringLiteral("Initializing CheckInKiosk")));
    EXPECT_FALSE(any_contains(lines, QStringLiteral("database connection")));
    EXPECT_EQ(window.centralWidget(), nullptr);
  }
}

TEST(Startup, AMissingTranslationFileEndsTheSearchBeforeTheLaterFiles) {
  Deployment deployment;
  deployment.write_config();
  QFile::remove(deployment.path("work/DTLang.json"));
  BackgroundWindow window;

  const QStringList lines = deployment.logged();
  const QStringList checked = lines.filter(QRegularExpression(QStringLiteral("^DEBUG - Checking for file: ")));
  // One candidate for the style sheet (the first is found), then all five for the translations.
  ASSERT_EQ(checked.size(), 6) << lines.join("\n").toStdString();
  for (const QString& line : checked.mid(1)) EXPECT_TRUE(line.endsWith(QStringLiteral("DTLang.json"))) << line.toStdString();
  const QStringList errors = lines.filter(QRegularExpression(QStringLiteral("^ERROR - ")));
  ASSERT_EQ(errors.size(), 3) << lines.join("\n").toStdString();
  EXPECT_EQ(errors[0], QStringLiteral("ERROR - File not found: DTLang.json"));
  EXPECT_TRUE(errors[1].startsWith(QStringLiteral("ERROR - Searched paths: ['")));
  EXPECT_EQ(errors[2], QStringLiteral("ERROR - Critical file not found: File not found: DTLang.json"));
  // Without its translations the page says it in English alone.
  EXPECT_EQ(window.service(), BackgroundWindow::Service::out_of_service);
  ASSERT_NE(window.out_of_service_page(), nullptr);
  EXPECT_EQ(window.out_of_service_page()->message_label->text(), OutOfServicePage::kMessageKey);
  EXPECT_TRUE(window.out_of_service_page()->other_language_labels.isEmpty());
}

// Index of the first line at or after `from` that starts with `prefix`, or -1.
qsizetype find_from(const QStringList& lines, const QString& prefix, qsizetype from) {
  for (qsizetype i = from; i < lines.size(); ++i) {
    if (lines[i].startsWith(prefix)) return i;
  }
  return -1;
}

// `prefixes` appear in this order (other lines may come between them).
void expect_in_order(const QStringList& lines, const QStringList& prefixes) {
  qsizetype at = 0;
  for (const QString& prefix : prefixes) {
    const qsizetype found = find_from(lines, prefix, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << prefix.toStdString() << "\n" << lines.join("\n").toStdString();
    if (found < 0) return;
    at = found + 1;
  }
}

// A complete start-up: the log lines in the order of the start-up sequence, the window tree
// exactly as laid down, the screen given what it needs, the connections open until the window
// goes, and the window shown maximized.
TEST(Startup, ASuccessfulStartUpBuildsTheWindowTree) {
  Deployment deployment;
  deployment.write_config();
  ModalAnswerer answerer;  // no box at all is expected

  std::optional<BackgroundWindow> window;
  window.emplace();

  ASSERT_TRUE(in_service(*window));
  EXPECT_TRUE(answerer.seen_titles().isEmpty()) << answerer.seen_titles().join(", ").toStdString();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
  EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
  // No title bar and no close button, and still the whole screen a maximized window gets.
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->frameGeometry(), window->screen()->availableGeometry());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Check-In Kiosk"));
  EXPECT_EQ(window->styleSheet(), QStringLiteral("QWidget { color: #102A33; }\n"));
  EXPECT_EQ(window->menuWidget(), nullptr);
  EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
  EXPECT_EQ(window->findChild<QToolBar*>(), nullptr);

  QWidget* central = window->centralWidget();
  ASSERT_NE(central, nullptr);
  EXPECT_STREQ(central->metaObject()->className(), "QWidget");
  auto* central_layout = qobject_cast<QVBoxLayout*>(central->layout());
  ASSERT_NE(central_layout, nullptr);
  EXPECT_EQ(central_layout->contentsMargins(), QMargins(0, 0, 0, 0));
  ASSERT_EQ(central_layout->count(), 2);

  auto* background = qobject_cast<BackgroundLabel*>(window->background_label);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(central_layout->itemAt(0)->widget(), background);
  EXPECT_TRUE(background->hasScaledContents());
  EXPECT_TRUE(background->has_picture());

  QWidget* enclosure = window->enclosure_widget;
  ASSERT_NE(enclosure, nullptr);
  EXPECT_EQ(central_layout->itemAt(1)->widget(), enclosure);
  EXPECT_EQ(central_layout->itemAt(1)->alignment(), Qt::AlignCenter);
  EXPECT_EQ(enclosure->parentWidget(), central);
  EXPECT_EQ(enclosure->objectName(), QStringLiteral("EnclosureWidget"));
  EXPECT_EQ(enclosure->styleSheet(), QStringLiteral("background-color: rgba(255, 255, 255, 180);"));
  EXPECT_EQ(enclosure->minimumSize(), QSize(1350, 900));
  EXPECT_EQ(enclosure->maximumSize(), QSize(1350, 900));
  auto* enclosure_layout = qobject_cast<QVBoxLayout*>(enclosure->layout());
  ASSERT_NE(enclosure_layout, nullptr);
  QWidget plain_parent;
  QWidget plain_child(&plain_parent);
  EXPECT_EQ(enclosure_layout->contentsMargins(), QVBoxLayout(&plain_child).contentsMargins());  // the toolkit's own
  ASSERT_EQ(enclosure_layout->count(), 1);

  CheckInKiosk* screen = window->main_content;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(enclosure_layout->itemAt(0)->widget(), screen);
  EXPECT_EQ(screen->parentWidget(), enclosure);
  EXPECT_EQ(screen->objectName(), QStringLiteral("KioskWidget"));
  EXPECT_EQ(screen->minimumSize(), QSize(1300, 800));
  EXPECT_EQ(screen->maximumSize(), QSize(1300, 800));
  // The shadow is a sibling beneath the screen, outside the enclosure's layout, not an effect.
  EXPECT_EQ(screen->graphicsEffect(), nullptr);
  auto* shadow = enclosure->findChild<PanelShadow*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->geometry().contains(screen->geometry()));
  EXPECT_GT(shadow->width(), screen->width());
  EXPECT_LT(enclosure->children().indexOf(shadow), enclosure->children().indexOf(screen));  // painted first

  // What the screen was given.
  EXPECT_EQ(screen->styleSheet(), window->styleSheet());
  // The start-up check's two connections, handed on to the screen's connection keeper for the
  // first customer: neither the window nor the screen holds them itself any more.
  EXPECT_EQ(window->checkin_db_conn, nullptr);
  EXPECT_EQ(window->store_db_conn, nullptr);
  EXPECT_EQ(screen->checkin_db_conn, nullptr);
  EXPECT_EQ(screen->store_db_conn, nullptr);
  EXPECT_NE(screen->kept_connections, nullptr);
  EXPECT_EQ(screen->current_version, QStringLiteral("1.0"));
  EXPECT_EQ(screen->dtlang_json_path, QDir::toNativeSeparators(deployment.path("work/DTLang.json")));
  EXPECT_EQ(screen->logo_image_path, QDir::toNativeSeparators(deployment.path("work/img/logo.png")));
  ASSERT_NE(screen->checkin_processor, nullptr);
  EXPECT_EQ(screen->receipt_font_path,
            QDir::toNativeSeparators(deployment.path("work/fonts/arial.ttf")));

  const QStringList lines = deployment.logged();
  expect_in_order(lines, {
                             "INFO - Logging initialized. Log file: ",
                             "INFO - Copied config from encrypted_config.json to ",
                             "INFO - Loaded configuration keys: ['version', 'store_id', ",
                             "DEBUG - Checking for file: ",
                             "INFO - File found: " + QDir::toNativeSeparators(deployment.path("work/fonts/arial.ttf")),
                             "INFO - Current working directory: " + QDir::toNativeSeparators(deployment.path("work")),
                             "INFO - bg_image_path: ",
                             "INFO - logo_image_path: ",
                             "INFO - Stylesheet loaded successfully from " +
                                 QDir::toNativeSeparators(deployment.path("work/style.qss")),
                             "ERROR - Error checking for updates: ",
                             "INFO - Initializing CheckInKiosk",
                             "INFO - Check-in database connection successful",
                             "INFO - Store database connection successful",
                             "INFO - Initializing CheckInKiosk",
                             "INFO - Printer settings - IP: virtual, Port: 0",
                         });
  EXPECT_EQ(lines.filter(QStringLiteral("Initializing CheckInKiosk")).size(), 2);
  const QStringList without_debug = lines.filter(QRegularExpression(QStringLiteral("^(?!DEBUG)")));
  ASSERT_FALSE(without_debug.isEmpty());
  EXPECT_EQ(without_debug.last(), QStringLiteral("INFO - Printer settings - IP: virtual, Port: 0"));

  // The two start-up connections use the check-in code's driver, stay open for the window's
  // life, kept for the first customer (unused until one comes), and close with it.
  const std::vector<QJsonObject> connects = deployment.databases.events("connect");
  ASSERT_EQ(connects.size(), 2u);
  for (const QJsonObject& connect : connects) EXPECT_EQ(connect["driver"].toString(), "ODBC Driver 18 for SQL Server");
  EXPECT_EQ(deployment.databases.open_connections(), 2);
  EXPECT_TRUE(deployment.databases.events("execute").empty());
  window.reset();
  EXPECT_EQ(deployment.databases.open_connections(), 0);
}

// The enclosure stays centred as QRect::center() puts the centre, keeps its size, and the
// background covers the whole window.
TEST(Startup, TheEnclosureStaysCentredOnEveryResize) {
  Deployment deployment;
  deployment.write_config();
  BackgroundWindow window;
  ASSERT_TRUE(in_service(window));
  window.showNormal();

  struct Case {
    QSize area;
    QPoint enclosure_at;
    bool below_minimum;  // smaller than the layouts allow
  };
  const Case cases[] = {
      {{1920, 1080}, {284, 89}, false},
      {{1921, 1081}, {285, 90}, false},
      {{2560, 1440}, {604, 269}, false},
      {{1350, 900}, {-1, -1}, true},
      {{1000, 700}, {-176, -101}, true},  // smaller than the enclosure: cut off on every side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.area.width()).arg(c.area.height()).toStdString());
    if (c.below_minimum) {
      // As a screen smaller than the layouts' minimum would force it on the window.
      window.layout()->setSizeConstraint(QLayout::SetNoConstraint);
      window.setMinimumSize(0, 0);
    }
    window.resize(c.area);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.size(), c.area);
    EXPECT_EQ(window.centralWidget()->geometry(), QRect(QPoint(0, 0), c.area));
    EXPECT_EQ(window.background_label->geometry(), QRect(QPoint(0, 0), c.area));
    EXPECT_EQ(window.enclosure_widget->pos(), c.enclosure_at);
    EXPECT_EQ(window.enclosure_widget->size(), QSize(1350, 900));
    EXPECT_EQ(window.main_content->size(), QSize(1300, 800));
  }

  // A rebuild of the screen's page (a language change) does not move the enclosure.
  window.resize(1920, 1080);
  QCoreApplication::processEvents();
  window.main_content->change_language(QStringLiteral("es"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.enclosure_widget->pos(), QPoint(284, 89));

  // Nor does any later pass of the central layout, which on its own would stack the background
  // above the enclosure (a size hint changing inside the screen asks for one).
  window.centralWidget()->layout()->invalidate();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.background_label->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(window.enclosure_widget->pos(), QPoint(284, 89));
}

// The shadow looks as Qt's drop-shadow effect with the same settings drew it, and repaints inside
// the screen (a blinking cursor, typing, a language change) reuse the blur computed once.
TEST(Startup, TheShadowIsBlurredOnceAndLooksAsTheEffectDid) {
  // The main input's cursor stays on: a blinking one would make the two pictures below differ
  // wherever more than half a blink passes between them, as on a loaded machine.
  const int flash_time = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  const auto restore_flash_time = qScopeGuard([flash_time] { QApplication::setCursorFlashTime(flash_time); });
  Deployment deployment;
  QFile style(QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath("resources/style.qss"));
  ASSERT_TRUE(style.open(QIODevice::ReadOnly));
  deployment.write_text("work/style.qss", style.readAll());
  deployment.write_config();
  BackgroundWindow window;
  ASSERT_TRUE(in_service(window));
  window.resize(1920, 1080);
  QCoreApplication::processEvents();
  auto* shadow = window.enclosure_widget->findChild<PanelShadow*>();
  ASSERT_NE(shadow, nullptr);

  const QImage drawn_once = window.enclosure_widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shadow->renders(), 1);
  const qint64 cached = shadow->shadow_pixmap().cacheKey();
  for (int i = 0; i < 5; ++i) {
    window.main_content->main_input->setText(QString::number(i));
    window.main_content->main_input->repaint();
    window.main_content->repaint();
  }
  window.main_content->change_language(QStringLiteral("es"));
  QCoreApplication::processEvents();
  window.main_content->change_language(QStringLiteral("en"));
  window.main_content->main_input->clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(shadow->renders(), 1);
  EXPECT_EQ(shadow->shadow_pixmap().cacheKey(), cached);

  // The same window with the effect it replaces.
  shadow->hide();
  auto* effect = new QGraphicsDropShadowEffect;
  effect->setBlurRadius(20);
  effect->setColor(QColor(0, 0, 0, 60));
  effect->setOffset(0, 0);
  window.main_content->setGraphicsEffect(effect);
  QCoreApplication::processEvents();
  const QImage with_effect = window.enclosure_widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);

  ASSERT_EQ(drawn_once.size(), with_effect.size());
  int worst = 0;
  qint64 differing = 0;
  for (int y = 0; y < drawn_once.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(drawn_once.constScanLine(y));
    const QRgb* b = reinterpret_cast<const QRgb*>(with_effect.constScanLine(y));
    for (int x = 0; x < drawn_once.width(); ++x) {
      const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x]))});
      worst = std::max(worst, d);
      if (d > 2) ++differing;
    }
  }
  // Rounding in the blend may differ by a step or two, nowhere more.
  EXPECT_LE(worst, 4);
  EXPECT_LT(differing, 50) << "of " << drawn_once.width() * drawn_once.height() << " pixels";
  // And there is a shadow at all: just outside the screen's edge it is darker than far away.
  const QPoint edge = window.main_content->geometry().topLeft() + QPoint(600, -3);
  EXPECT_LT(qRed(drawn_once.pixel(edge)), qRed(drawn_once.pixel(edge.x(), 1)));
}

TEST(Startup, AKeyTheWindowGetsGoesToTheScreenAndNoFurther) {
  Deployment deployment;
  deployment.write_config();
  BackgroundWindow window;
  ASSERT_TRUE(in_service(window));
  window.main_content->main_input->setText(QStringLiteral("12"));

  // Delivered to the main window itself, as a key that no widget inside took. The screen's
  // handling ignores it; it must not come back up to the window (that would never end).
  QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
  QCoreApplication::sendEvent(&window, &press);

  EXPECT_FALSE(press.isAccepted());
  EXPECT_EQ(window.main_content->main_input->text(), QStringLiteral("12"));
}

// Every close request is refused: the window manager's (a close event), Alt+F4, close().
TEST(Startup, TheWindowRefusesToBeClosed) {
  Deployment deployment;
  deployment.write_config();
  BackgroundWindow window;
  ASSERT_TRUE(in_service(window));
  window.show();  // as main does
  int loop_result = -1;
  QTimer::singleShot(0, &window, [&] {
    QCloseEvent request;
    QCoreApplication::sendEvent(&window, &request);
    EXPECT_FALSE(request.isAccepted());
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window.close());
    QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(7); });  // the test's own end
  });
  loop_result = QApplication::exec();

  EXPECT_EQ(loop_result, 7);  // nothing ended the loop but the test
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(any_contains(deployment.logged(), QStringLiteral("Close request refused")));
}

// Staff leave with Ctrl+Shift+F12 and the PIN: a wrong PIN keeps the kiosk running, the right
// one ends the event loop, and with it the program, with status 0. The PIN never reaches the log.
TEST(Startup, TheStaffChordWithTheRightPinEndsTheProgramWithStatusZero) {
  Deployment deployment;
  deployment.write_config();
  const QString hash = staff_pin::make_hash(QStringLiteral("2468"), 1000);
  qputenv("KIOSK_STAFF_PIN_HASH", hash.toUtf8());
  BackgroundWindow window;
  qunsetenv("KIOSK_STAFF_PIN_HASH");
  ASSERT_TRUE(in_service(window));
  window.show();
  const auto press_chord = [&window] {
    QTest::keyClick(window.main_content->main_input, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
  };
  const auto type_pin = [](const QString& pin) {
    return [pin](QWidget* dialog) {
      QStringList keys;
      for (QChar digit : pin) keys << QString(digit);
      testing::click_keys(dialog, keys);
      ModalAnswerer::click_button(QStringLiteral("OK"))(dialog);
    };
  };
  QString status_after_wrong_pin;
  ModalAnswerer answerer;
  answerer.expect(QStringLiteral("Staff PIN"), [&](QWidget* dialog) {
    type_pin(QStringLiteral("1357"))(dialog);
    auto* pin_dialog = qobject_cast<StaffPinDialog*>(dialog);
    ASSERT_NE(pin_dialog, nullptr);
    status_after_wrong_pin = pin_dialog->status_label->text();
    EXPECT_TRUE(pin_dialog->isVisible());
    ModalAnswerer::click_button(QStringLiteral("Cancel"))(dialog);
    QTimer::singleShot(0, qApp, press_chord);  // again
  });
  answerer.expect(QStringLiteral("Staff PIN"), type_pin(QStringLiteral("2468")));
  QTimer::singleShot(0, &window, press_chord);
  QTimer watchdog;  // only so that a kiosk that will not end cannot hang the run
  watchdog.callOnTimeout(qApp, [] { QCoreApplication::exit(99); });
  watchdog.start(30000);

  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(answerer.all_used());
  EXPECT_EQ(status_after_wrong_pin, QStringLiteral("Wrong PIN. Please try again."));
  EXPECT_FALSE(window.isVisible());
  const QStringList lines = deployment.logged();
  EXPECT_TRUE(any_contains(lines, QStringLiteral("Staff exit confirmed")));
  for (const QString& secret : {QStringLiteral("2468"), QStringLiteral("1357"), hash.section(u'$', 3)}) {
    EXPECT_FALSE(any_contains(lines, secret)) << secret.toStdString();
  }
}

// Without a staff PIN the chord does nothing at all, and the start-up log says so once.
TEST(Startup, WithoutAStaffPinTheChordDoesNothing) {
  struct Case {
    const char* label;
    QByteArray hash;
  };
  const Case cases[] = {{"none", ""}, {"not a hash", "2468"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    deployment.write_config();
    if (!c.hash.isEmpty()) qputenv("KIOSK_STAFF_PIN_HASH", c.hash);
    BackgroundWindow window;
    qunsetenv("KIOSK_STAFF_PIN_HASH");
    ASSERT_TRUE(in_service(window));
    ModalAnswerer answerer;  // no window at all is expected
    QTest::keyClick(window.main_content->main_input, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(100);
    EXPECT_TRUE(answerer.seen_titles().isEmpty());
    const QStringList lines = deployment.logged();
    EXPECT_EQ(lines.filter(QStringLiteral("the staff exit chord is disabled")).size(), 1) << lines.join("\n").toStdString();
    if (!c.hash.isEmpty()) {
      EXPECT_FALSE(any_contains(lines, QString::fromLatin1(c.hash)));
    }
  }
}

TEST(Startup, ThePrinterLinePrintsWhatIsConfigured) {
  struct Case {
    const char* label;
    json printer;
    QString line;
    QString warning = QString();  // the line after it, when there is one
  };
  const Case cases[] = {
      {"neither ip nor port", json::object(), "INFO - Printer settings - IP: None, Port: 9100"},
      {"both", {{"ip", "192.168.1.50"}, {"port", 9100}}, "INFO - Printer settings - IP: 192.168.1.50, Port: 9100"},
      {"port as text", {{"ip", "virtual"}, {"port", "9101"}}, "INFO - Printer settings - IP: virtual, Port: 9101"},
      {"ip null", {{"ip", nullptr}, {"port", 0}}, "INFO - Printer settings - IP: None, Port: 0"},
      {"a host name", {{"ip", "receipts.store.local"}, {"port", 9100}},
       "INFO - Printer settings - IP: receipts.store.local, Port: 9100",
       "WARNING - The printer address \"receipts.store.local\" is not an IPv4 address: host names are not looked "
       "up, so every receipt will be shown on screen instead of printed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    deployment.config["printer"] = c.printer;
    deployment.write_config();
    BackgroundWindow window;
    ASSERT_TRUE(in_service(window));
    QStringList lines = deployment.logged().filter(QRegularExpression(QStringLiteral("^(?!DEBUG)")));
    ASSERT_FALSE(lines.isEmpty());
    if (!c.warning.isEmpty()) {
      EXPECT_EQ(lines.takeLast(), c.warning);
    }
    EXPECT_EQ(lines.last(), c.line);
  }
}

TEST(Startup, ABackgroundThatIsNoImageLeavesTheBackgroundEmpty) {
  Deployment deployment;
  deployment.write_config();
  deployment.write_text("work/img/bg.jpg", "not a picture");
  BackgroundWindow window;
  ASSERT_TRUE(in_service(window));
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(qobject_cast<BackgroundLabel*>(window.background_label)->has_picture());
}

// The style sheet is not fatal: its line is logged, the window and the screen get empty text.
TEST(Startup, AStyleSheetThatCannotBeReadIsLoggedAndLeftEmpty) {
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
  };
  const Case cases[] = {
      {"a folder named style.qss",
       [](Deployment& d) {
         QFile::remove(d.path("work/style.qss"));
         QDir(d.path("work")).mkdir(QStringLiteral("style.qss"));
       }},
#ifndef Q_OS_WIN
      // Windows' system code page (1252 and its kin) gives every byte a character.
      {"bytes that are not text", [](Deployment& d) { d.write_text("work/style.qss", "QWidget { color: \xff\xfe\xc3; }"); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    deployment.write_config();
    c.arrange(deployment);

    BackgroundWindow window;

    ASSERT_TRUE(in_service(window));
    const QStringList lines = deployment.logged();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ERROR - Error loading stylesheet: .+"))).size(), 1)
        << lines.join("\n").toStdString();
    EXPECT_FALSE(any_contains(lines, QStringLiteral("Stylesheet loaded successfully")));
    EXPECT_TRUE(window.styleSheet().isEmpty());
    EXPECT_TRUE(window.main_content->styleSheet().isEmpty());
  }
}

// Both connections are always tried, whatever the first gave; either one missing puts up the
// out-of-service page after both lines, the screen built behind it (staff reach their exit
// there), and the cause for staff names the database that did not answer.
TEST(Startup, EitherDatabaseMissingPutsUpThePageAfterBothAreTried) {
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
    QString checkin_line;
    QString store_line;
  };
  const Case cases[] = {
      {"check-in server unknown", [](Deployment& d) { d.config["checkin"]["host"] = kUnknownServer; },
       "ERROR - Check-in database connection error: ", "INFO - Store database connection successful"},
      {"store server unknown", [](Deployment& d) { d.config["stores"]["1"]["host"] = kUnknownServer; },
       "INFO - Check-in database connection successful", "ERROR - Store database connection error: "},
      {"both unknown",
       [](Deployment& d) {
         d.config["checkin"]["host"] = kUnknownServer;
         d.config["stores"]["1"]["host"] = kUnknownServer;
       },
       "ERROR - Check-in database connection error: ", "ERROR - Store database connection error: "},
      {"no store entry for the store id", [](Deployment& d) { d.config["store_id"] = "9"; },
       "INFO - Check-in database connection successful", "ERROR - Missing key in store configuration: '9'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    c.arrange(deployment);
    deployment.write_config();
    ModalAnswerer answerer;  // no box at all is expected

    std::optional<BackgroundWindow> window;
    window.emplace();

    EXPECT_EQ(wait_for_start_up(*window), BackgroundWindow::Service::out_of_service);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(answerer.seen_titles().isEmpty()) << answerer.seen_titles().join(", ").toStdString();
    ASSERT_NE(window->out_of_service_page(), nullptr);
    EXPECT_TRUE(window->out_of_service_page()->isVisible());
    // Behind the page, taking no input; a store id without a store cannot build it at all.
    if (window->main_content) {
      EXPECT_FALSE(window->main_content->isVisible());
    }
    EXPECT_EQ(window->main_content == nullptr, c.store_line.contains("Missing key"));
    const QStringList lines = deployment.logged();
    expect_in_order(lines, {"INFO - Initializing CheckInKiosk", c.checkin_line, c.store_line,
                            "ERROR - Failed to establish one or more database connections. Check your configuration.",
                            "INFO - Out of service: the next try in 5 s"});
    const QString failed = c.checkin_line.startsWith("ERROR") ? c.checkin_line : c.store_line;
    // Without a screen the configuration's own line is the cause.
    const QString cause = window->out_of_service_page()->cause();
    EXPECT_TRUE(cause.contains(window->main_content ? failed.mid(8) : QStringLiteral("Error loading configuration: ")))
        << cause.toStdString();
    window.reset();
    EXPECT_EQ(deployment.databases.open_connections(), 0);  // the one that opened is closed with the window
  }
}

// The steps before the database check keep their order, the update check with its question
// among them; the database check comes only after the question has been answered.
TEST(Startup, TheUpdateQuestionComesBeforeTheDatabaseCheck) {
  Deployment deployment;
  deployment.config["checkin"]["host"] = kUnknownServer;
  deployment.write_config();
  testing::HttpTestServer update_server;
  update_server.answer(QStringLiteral("/latest-version/Kiosk"), {200, R"({"version": "1.1"})"});
  qputenv("KIOSK_UPDATE_SERVER_URL", update_server.base_url().toUtf8());
  ModalAnswerer answerer;
  SeenBox question;
  answerer.expect(QStringLiteral("Update Available"), [&question](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr);
    question.text = box->text();
    question.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) question.buttons << button->text().remove(QLatin1Char('&'));
    question.parent_is_main_window = box->parentWidget() != nullptr;
    ModalAnswerer::click_button(QStringLiteral("No"))(window);
  });

  BackgroundWindow window;

  EXPECT_EQ(wait_for_start_up(window), BackgroundWindow::Service::out_of_service);
  EXPECT_TRUE(answerer.all_used());
  EXPECT_EQ(answerer.seen_titles(), (QStringList{"Update Available"}));
  EXPECT_EQ(question.text, QStringLiteral("A new version (1.1) is available. Would you like to update?"));
  EXPECT_EQ(question.icon, QMessageBox::Information);
  question.buttons.sort();
  EXPECT_EQ(question.buttons, (QStringList{"No", "Yes"}));
  EXPECT_FALSE(question.parent_is_main_window);  // no parent at all
  expect_in_order(deployment.logged(), {"INFO - Stylesheet loaded successfully from ", "INFO - New version available: 1.1",
                                        "INFO - Initializing CheckInKiosk", "ERROR - Check-in database connection error: "});
  EXPECT_EQ(update_server.requests_for(QStringLiteral("/download-update/Kiosk")), 0);
}

// The main window puts the update check's question: only Yes says yes.
TEST(Startup, TheUpdateQuestionSaysYesOnlyForYes) {
  struct Case {
    const char* label;
    ModalAnswerer::Action answer;
    UpdateAnswer expected;
  };
  const Case cases[] = {
      {"Yes", ModalAnswerer::click_button(QStringLiteral("Yes")), UpdateAnswer::Yes},
      {"No", ModalAnswerer::click_button(QStringLiteral("No")), UpdateAnswer::No},
      {"closed with Escape", ModalAnswerer::press_escape(), UpdateAnswer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ModalAnswerer answerer;
    answerer.expect(QStringLiteral("Update Available"), c.answer);

    EXPECT_EQ(BackgroundWindow::ask_about_update(QStringLiteral("Update Available"), QStringLiteral("A new version"),
                                                 60'000),
              c.expected);
    EXPECT_TRUE(answerer.all_used());
  }
  // Nobody there: the box closes by itself.
  EXPECT_EQ(BackgroundWindow::ask_about_update(QStringLiteral("Update Available"), QStringLiteral("A new version"), 200),
            UpdateAnswer::NoAnswer);
}

// Whatever the update server answers, start-up goes on to the database check.
TEST(Startup, AHostileUpdateServerDoesNotStopStartUp) {
  struct Case {
    const char* label;
    QByteArray answer;
    QString line;
  };
  const Case cases[] = {
      {"nested 30000 deep", "{\"version\": " + QByteArray(30'000, '[') + QByteArray(30'000, ']') + "}",
       "ERROR - Error checking for updates: the answer is nested deeper than 32 levels"},
      {"a version of two million characters", "{\"version\": \"" + QByteArray(2'000'000, '9') + "\"}",
       "ERROR - Error checking for updates: the answer is larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    deployment.config["checkin"]["host"] = kUnknownServer;
    deployment.write_config();
    testing::HttpTestServer update_server;
    update_server.answer(QStringLiteral("/latest-version/Kiosk"), {200, c.answer});
    qputenv("KIOSK_UPDATE_SERVER_URL", update_server.base_url().toUtf8());
    ModalAnswerer answerer;

    BackgroundWindow window;

    EXPECT_EQ(wait_for_start_up(window), BackgroundWindow::Service::out_of_service);
    EXPECT_TRUE(answerer.seen_titles().isEmpty());
    expect_in_order(deployment.logged(), {c.line, "INFO - Initializing CheckInKiosk",
                                          "ERROR - Check-in database connection error: "});
  }
}

// A key only the screen reads, missing or unusable: the screen cannot be built, and the page
// goes up with the configuration's line, to be read again at the next try.
TEST(Startup, AScreenThatCannotBeBuiltPutsUpThePageWithTheConfigurationLine) {
  struct Case {
    const char* label;
    std::function<void(json&)> arrange;
    QString logged;
  };
  const Case cases[] = {
      {"no default_language", [](json& config) { config.erase("default_language"); },
       "ERROR - Error loading configuration: "},
      {"unknown time zone", [](json& config) { config["client_timezone"] = "Mars/Olympus_Mons"; },
       "ERROR - Error loading configuration: "},
      {"no printer section", [](json& config) { config.erase("printer"); }, "ERROR - Error loading configuration: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    c.arrange(deployment.config);
    deployment.write_config();
    ModalAnswerer answerer;

    BackgroundWindow window;

    EXPECT_EQ(wait_for_start_up(window), BackgroundWindow::Service::out_of_service);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(answerer.seen_titles().isEmpty());
    EXPECT_EQ(window.main_content, nullptr);
    EXPECT_EQ(window.centralWidget(), nullptr);
    const QStringList lines = deployment.logged();
    const QStringList errors = lines.filter(QRegularExpression(QStringLiteral("^ERROR - ")));
    ASSERT_EQ(errors.size(), 2) << lines.join("\n").toStdString();  // the update check's, then this one
    EXPECT_TRUE(errors[1].startsWith(c.logged)) << errors[1].toStdString();
    EXPECT_GT(errors[1].size(), c.logged.size());  // it names the problem
    EXPECT_FALSE(any_contains(lines, QStringLiteral("Printer settings")));
  }
}

// The real program, watched and driven through Qt's VNC platform: with its configuration
// missing, a resource file missing or a database out of reach it shows its out-of-service page
// and keeps running whatever a customer presses (Return and Escape, touches where a box's OK
// would be, anywhere else); once the fault is mended it comes back by itself, and staff can still
// end it with the chord and the PIN (status 0).
TEST(Startup, TheRealProgramStaysOnItsPageAndComesBackByItself) {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  if (platforms.entryList({QStringLiteral("*qvnc*")}, QDir::Files).isEmpty()) {
    GTEST_SKIP() << "Qt's VNC platform plugin is not installed";
  }
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
    std::function<void(Deployment&)> mend;
    QByteArray logged;
  };
  const Case cases[] = {
      {"no configuration anywhere", [](Deployment&) {}, [](Deployment& d) { d.write_config(); },
       "ERROR - Configuration file not found: "},
      {"no style sheet",
       [](Deployment& d) {
         d.write_config();
         QFile::rename(d.path("work/style.qss"), d.path("style.qss"));
       },
       [](Deployment& d) { QFile::rename(d.path("style.qss"), d.path("work/style.qss")); },
       "ERROR - Critical file not found: File not found: style.qss"},
      {"check-in database unreachable",
       [](Deployment& d) {
         d.write_config();
         QDir().rename(d.databases.root() + "/checkin-server", d.databases.root() + "/checkin-server.down");
       },
       [](Deployment& d) {
         QDir().rename(d.databases.root() + "/checkin-server.down", d.databases.root() + "/checkin-server");
       },
       "ERROR - Failed to establish one or more database connections. Check your configuration."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;  // its environment and working directory are the program's
    c.arrange(deployment);
    // A copy of the program in a folder of its own: nothing beside it.
    const QString program = deployment.path("program/kiosk");
    ASSERT_TRUE(QDir().mkpath(deployment.path("program")));
    ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("KIOSK_BUILD_DIR")).filePath(QStringLiteral("bin/kiosk")), program));

    const quint16 port = testing::VncViewer::free_port();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1280x800:port=%1").arg(port));
    environment.insert(QStringLiteral("KIOSK_STAFF_PIN_HASH"), staff_pin::make_hash(QStringLiteral("2468"), 1000));
    // In a sanitizer build, the VNC plugin's own buffers, never freed at exit, are not ours to
    // report (the leak check would turn the exit status into 1).
    deployment.write_text("lsan.supp", "leak:libqvnc.so\n");
    const QString lsan = environment.value(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"), (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) +
                                                          QStringLiteral("suppressions=") + deployment.path("lsan.supp"));
    QProcess kiosk;
    kiosk.setProcessEnvironment(environment);
    kiosk.setWorkingDirectory(deployment.path("work"));
    kiosk.start(program, {});
    ASSERT_TRUE(kiosk.waitForStarted(30000)) << kiosk.errorString().toStdString();

    // The limits are watchdogs only: each step takes moments (the first try comes after 5 s).
    QByteArray output;
    const auto wait_for_output = [&](const QByteArray& text, int times = 1) {
      QElapsedTimer waited;
      waited.start();
      while (output.count(text) < times && waited.elapsed() < 30000 && kiosk.state() == QProcess::Running) {
        kiosk.waitForReadyRead(100);
        output += kiosk.readAllStandardOutput();
      }
      return output.count(text) >= times;
    };
    QString why;
    testing::VncViewer viewer;
    ASSERT_TRUE(viewer.connect(port, 30000, why)) << why.toStdString();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(viewer.wait_for_painted_frame(clock, 30000, why)) << why.toStdString();
    ASSERT_TRUE(wait_for_output("Out of service: the next try in")) << output.toStdString();
    EXPECT_TRUE(output.contains(c.logged)) << output.toStdString();

    // What would have dismissed a box, and touches all over the page.
    viewer.press_key(0xff0d);  // Return
    viewer.press_key(0xff1b);  // Escape
    for (const QPoint& at : {QPoint(190, 110), QPoint(240, 130), QPoint(640, 400), QPoint(640, 560), QPoint(1200, 760)}) {
      viewer.click(static_cast<quint16>(at.x()), static_cast<quint16>(at.y()));
    }
    QTest::qWait(300);
    EXPECT_EQ(kiosk.state(), QProcess::Running) << "a customer ended the kiosk";

    c.mend(deployment);
    ASSERT_TRUE(wait_for_output("Back in service after")) << output.toStdString();
    ASSERT_TRUE(wait_for_output("Focus set to main_input")) << output.toStdString();

    viewer.press_chord({0xffe3, 0xffe1, 0xffc9});  // Control, Shift, F12
    ASSERT_TRUE(wait_for_output("Staff exit chord: asking for the staff PIN")) << output.toStdString();
    // At a person's pace: keys as fast as a scanner's, ending in Return, would be a scan.
    for (const char* digit = "2468"; *digit != '\0'; ++digit) {
      QThread::msleep(3 * kScanKeyGapMs);
      viewer.press_key(static_cast<quint32>(*digit));
    }
    QThread::msleep(3 * kScanKeyGapMs);
    viewer.press_key(0xff0d);
    ASSERT_TRUE(kiosk.waitForFinished(30000)) << "the program did not end after the staff PIN";
    output += kiosk.readAllStandardOutput();
    EXPECT_EQ(kiosk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kiosk.exitCode(), 0) << kiosk.readAllStandardError().right(4000).toStdString();
    EXPECT_TRUE(output.contains("Printer settings")) << output.toStdString();
  }
}

// The real program under Qt's VNC platform, driven as staff would from a keyboard: the chord, a
// wrong PIN (the kiosk keeps running: the chord still answers), then the right PIN, which ends
// the program with status 0.
TEST(Startup, TheProgramEndsWithStatusZeroAfterTheStaffChordAndPin) {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  if (platforms.entryList({QStringLiteral("*qvnc*")}, QDir::Files).isEmpty()) {
    GTEST_SKIP() << "Qt's VNC platform plugin is not installed";
  }
  Deployment deployment;  // its environment and working directory are the program's
  deployment.write_config();
  const quint16 port = testing::VncViewer::free_port();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1920x1080:port=%1").arg(port));
  environment.insert(QStringLiteral("KIOSK_STAFF_PIN_HASH"), staff_pin::make_hash(QStringLiteral("2468"), 1000));
  deployment.write_text("lsan.supp", "leak:libqvnc.so\n");
  const QString lsan = environment.value(QStringLiteral("LSAN_OPTIONS"));
  environment.insert(QStringLiteral("LSAN_OPTIONS"), (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) +
                                                        QStringLiteral("suppressions=") + deployment.path("lsan.supp"));
  QProcess kiosk;
  kiosk.setProcessEnvironment(environment);
  kiosk.setWorkingDirectory(deployment.path("work"));
  kiosk.start(QDir(qEnvironmentVariable("KIOSK_BUILD_DIR")).filePath(QStringLiteral("bin/kiosk")), {});
  ASSERT_TRUE(kiosk.waitForStarted(30000)) << kiosk.errorString().toStdString();

  // The limits are watchdogs only: each step takes moments.
  QByteArray output;
  const auto wait_for_output = [&](const QByteArray& text, int times) {
    QElapsedTimer waited;
    waited.start();
    while (output.count(text) < times && waited.elapsed() < 30000 && kiosk.state() == QProcess::Running) {
      kiosk.waitForReadyRead(100);
      output += kiosk.readAllStandardOutput();
    }
    return output.count(text) >= times;
  };
  QString why;
  testing::VncViewer viewer;
  ASSERT_TRUE(viewer.connect(port, 30000, why)) << why.toStdString();
  ASSERT_TRUE(wait_for_output("Focus set to main_input", 1)) << output.toStdString();
  // At a person's pace: keys as fast as a scanner's, ending in Return, would be a scan.
  const auto type = [&viewer](const char* digits) {
    for (const char* c = digits; *c != '\0'; ++c) {
      QThread::msleep(3 * kScanKeyGapMs);
      viewer.press_key(static_cast<quint32>(*c));
    }
    QThread::msleep(3 * kScanKeyGapMs);
    viewer.press_key(0xff0d);  // Return: OK
  };
  const std::initializer_list<quint32> chord = {0xffe3, 0xffe1, 0xffc9};  // Control, Shift, F12

  viewer.press_chord(chord);
  ASSERT_TRUE(wait_for_output("Staff exit chord: asking for the staff PIN", 1)) << output.toStdString();
  type("1357");
  viewer.press_key(0xff1b);  // Escape: Cancel
  viewer.press_chord(chord);
  ASSERT_TRUE(wait_for_output("Staff exit chord: asking for the staff PIN", 2)) << output.toStdString();
  EXPECT_FALSE(output.contains("Staff exit confirmed"));
  type("2468");

  ASSERT_TRUE(kiosk.waitForFinished(30000)) << "the program did not end after the staff PIN";
  output += kiosk.readAllStandardOutput();
  EXPECT_EQ(kiosk.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(kiosk.exitCode(), 0) << kiosk.readAllStandardError().right(4000).toStdString();
  EXPECT_TRUE(output.contains("Staff exit confirmed")) << output.toStdString();
  EXPECT_FALSE(output.contains("2468") || output.contains("1357"));
}

}  // namespace
}  // namespace kiosk
