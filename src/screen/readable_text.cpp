#include "screen/readable_text.h"

#include "screen/box_icon.h"

#include "shell/placeholder_text.h"

#include <QFontMetrics>
#include <QColor>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <optional>
#include <vector>

namespace kiosk {
namespace {

constexpr QChar kZeroWidthSpace(0x200B);

bool is_break_opportunity(QChar c) {
  // Blanks, and the ideographs and kana of Chinese and Japanese text, where a line may break
  // between any two characters.
  if (c.isSpace() || c == kZeroWidthSpace || c == u'-' || c == u'/') return true;
  const QChar::Script script = c.script();
  return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
         script == QChar::Script_Hangul;
}

const QColor kPlaceholderInk(0x4A, 0x64, 0x6B);
const QColor kHighContrastPlaceholderInk(0x3A, 0x3A, 0x3A);

// Style sheets (which cannot name the placeholder's colour in this Qt) set the field's palette
// again whenever they polish it; this child of the field puts the placeholder's ink back each
// time. Goes with the field.
class PlaceholderInk : public QObject {
 public:
  PlaceholderInk(QLineEdit* field, const QColor& ink) : QObject(field), ink_(ink) {
    field->installEventFilter(this);
    apply(field);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) {
      if (auto* field = qobject_cast<QLineEdit*>(watched)) apply(field);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void apply(QLineEdit* field) const {
    if (field->palette().color(QPalette::PlaceholderText) == ink_) return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, ink_);
    field->setPalette(palette);
  }

  QColor ink_;
};

// The width QLineEdit gives its placeholder when it draws it: its style's contents rectangle (a
// style sheet's border and padding), less its text margins and the two pixels it keeps clear at
// either side; `focused`: drawn with the focus, whose border may be wider.
int placeholder_room(QLineEdit& field, bool focused) {
  QStyleOptionFrame panel;
  panel.initFrom(&field);
  panel.rect = field.rect();
  panel.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field) : 0;
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  panel.state.setFlag(QStyle::State_HasFocus, focused);
  constexpr int kSideMargin = 2;
  const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &field);
  return contents.marginsRemoved(field.textMargins()).width() - 2 * kSideMargin;
}

bool fits(const QFont& font, const QString& text, int room) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, room) == text;
}

// Each time its field takes its size, this child of the field makes the placeholder fit that
// width: the field's type shrinks a pixel at a time, down to kSmallestPlaceholderPx, through the
// field's own style sheet, which outranks the page's. A face that draws a little wider than
// another (hinted advances on Windows) would otherwise end the instruction in an ellipsis. Goes
// with the field.
class PlaceholderFit : public QObject {
 public:
  PlaceholderFit(QLineEdit* field, int smallest_px) : QObject(field), smallest_px_(smallest_px) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      if (auto* field = qobject_cast<QLineEdit*>(watched)) fit(*field);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void fit(QLineEdit& field) const {
    const QString text = field.placeholderText();
    if (text.isEmpty()) return;
    field.ensurePolished();
    const int room = std::min(placeholder_room(field, true), placeholder_room(field, false));
    QFont font = field.font();
    if (room <= 0 || fits(font, text, room)) return;
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > smallest_px_) {
      font.setPixelSize(--pixels);
      if (fits(font, text, room)) break;
    }
    field.setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; }").arg(pixels));
  }

  int smallest_px_;
};

// Moves every item of `grid` one row down, leaving its first row free.
void free_first_row(QGridLayout* grid) {
  struct Placed {
    QLayoutItem* item;
    int row, column, rows, columns;
    Qt::Alignment alignment;
  };
  std::vector<Placed> placed;
  while (grid->count() > 0) {
    Placed p{};
    grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
    p.item = grid->takeAt(0);
    p.alignment = p.item->alignment();
    placed.push_back(p);
  }
  for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns, p.alignment);
}

// The box's title as a heading across its top, in the dialogs' heading style: the kiosk's boxes
// have no title bar. The box keeps its window title, by which it is known.
void add_box_heading(QMessageBox& box, int width) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr || box.windowTitle().isEmpty()) return;
  if (box.findChild<QLabel*>(QStringLiteral("DialogHeading"), Qt::FindDirectChildrenOnly) != nullptr) return;
  auto* heading = new QLabel(box.windowTitle(), &box);
  heading->setObjectName(QStringLiteral("DialogHeading"));
  heading->setTextFormat(Qt::PlainText);
  heading->setContentsMargins(0, 0, 0, 10);  // air between it and the icon below
  fit_wrapped_text(heading, width);
  free_first_row(grid);
  grid->addWidget(heading, 0, 0, 1, std::max(1, grid->columnCount()), Qt::AlignLeft);
}

// The widest the toolkit lets a message box be on a screen `screen_width` pixels wide: it fixes the
// box's width itself whenever the box is shown, and what is wider is cut.
int toolkit_box_ceiling(int screen_width) {
  return screen_width <= 1024 ? screen_width : std::min(screen_width - 480, 1000);
}

// Puts a label of our own where the box's text label stands, with its text. The box's own label is
// sized again by the box whenever it is shown, by limits of its own: a text that the box finds
// narrow enough is set back to one line, and cut at the label's edge once the label is narrower
// than that line (every long message on a screen of 1024 px or less). Ours keeps the size it is
// given. The box's own label stays, hidden, and still holds the box's text().
QLabel* take_over_text(QMessageBox& box, QGridLayout& grid) {
  if (auto* taken = box.findChild<QLabel*>(QStringLiteral("BoxText"), Qt::FindDirectChildrenOnly)) return taken;
  auto* own = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  const int index = own != nullptr ? grid.indexOf(own) : -1;
  if (index < 0) return nullptr;
  int row = 0, column = 0, rows = 1, columns = 1;
  grid.getItemPosition(index, &row, &column, &rows, &columns);
  const Qt::Alignment alignment = grid.itemAt(index)->alignment();
  auto* text = new QLabel(own->text(), &box);
  text->setObjectName(QStringLiteral("BoxText"));
  text->setTextFormat(box.textFormat());
  text->setAlignment(own->alignment());
  text->setTextInteractionFlags(Qt::NoTextInteraction);
  grid.removeWidget(own);
  own->hide();
  grid.addWidget(text, row, column, rows, columns, alignment);
  return text;
}

// Puts the kiosk's own picture of the box's kind where the box's icon stands, two lines of its
// text high: the toolkit's icon is the platform theme's, a small picture in another look. The
// box's own icon label stays, hidden; the box keeps its icon(), by which it is known.
void take_over_icon(QMessageBox& box, QGridLayout& grid, QLabel& text, ReadingAids aids) {
  if (box.icon() == QMessageBox::NoIcon) return;
  text.ensurePolished();  // its type is the style sheet's
  if (box.findChild<QLabel*>(QStringLiteral("BoxIcon"), Qt::FindDirectChildrenOnly) != nullptr) return;
  auto* own = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  const int index = own != nullptr ? grid.indexOf(own) : -1;
  if (index < 0) return;
  int row = 0, column = 0, rows = 1, columns = 1;
  grid.getItemPosition(index, &row, &column, &rows, &columns);
  const int size = 2 * text.fontMetrics().height();
  auto* icon = new QLabel(&box);
  icon->setObjectName(QStringLiteral("BoxIcon"));
  icon->setPixmap(box_icon_picture(box.icon(), size, box.devicePixelRatioF(), aids));
  icon->setFixedSize(size, size);
  grid.removeWidget(own);
  own->hide();
  grid.addWidget(icon, row, column, rows, columns, Qt::AlignTop | Qt::AlignHCenter);
}

// The lines `label` takes for `text` at `width`, counted in the height of the whole text on one
// line (a line of Chinese, drawn in the fallback face, is taller than one of Latin letters).
int lines_at(QLabel& label, const QString& text, int width) {
  label.setText(text);
  label.setWordWrap(false);
  const int one_line = label.sizeHint().height();
  constexpr int kFar = 100000;
  const int line = std::max(1, label.fontMetrics().boundingRect(QRect(0, 0, kFar, kFar), Qt::AlignLeft, text).height());
  label.setWordWrap(true);
  const int wrapped = label.heightForWidth(width) - (one_line - line);
  return qRound(static_cast<double>(wrapped) / line);
}

}  // namespace

QRect usable_screen_area(const QScreen* screen) {
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return screen->availableGeometry().marginsRemoved(
      QMargins(kScreenEdgeMargin, kScreenEdgeMargin, kScreenEdgeMargin, kScreenEdgeMargin));
}

QString with_break_opportunities(const QString& text, const QFontMetrics& metrics, int width) {
  QString result;
  result.reserve(text.size());
  QString run;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (is_break_opportunity(c)) {
      result += run;
      result += c;
      run.clear();
      continue;
    }
    run += c;
    // Never between the two halves of a surrogate pair.
    const bool pair_follows = c.isHighSurrogate() && i + 1 < text.size();
    if (!pair_follows && run.size() > 1 && metrics.horizontalAdvance(run) > width) {
      run.chop(c.isLowSurrogate() ? 2 : 1);
      result += run;
      result += kZeroWidthSpace;
      run = text.mid(c.isLowSurrogate() ? i - 1 : i, c.isLowSurrogate() ? 2 : 1);
    }
  }
  result += run;
  return result;
}

void fit_wrapped_text(QLabel* label, int max_width) {
  if (label == nullptr) return;
  label->ensurePolished();  // the style sheet's font and padding decide the size
  // A label measures a wrapped text at no less than its minimum width: the size of an earlier fit
  // (or the style's min-width) would make a narrower fit keep the lines of the wider one.
  label->setMinimumSize(0, 0);
  label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QMargins margins = label->contentsMargins();
  const int frame = 2 * label->frameWidth() + margins.left() + margins.right();
  const int text_room = std::max(1, max_width - frame);
  const QString broken = with_break_opportunities(label->text(), label->fontMetrics(), text_room);
  if (broken != label->text()) label->setText(broken);
  label->setWordWrap(false);
  const int natural = label->sizeHint().width();
  label->setWordWrap(true);
  const int width = std::min(natural, max_width);
  label->setFixedSize(width, label->heightForWidth(width));
}

void give_placeholder_full_contrast(QLineEdit* field, ReadingAids aids) {
  if (field != nullptr) new PlaceholderInk(field, aids.high_contrast ? kHighContrastPlaceholderInk : kPlaceholderInk);
}

void fit_placeholder(QLineEdit* field, int smallest_px) {
  if (field != nullptr) new PlaceholderFit(field, smallest_px);
}

void make_box_readable(QMessageBox& box, ReadingAids aids) {
  // A box without buttons gets its standard OK only when it is shown; added now, it counts in the
  // size by which the box is placed on the screen.
  if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
  box.ensurePolished();
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QLabel* text = take_over_text(box, *grid);
  if (text == nullptr) return;

  // The box, its icon and margins counted, stays inside the usable area of its screen and within
  // what the toolkit lets it be there.
  const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  int box_room = kReadableTextWidth * 2;
  if (screen != nullptr) {
    box_room = std::min(usable_screen_area(screen).width(), toolkit_box_ceiling(screen->availableGeometry().width()));
  }
  take_over_icon(box, *grid, *text, aids);
  fit_wrapped_text(text, kReadableTextWidth);
  grid->activate();
  const int around_text = grid->totalMinimumSize().width() - text->width();
  constexpr int kNarrowestText = 200;
  const int text_room = std::max(kNarrowestText, std::min(kReadableTextWidth, box_room - around_text));
  if (text->width() > text_room) fit_wrapped_text(text, text_room);
  add_box_heading(box, text_room);
}

void fit_dialog_to_screen_height(QDialog& dialog) {
  QLayout* top = dialog.layout();
  if (top == nullptr) return;
  const int room = usable_screen_area(dialog.screen()).height();
  if (room <= 0 || dialog.sizeHint().height() <= room) return;
  constexpr int kCloseSpacing = 2;
  constexpr int kCloseMargin = 6;
  std::vector<QLayout*> layouts{top};
  while (!layouts.empty()) {
    QLayout* layout = layouts.back();
    layouts.pop_back();
    layout->setSpacing(kCloseSpacing);
    for (int i = 0; i < layout->count(); ++i) {
      if (QLayout* nested = layout->itemAt(i)->layout()) layouts.push_back(nested);
    }
  }
  top->setContentsMargins(kCloseMargin, kCloseMargin, kCloseMargin, kCloseMargin);

  // Still too tall (large text on a 600-row display): its keys are drawn lower, all alike, a pixel
  // at a time, never below what a fingertip needs.
  constexpr int kFingertipPx = 44;
  QList<QPushButton*> keys;
  for (QPushButton* key : dialog.findChildren<QPushButton*>()) {
    if (key->minimumHeight() == key->maximumHeight() && key->maximumHeight() > kFingertipPx) keys << key;
  }
  while (dialog.sizeHint().height() > room) {
    bool lowered = false;
    for (QPushButton* key : std::as_const(keys)) {
      if (key->maximumHeight() <= kFingertipPx) continue;
      key->setFixedHeight(key->maximumHeight() - 1);
      lowered = true;
    }
    if (!lowered) break;
    top->invalidate();
  }
}

void fit_title(QLabel* title, const QString& welcome, const QString& store_name, int width, int smallest_px) {
  if (title == nullptr) return;
  title->setTextFormat(Qt::PlainText);
  title->ensurePolished();  // the page's style sheet gives the type to start from, and the padding
  // A label measures a wrapped text at no less than its minimum width.
  title->setMinimumSize(0, 0);
  const QMargins margins = title->contentsMargins();
  const int room = std::max(1, width - 2 * title->frameWidth() - margins.left() - margins.right());
  // Measured on the label itself, as it will wrap the text. Its type is made smaller through its
  // own style sheet, which outranks the page's (a font set directly yields to a style sheet's).
  const auto two_lines = [&](const QString& text) -> std::optional<QString> {
    const QString broken = with_break_opportunities(text, title->fontMetrics(), room);
    if (lines_at(*title, broken, width) > 2) return std::nullopt;
    return broken;
  };
  const QString whole = fill_placeholders(welcome, {store_name});

  int pixels = QFontInfo(title->font()).pixelSize();
  std::optional<QString> shown = two_lines(whole);
  while (!shown && pixels > smallest_px) {
    title->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(--pixels));
    shown = two_lines(whole);
  }
  if (!shown) {
    // The longest beginning of the store's name that still leaves the whole welcome on two lines.
    const auto with_name_cut = [&](qsizetype kept) {
      if (kept > 0 && store_name[kept - 1].isHighSurrogate()) --kept;
      return two_lines(fill_placeholders(welcome, {store_name.left(kept).trimmed() + QChar(0x2026)}));
    };
    qsizetype fits = 0;
    qsizetype too_long = store_name.size();
    while (too_long - fits > 1) {
      const qsizetype middle = (fits + too_long) / 2;
      (with_name_cut(middle) ? fits : too_long) = middle;
    }
    shown = with_name_cut(fits);
    if (!shown) shown = fill_placeholders(welcome, {QString(QChar(0x2026))});
  }
  title->setText(*shown);
  title->setWordWrap(true);
}

}  // namespace kiosk
