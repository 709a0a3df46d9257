/*
 * Builds a modal countdown dialog driven by two clocks: since_shown_ measures the time that has
 * passed, while ticker_ only decides when to look at it. The constructor lays out the widgets,
 * starts both and runs one tick, so the label has its text from the start. Each later tick
 * rewrites the label from seconds_left, and the first one at or past countdown_ms_ hides the
 * dialog and emits expired.
 */
#include "screen/still_there_notice.h"
#include "screen/dialog_window_flags.h"
#include "screen/readable_text.h"

#include "shell/placeholder_text.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kiosk {
namespace {

constexpr int kTickMs = 200;
constexpr int kTitlePointSize = 24;
constexpr int kCountdownPointSize = 16;
constexpr int kButtonPointSize = 20;

QFont sized(int point_size, bool bold) {
  QFont font;
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

}  // namespace

StillThereNotice::StillThereNotice(int countdown_ms, const Translate& translate, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), translate_(translate), countdown_ms_(std::max(countdown_ms, 0)) {
  setObjectName(QStringLiteral("StillThereNotice"));
  setWindowTitle(translate_(QStringLiteral("Are you still there?")));
  setWindowModality(Qt::ApplicationModal);

  auto* question = new QLabel(translate_(QStringLiteral("Are you still there?")), this);
  question->setObjectName(QStringLiteral("StillThereQuestion"));
  question->setAlignment(Qt::AlignCenter);
  question->setWordWrap(true);
  question->setFont(sized(kTitlePointSize, true));

  countdown_label = new QLabel(this);
  countdown_label->setObjectName(QStringLiteral("StillThereCountdown"));
  countdown_label->setAlignment(Qt::AlignCenter);
  countdown_label->setWordWrap(true);
  countdown_label->setFont(sized(kCountdownPointSize, false));

  continue_button = new QPushButton(translate_(QStringLiteral("Continue")), this);
  continue_button->setObjectName(QStringLiteral("StillThereContinue"));
  continue_button->setFont(sized(kButtonPointSize, true));
  continue_button->setMinimumSize(300, 90);
  continue_button->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 30, 40, 30);
  layout->setSpacing(24);
  layout->addWidget(question);
  layout->addWidget(countdown_label);
  layout->addWidget(continue_button, 0, Qt::AlignHCenter);
  setMinimumWidth(520);

  connect(continue_button, &QPushButton::clicked, this, &QDialog::accept);
  // Started before the tick at the end of the constructor, because tick and seconds_left both read
  // its elapsed time.
  since_shown_.start();
  // A countdown shorter than kTickMs becomes the interval itself, so 50 ms ticks after 50 and not
  // 200; zero is raised to 1 ms.
  ticker_.setInterval(std::min(kTickMs, std::max(countdown_ms_, 1)));
  connect(&ticker_, &QTimer::timeout, this, &StillThereNotice::tick);
  ticker_.start();
  // Whole on as many lines as they need, in the type of the screen's style (a window does not
  // grow by itself for wrapped text, so they are fitted before it is first shown).
  ensurePolished();
  fit_wrapped_text(question);
  tick();
}

StillThereNotice::~StillThereNotice() = default;

int StillThereNotice::seconds_left() const {
  // Taken from elapsed time, so late ticks do not stretch the countdown; the floor of 0 covers a
  // tick past the end. Adding 999 rounds up: 4001 ms shows 5, 4000 shows 4.
  const qint64 left = std::max<qint64>(countdown_ms_ - since_shown_.elapsed(), 0);
  return static_cast<int>((left + 999) / 1000);
}

void StillThereNotice::tick() {
  if (expired_) return;
  countdown_label->setText(fill_placeholders(translate_(QStringLiteral("Seconds left before the screen resets: {0}")),
                                             {QString::number(seconds_left())}));
  // The label wraps and its text has just changed, so its fit is renewed on every tick.
  fit_wrapped_text(countdown_label);
  if (since_shown_.elapsed() < countdown_ms_) return;
  // Set before the signal, so a slot that runs an event loop cannot cause a second expired.
  expired_ = true;
  ticker_.stop();
  hide();
  emit expired();
}

}  // namespace kiosk
