// Cancelling each dialog of each path: the flow ends, quietly where nothing says otherwise, and
// nobody is checked in.
#include "e2e/kiosk_end_to_end.h"

namespace kiosk::testing {
namespace {

using CancelledDialogs = KioskEndToEnd;

// Both registration cancel cases compare the error box with this text exactly, line break
// included, so a change of wording on the screen must be repeated here.
const char* const kRegistrationCancelled =
    "New customer registration cancelled.\nTo check in, please start again, or see the pharmacy staff.";

// All cases run on one screen, one after another, so each must leave it ready for the next. Two
// quiet cases in a row also show that the entry is replaced: if the first "1001" stayed, the
// second would read "10011001" and fail the comparison with the entry.
TEST_F(CancelledDialogs, EveryCancelEndsWithoutACheckin) {
  struct Step {
    const char* title;
    ModalAnswerer::Action answer;
  };
  struct Case {
    const char* name;
    const char* entry;
    std::vector<Step> steps;
    const char* message;  // nullptr: none, and the main input keeps its text
  };
  const ModalAnswerer::Action no = ModalAnswerer::click_button("No");
  const ModalAnswerer::Action cancel = ModalAnswerer::click_button("Cancel");
  const ModalAnswerer::Action escape = ModalAnswerer::press_escape();
  const ModalAnswerer::Action close = ModalAnswerer::reject();
  // The entry picks the first dialog: "1001" asks for the birth year, "01021990" for the phone
  // digits. The digits typed then pick the branch: 1990 and 1234 match a customer and reach the
  // confirmation, while 1991 leads to the address number and 0000 to the new-customer question.
  const Case cases[] = {
      {"birth year, Cancel", "1001", {{"Enter Birth Year", cancel}}, nullptr},
      {"birth year, Escape", "1001", {{"Enter Birth Year", escape}}, nullptr},
      {"birth year, closed", "1001", {{"Enter Birth Year", close}}, nullptr},
      {"address after year, Cancel",
       "1001",
       {{"Enter Birth Year", type_on_keypad("1991")}, {"Enter Address Number", cancel}},
       nullptr},
      {"phone, Cancel", "01021990", {{"Enter Phone Number", cancel}}, nullptr},
      {"phone, Escape", "01021990", {{"Enter Phone Number", escape}}, nullptr},
      {"address after phone, Escape",
       "01021990",
       {{"Enter Phone Number", type_on_keypad("0000")}, {"New Customer?", no}, {"Enter Address Number", escape}},
       nullptr},
      {"registration, Cancel",
       "01021990",
       {{"Enter Phone Number", type_on_keypad("0000")},
        {"New Customer?", ModalAnswerer::click_button("Yes")},
        {"New Customer Information", cancel}},
       kRegistrationCancelled},
      {"registration, Escape",
       "01021990",
       {{"Enter Phone Number", type_on_keypad("0000")},
        {"New Customer?", ModalAnswerer::click_button("Yes")},
        {"New Customer Information", escape}},
       kRegistrationCancelled},
      {"confirmation, No", "01021990",
       {{"Enter Phone Number", type_on_keypad("1234")}, {"Confirm Customer Information", no}},
       "Check-in cancelled. Please try again or contact staff."},
      {"confirmation, closed", "1001",
       {{"Enter Birth Year", type_on_keypad("1990")}, {"Confirm Customer Information", close}},
       "Check-in cancelled. Please try again or contact staff."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString message;
    // Answers are queued before the scan because the dialogs open while it runs. The error box
    // comes after the last step, so its answer is queued last.
    for (const Step& step : c.steps) answerer.expect(step.title, step.answer);
    if (c.message != nullptr) answer_error(&message);
    scan(c.entry);
    EXPECT_TRUE(answerer.all_used());
    // A quiet case must end on the dialog that was cancelled; any box shown after it would be the
    // last title instead.
    EXPECT_EQ(answerer.seen_titles().last(), c.message ? "Error" : c.steps.back().title);
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
      EXPECT_TRUE(screen->kiosk().main_input->text().isEmpty());
    } else {
      EXPECT_EQ(screen->kiosk().main_input->text(), c.entry);
    }
    EXPECT_EQ(screen->kiosk().current_focused_input, screen->kiosk().main_input);
  }
  // This runs once after the loop, so a failure here does not name the case that caused it.
  expect_no_checkin();
}

}  // namespace
}  // namespace kiosk::testing
