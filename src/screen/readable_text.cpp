#include "screen/readable_text.h"

#include <QFontMetrics>
#include <QColor>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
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

// Style sheets (which cannot name the placeholder's colour in this Qt) set the field's palette
// again whenever they polish it; this child of the field puts the placeholder's ink back each
// time. Goes with the field.
class PlaceholderInk : public QObject {
 public:
  explicit PlaceholderInk(QLineEdit* field) : QObject(field) {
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
  static void apply(QLineEdit* field) {
    if (field->palette().color(QPalette::PlaceholderText) == kPlaceholderInk) return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, kPlaceholderInk);
    field->setPalette(palette);
  }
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
  explicit PlaceholderFit(QLineEdit* field) : QObject(field) { field->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      if (auto* field = qobject_cast<QLineEdit*>(watched)) fit(*field);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void fit(QLineEdit& field) {
    const QString text = field.placeholderText();
    if (text.isEmpty()) return;
    field.ensurePolished();
    const int room = std::min(placeholder_room(field, true), placeholder_room(field, false));
    QFont font = field.font();
    if (room <= 0 || fits(font, text, room)) return;
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > kSmallestPlaceholderPx) {
      font.setPixelSize(--pixels);
      if (fits(font, text, room)) break;
    }
    field.setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; }").arg(pixels));
  }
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

}  // namespace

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

void give_placeholder_full_contrast(QLineEdit* field) {
  if (field != nullptr) new PlaceholderInk(field);
}

void fit_placeholder(QLineEdit* field) {
  if (field != nullptr) new PlaceholderFit(field);
}

void make_box_readable(QMessageBox& box) {
  // A box without buttons gets its standard OK only when it is shown; added now, it counts in the
  // size by which the box is placed on the screen.
  if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
  box.ensurePolished();
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr) return;
  // The box's own sizing measures its text on one line and wraps it only past a limit of its
  // choosing; a label of fixed, fitting size leaves it nothing to cut.
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setMinimumWidth(0);
  // The box itself never grows wider than its screen less 480 px; beyond that it would break the
  // text anywhere and cut it. The icon and the margins need about 120 px of that.
  int width = kReadableTextWidth;
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() - 600);
  fit_wrapped_text(label, std::max(width, 200));
  add_box_heading(box, std::max(width, 200));
}

}  // namespace kiosk
