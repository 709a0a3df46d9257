#pragma once
// The home page's parts, built into the kiosk screen: the top row (logo and language buttons),
// the title, the input group with Submit and Clear, the number pad and the footer. Every widget
// is a child of the screen (or of a group in it) and lives until the page is rebuilt for another
// language. The screen connects what the parts do (CheckInKiosk::create_home_page).

#include <QFont>
#include <QMap>
#include <QPointer>
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace kiosk {

class CheckInKiosk;

// The input group: the main input ("InputBox") above Submit ("SubmitButton") and Clear.
struct HomePageInput {
  QGroupBox* group = nullptr;
  QLabel* instruction = nullptr;  // "InputInstruction", with large text only
  QLineEdit* main_input = nullptr;
  QPushButton* submit = nullptr;
  QPushButton* clear = nullptr;
};

// A font of the page's own family at `point_size`, bold when asked; every other property comes
// from the widget it is set on.
QFont get_font(int point_size, bool bold = false);
// get_font at `point_size` as the page draws it now: larger with the large-text aid.
QFont page_font(const CheckInKiosk& kiosk, int point_size, bool bold = false);

// The logo (or "Logo not found") on the left, the "Audio" button ("AudioButton", which starts
// the audio guidance) and the language label with the four language buttons on the right, the
// current language's button marked; a language button's click changes the language.
QHBoxLayout* create_top_row(CheckInKiosk& kiosk);
// The reading aids' switches, "Large text" ("LargeTextButton") and "High contrast"
// ("HighContrastButton"), each a checkable key that shows whether its aid is on; a tap turns that
// aid on or off and leaves the other as it is. Returned in a row of their own.
QHBoxLayout* create_reading_aid_switches(CheckInKiosk& kiosk);
// The width of the page inside its margins, in its layout, in design pixels.
int page_content_width(const CheckInKiosk& kiosk);

// "Welcome to Brindlow Drugs {0}" with the store's name ("title_label"), on at most two lines of
// the page's width (fit_title, readable_text.h).
QLabel* create_title(CheckInKiosk& kiosk);
// The input group, its texts in the current language, sized for the page's layout (as wide as the
// page in portrait); nothing is connected. With large text the instruction stands above the main
// input, on as many lines as it needs, instead of in it as its placeholder: no single line of the
// field could hold it at that size.
HomePageInput create_input_group(CheckInKiosk& kiosk);
// The number pad: the digits row by row, "-" and the translated "Back", each key entered in `keys`
// under its label, its keys sized for the page's layout (larger in portrait); nothing is connected.
QGroupBox* create_numpad_group(CheckInKiosk& kiosk, QMap<QString, QPointer<QPushButton>>& keys);
// "Version " and the version, the same in every language ("FooterLabel").
QLabel* create_footer(CheckInKiosk& kiosk);

// Empties `layout`: its widgets are hidden and deleted later (the language button whose click
// started a rebuild is still in its click handler), its nested layouts deleted.
void clear_layout(QLayout* layout);

}  // namespace kiosk
