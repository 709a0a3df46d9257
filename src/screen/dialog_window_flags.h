#pragma once
// The window flags of the kiosk's boxes and dialogs: every QDialog and QMessageBox of the screen
// is made with one of these two. Constants only.

#include <Qt>

namespace kiosk {

// A window whose parent lies inside a scene (the page drawn scaled, scaled_design_view.h) is
// taken into that scene when it is made, where it would be neither modal nor allowed past the
// page's edge; these keep each box a window of its own. Frameless, as the main window is: each
// box shows its title as a heading inside, so a system's title bar (Windows draws one on every
// dialog) would only repeat it, offer a close button and let a customer drag the box away from
// where it belongs.
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget;
// Message boxes also keep the size they give themselves.
inline constexpr Qt::WindowFlags kBoxWindowFlags = kDialogWindowFlags | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace kiosk
