#include "screen/home_page.h"

#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"

#include "screen/entry_text.h"
#include "screen/readable_text.h"
#include "screen/reading_aids.h"
#include "shell/log.h"
#include "shell/shown_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace kiosk {
namespace {

struct LanguageButton {
  const char16_t* label;  // fixed, never translated
  const char* code;
};
constexpr std::array<LanguageButton, 4> kLanguageButtons = {{
    {u"English", "en"},
    {u"简体中文", "sch"},
    {u"繁體中文", "tch"},
    {u"Español", "es"},
}};

// Number-pad keys row by row; the last key is the translated "Back".
constexpr std::array<const char*, 11> kNumpadDigits = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "-"};

// 64 design pixels high, so that drawn at 0.74 of the design (the landscape page on a 1024 x 768
// display) they still give a fingertip its 44 x 44 px.
constexpr QSize kLanguageButtonSize(116, 64);
// As high as the language buttons beside them; as wide as their words need, at least this.
constexpr QSize kAidSwitchMinimum(150, 64);
constexpr int kLogoWidth = 200;
constexpr int kAudioButtonSpacing = 24;
constexpr int kLogoHeight = 100;
// What the input group's frame and padding take of the page's width (style.qss), with air.
constexpr int kInputGroupSides = 48;

// The sizes that differ between the two layouts. Portrait has the height to spare: its keys and
// buttons are larger than landscape's, never smaller.
struct PartSizes {
  int main_input_height;
  int main_input_width;  // 0: as wide as the input group lets it be
  QSize answer_button;   // Submit and Clear
  int answer_point_size;
  QSize numpad_key;
  int numpad_point_size;
  int numpad_spacing;
};

PartSizes sizes_for(PageLayout layout, ReadingAids aids) {
  PartSizes sizes = layout == PageLayout::portrait ? PartSizes{80, 0, QSize(240, 80), 16, QSize(220, 130), 24, 24}
                                                   : PartSizes{60, 600, QSize(150, 64), 14, QSize(100, 80), 18, 20};
  if (aids.large_text) {
    sizes.answer_point_size = text_size(sizes.answer_point_size, aids);
    sizes.numpad_point_size = text_size(sizes.numpad_point_size, aids);
    // The landscape page has width to spare beside the number pad, not height: wider keys hold
    // the larger "Back" in every language, and the rows close up a little.
    if (layout == PageLayout::landscape) {
      sizes.answer_button = QSize(170, 64);
      sizes.numpad_key = QSize(124, 80);
      sizes.numpad_spacing = 12;
    }
  }
  return sizes;
}

// A switch of one reading aid: checkable, checked while its aid is on.
QPushButton* new_aid_switch(CheckInKiosk& kiosk, const char* key, const char* object_name, bool on) {
  auto* button = new QPushButton(kiosk.translate(QString::fromUtf8(key)), &kiosk);
  button->setObjectName(QString::fromLatin1(object_name));
  button->setFont(page_font(kiosk, 12, true));
  button->setCheckable(true);
  button->setChecked(on);
  // Lets the style sheet mark an aid that is on, as it marks the language in force.
  button->setProperty("current", on);
  button->setMinimumSize(kAidSwitchMinimum);
  return button;
}

}  // namespace

int page_content_width(const CheckInKiosk& kiosk) {
  const QMargins margins = kiosk.main_layout != nullptr ? kiosk.main_layout->contentsMargins() : QMargins();
  return page_design(kiosk.page_layout).screen.width() - margins.left() - margins.right();
}

QFont page_font(const CheckInKiosk& kiosk, int point_size, bool bold) {
  return get_font(text_size(point_size, kiosk.reading_aids), bold);
}

QFont get_font(int point_size, bool bold) {
  // Only the size (and bold when asked) is set, so every other property comes from the parent.
  QFont font;
  font.setPointSize(point_size);
  if (bold) font.setBold(true);
  return font;
}

void clear_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deferred: the language button whose click started the rebuild is still in its click
      // handler. Hidden now, so the old page cannot show through until the loop turns.
      widget->hide();
      widget->deleteLater();
      delete item;
    } else if (QLayout* nested = item->layout()) {
      clear_layout(nested);
      delete nested;
    } else {
      delete item;
    }
  }
}

QHBoxLayout* create_top_row(CheckInKiosk& kiosk) {
  auto* top_layout = new QHBoxLayout();
  auto* logo_label = new QLabel(&kiosk);
  logo_label->setObjectName(QStringLiteral("LogoLabel"));  // for the high-contrast palette's plate
  const QPixmap logo(kiosk.logo_image_path);
  if (logo.isNull()) {
    logo_label->setText(QStringLiteral("Logo not found"));
  } else {
    logo_label->setPixmap(logo.scaled(kLogoWidth, kLogoHeight, Qt::KeepAspectRatio));
  }
  top_layout->addWidget(logo_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
  top_layout->addStretch(1);

  // The audio guidance for a customer who cannot read the screen (F1 does the same).
  auto* audio_button = new QPushButton(kiosk.translate(QStringLiteral("Audio")), &kiosk);
  audio_button->setObjectName(QStringLiteral("AudioButton"));
  audio_button->setFont(page_font(kiosk, 12));
  audio_button->setFixedSize(kLanguageButtonSize);
  QObject::connect(audio_button, &QPushButton::clicked, &kiosk, [&kiosk] {
    if (kiosk.audio_guide != nullptr) kiosk.audio_guide->start();
  });
  top_layout->addWidget(audio_button, 0, Qt::AlignVCenter);
  top_layout->addSpacing(kAudioButtonSpacing);

  auto* language_layout = new QVBoxLayout();
  auto* languages_label = new QLabel(kiosk.translate(QStringLiteral("Language / 语言 / idioma:")), &kiosk);
  languages_label->setObjectName(QStringLiteral("LanguagesLabel"));
  languages_label->setFont(page_font(kiosk, 12));
  language_layout->addWidget(languages_label);
  auto* language_buttons_layout = new QHBoxLayout();
  for (const LanguageButton& entry : kLanguageButtons) {
    auto* button = new QPushButton(QString::fromUtf16(entry.label), &kiosk);
    button->setObjectName(QStringLiteral("LanguageButton"));
    button->setFont(page_font(kiosk, 12));
    // Above the 44 x 44 px a fingertip needs, and wide enough for each label in its own script.
    button->setFixedSize(kLanguageButtonSize);
    const QString code = QString::fromLatin1(entry.code);
    // Lets the style sheet mark the language in force.
    button->setProperty("current", code == kiosk.current_language);
    QObject::connect(button, &QPushButton::clicked, &kiosk, [&kiosk, code] { kiosk.change_language(code); });
    language_buttons_layout->addWidget(button);
  }
  language_layout->addLayout(language_buttons_layout);
  top_layout->addLayout(language_layout);
  return top_layout;
}

QHBoxLayout* create_reading_aid_switches(CheckInKiosk& kiosk) {
  auto* row = new QHBoxLayout();
  const ReadingAids aids = kiosk.reading_aids;
  QPushButton* large = new_aid_switch(kiosk, "Large text", "LargeTextButton", aids.large_text);
  QPushButton* contrast = new_aid_switch(kiosk, "High contrast", "HighContrastButton", aids.high_contrast);
  // Read when tapped, not when built: each switch changes its own aid and keeps the other.
  QObject::connect(large, &QPushButton::clicked, &kiosk, [&kiosk] {
    ReadingAids changed = kiosk.reading_aids;
    changed.large_text = !changed.large_text;
    kiosk.set_reading_aids(changed);
  });
  QObject::connect(contrast, &QPushButton::clicked, &kiosk, [&kiosk] {
    ReadingAids changed = kiosk.reading_aids;
    changed.high_contrast = !changed.high_contrast;
    kiosk.set_reading_aids(changed);
  });
  row->addWidget(large);
  row->addWidget(contrast);
  return row;
}

QLabel* create_title(CheckInKiosk& kiosk) {
  auto* title_label = new QLabel(&kiosk);
  title_label->setObjectName(QStringLiteral("title_label"));
  title_label->setAlignment(Qt::AlignCenter);
  // Any store name: on two lines at most, in smaller type if need be, the welcome always whole.
  // The name comes from the configuration: shown as text that cannot turn the welcome around.
  fit_title(title_label, kiosk.translate(QStringLiteral("Welcome to Brindlow Drugs {0}")),
            shown_text(kiosk.store_name), page_content_width(kiosk),
            text_size(kSmallestTitlePx, kiosk.reading_aids));
  return title_label;
}

HomePageInput create_input_group(CheckInKiosk& kiosk) {
  const PartSizes sizes = sizes_for(kiosk.page_layout, kiosk.reading_aids);
  HomePageInput parts;
  parts.group = new QGroupBox(&kiosk);
  parts.group->setAlignment(Qt::AlignHCenter);
  parts.group->setFont(page_font(kiosk, 14, true));
  auto* input_layout = new QVBoxLayout(parts.group);
  const QString instruction = kiosk.translate(QStringLiteral("Scan Barcode, Pickup Code, or Date Of Birth (MMDDYYYY)"));
  if (kiosk.reading_aids.large_text) {
    parts.instruction = new QLabel(instruction, parts.group);
    parts.instruction->setObjectName(QStringLiteral("InputInstruction"));
    parts.instruction->setTextFormat(Qt::PlainText);
    parts.instruction->setAlignment(Qt::AlignCenter);
    const int width = sizes.main_input_width > 0 ? sizes.main_input_width : page_content_width(kiosk) - kInputGroupSides;
    fit_wrapped_text(parts.instruction, width);
    input_layout->addWidget(parts.instruction, 0, Qt::AlignHCenter);
  }
  parts.main_input = new QLineEdit(parts.group);
  parts.main_input->setObjectName(QStringLiteral("InputBox"));
  parts.main_input->setInputMethodHints(Qt::ImhNone);
  if (!kiosk.reading_aids.large_text) parts.main_input->setPlaceholderText(instruction);
  parts.main_input->setFixedHeight(sizes.main_input_height);
  if (sizes.main_input_width > 0) parts.main_input->setFixedWidth(sizes.main_input_width);
  parts.main_input->setFont(page_font(kiosk, 16));
  give_placeholder_full_contrast(parts.main_input, kiosk.reading_aids);
  fit_placeholder(parts.main_input, text_size(kSmallestPlaceholderPx, kiosk.reading_aids));
  if (sizes.main_input_width > 0) {
    input_layout->addWidget(parts.main_input, 0, Qt::AlignHCenter);
  } else {
    input_layout->addWidget(parts.main_input);
  }
  auto* button_layout = new QHBoxLayout();
  parts.submit = new QPushButton(kiosk.translate(QStringLiteral("Submit")), parts.group);
  parts.clear = new QPushButton(kiosk.translate(QStringLiteral("Clear")), parts.group);
  // Not one of the fixed hooks, but the style sheet needs it to make Submit the one green key.
  parts.submit->setObjectName(QStringLiteral("SubmitButton"));
  for (QPushButton* button : {parts.submit, parts.clear}) {
    button->setFixedSize(sizes.answer_button);
    button->setFont(get_font(sizes.answer_point_size, true));
    button_layout->addWidget(button);
  }
  input_layout->addLayout(button_layout);
  return parts;
}

QGroupBox* create_numpad_group(CheckInKiosk& kiosk, QMap<QString, QPointer<QPushButton>>& keys) {
  const PartSizes sizes = sizes_for(kiosk.page_layout, kiosk.reading_aids);
  auto* numpad_group = new QGroupBox(kiosk.translate(QStringLiteral("Number Pad")), &kiosk);
  numpad_group->setAlignment(Qt::AlignHCenter);
  numpad_group->setFont(page_font(kiosk, 20, true));
  auto* numpad_layout = new QGridLayout(numpad_group);
  numpad_layout->setSpacing(sizes.numpad_spacing);
  keys.clear();
  QStringList labels;
  for (const char* digit : kNumpadDigits) labels << QString::fromLatin1(digit);
  labels << kiosk.translate(QStringLiteral("Back"));
  for (int i = 0; i < labels.size(); ++i) {
    auto* key = new QPushButton(labels[i], numpad_group);
    key->setFixedSize(sizes.numpad_key);
    key->setFont(get_font(sizes.numpad_point_size));
    numpad_layout->addWidget(key, i / 3, i % 3);
    keys.insert(labels[i], key);
  }
  return numpad_group;
}

QLabel* create_footer(CheckInKiosk& kiosk) {
  // The version is for staff and support, so it is the same in every language.
  auto* footer_label = new QLabel(QStringLiteral("Version ") + kiosk.current_version, &kiosk);
  footer_label->setObjectName(QStringLiteral("FooterLabel"));
  footer_label->setAlignment(Qt::AlignCenter);
  return footer_label;
}

}  // namespace kiosk
