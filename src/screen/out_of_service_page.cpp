/*
 * Covers its window with a gradient and a centred panel that holds one sentence, first in the
 * chosen language and then in the others the table has it in. The constructor needs no
 * translations, since it shows the English key; show_texts() can replace the labels any number of
 * times. Both end in fit_type_to_size(), and so does a resize: the window's event reaches
 * eventFilter(), whose setGeometry() leads to resizeEvent().
 */
#include "screen/out_of_service_page.h"

#include "shell/language_codes.h"

#include <QEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kiosk {
namespace {

// The kiosk's brand teal, darkening towards the bottom, behind a white panel: the page looks like
// the kiosk even when its background picture or style sheet could not be read.
const QColor kTop(11, 85, 99);
const QColor kBottom(7, 56, 66);
constexpr int kDesignWidth = 1920;
constexpr int kDesignHeight = 1080;
constexpr int kMessagePx = 52;       // at the design's size
constexpr int kOtherLanguagePx = 28;
constexpr double kSmallestScale = 0.6;
constexpr double kPanelWidthShare = 0.72;

const QString kPageStyle = QStringLiteral(
    "#OutOfServicePanel { background-color: #FFFFFF; border: 1px solid #B8CDD0; border-radius: %1px; }"
    "#OutOfServicePanel QLabel { background: transparent; }"
    "QLabel#OutOfServiceMessage { color: #0B5563; font-weight: bold; font-size: %2px; }"
    "QLabel#OutOfServiceOtherLanguage { color: #35515A; font-size: %3px; }");

QLabel* sentence_label(const QString& object_name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(object_name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The English sentence is both the lookup key in each language's table and the text shown when a
// lookup finds nothing.
const QString OutOfServicePage::kMessageKey =
    QStringLiteral("This kiosk is not available right now. Please see the pharmacy staff.");

OutOfServicePage::OutOfServicePage(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("OutOfServicePage"));
  // Tells Qt not to erase the background first, which holds only while paintEvent() fills the
  // whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Touches and keys land here and go no further; the page itself does nothing with them.
  setFocusPolicy(Qt::StrongFocus);

  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("OutOfServicePanel"));
  panel_->setAttribute(Qt::WA_StyledBackground, true);
  panel_layout_ = new QVBoxLayout(panel_);
  message_label = sentence_label(QStringLiteral("OutOfServiceMessage"), panel_);
  message_label->setText(kMessageKey);
  panel_layout_->addWidget(message_label);

  if (window != nullptr) {
    setGeometry(window->rect());
    window->installEventFilter(this);
  }
  fit_type_to_size();
  raise();
  show();
  setFocus(Qt::OtherFocusReason);
}

OutOfServicePage::~OutOfServicePage() = default;

void OutOfServicePage::show_texts(const Translations& table, const QString& language) {
  // Gives an empty string both for a language absent from the table and for one without this
  // sentence, so callers need a single test.
  const auto text_in = [&table](const QString& code) -> QString {
    const auto found = table.constFind(code);
    if (found == table.constEnd()) return {};
    return found->value(kMessageKey);
  };
  QString first = is_language_code(language.toStdString()) ? language : QStringLiteral("en");
  QString message = text_in(first);
  if (message.isEmpty()) {
    // Set along with the message, so that the loop below treats English as already shown and
    // doesn't add it a second time.
    first = QStringLiteral("en");
    message = kMessageKey;
  }
  message_label->setText(message);

  clear_other_languages();
  for (std::string_view code : kLanguageCodes) {
    const QString name = QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
    if (name == first) continue;
    const QString text = text_in(name);
    if (text.isEmpty()) continue;
    QLabel* label = sentence_label(QStringLiteral("OutOfServiceOtherLanguage"), panel_);
    label->setText(text);
    panel_layout_->addWidget(label);
    other_language_labels << label;
  }
  fit_type_to_size();
}

void OutOfServicePage::clear_other_languages() {
  // Deleted at once rather than with deleteLater(): a label still waiting for deletion would
  // remain a child of the panel, and fit_type_to_size() would count its height.
  for (QLabel* label : std::as_const(other_language_labels)) delete label;
  other_language_labels.clear();
}

void OutOfServicePage::fit_type_to_size() {
  // The tighter of the two ratios wins, with a floor but no ceiling. A 1280 by 720 page gives
  // 0.667 and a 35 px message; 800 by 600 gives 0.417, raised to 0.6, and a 31 px message.
  const double scale = std::max(kSmallestScale, std::min(static_cast<double>(width()) / kDesignWidth,
                                                         static_cast<double>(height()) / kDesignHeight));
  const auto px = [scale](int design) { return static_cast<int>(std::lround(design * scale)); };
  setStyleSheet(kPageStyle.arg(px(24)).arg(px(kMessagePx)).arg(px(kOtherLanguagePx)));
  const int side = px(72);
  const int top = px(64);
  const int spacing = px(22);
  panel_layout_->setContentsMargins(side, top, side, top);
  panel_layout_->setSpacing(spacing);

  // The panel takes most of the width and exactly the height its wrapped sentences need (in the
  // type the style sheet now gives them), centred on the page.
  const int panel_width = std::max(std::min(width() - 2 * px(40), static_cast<int>(width() * kPanelWidthShare)), 2 * side + 1);
  // The height is summed from the margins, each label's wrapped height and the gaps between
  // labels. At 1920 by 1080 the panel is 1382 px wide, so text wraps at 1238 px, and three labels
  // need 128 + 44 = 172 px beyond their own heights.
  int panel_height = 2 * top;
  const QList<QLabel*> labels = panel_->findChildren<QLabel*>();
  for (QLabel* label : labels) {
    // Applies the style sheet's font now; heightForWidth() on an unpolished label would measure
    // with the font it had before.
    label->ensurePolished();
    panel_height += label->heightForWidth(panel_width - 2 * side);
  }
  panel_height += spacing * std::max<int>(static_cast<int>(labels.size()) - 1, 0);
  panel_->setFixedSize(panel_width, panel_height);
  panel_layout_->activate();
  // A panel taller than the page starts at its top edge, so the main message stays visible and the
  // overflow falls off the bottom.
  panel_->move((width() - panel_->width()) / 2, std::max((height() - panel_->height()) / 2, 0));
}

void OutOfServicePage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0, kTop);
  shade.setColorAt(1, kBottom);
  painter.fillRect(rect(), shade);
}

// An ignored key or mouse event would be passed on to the parent widget, so accepting it is what
// keeps it on this page.
void OutOfServicePage::keyPressEvent(QKeyEvent* event) { event->accept(); }

void OutOfServicePage::mousePressEvent(QMouseEvent* event) { event->accept(); }

void OutOfServicePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit_type_to_size();
}

bool OutOfServicePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace kiosk
