#pragma once
// The windows of the start-up update check: the "Update Available" question, which counts as No
// when nobody answers it in time, and the small window of a download the question started, with
// its progress and a Cancel. Both open without a parent, windows of their own over the kiosk's.

#include "shell/update_check.h"

#include <QString>

#include <memory>

namespace kiosk {

// A message box (information icon, Yes and No) showing `text` as plain text; closing it is No,
// and so is `timeout_ms` without an answer (NoAnswer). Shown as the kiosk's own boxes are:
// without a frame, its title as a heading inside, its whole text wrapped within the screen, in
// the middle of the screen; `style_sheet`, the kiosk's, gives it the kiosk's look and buttons.
UpdateAnswer ask_update_question(const QString& title, const QString& text, int timeout_ms,
                                 const QString& style_sheet = {});

// Opens the download's window; it closes when the view goes.
std::unique_ptr<DownloadView> show_update_download();

}  // namespace kiosk
