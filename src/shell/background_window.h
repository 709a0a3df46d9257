#pragma once
// BackgroundWindow: the kiosk's one top-level window. Its construction runs the whole start-up;
// it owns every widget through Qt parenting and the two start-up database connections.

#include <QMainWindow>

namespace kiosk {

class BackgroundWindow : public QMainWindow {
  Q_OBJECT

 public:
  BackgroundWindow();
  ~BackgroundWindow() override;
  Q_DISABLE_COPY_MOVE(BackgroundWindow)
};

}  // namespace kiosk
