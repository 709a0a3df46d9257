#pragma once
// The start-up update check: asks the update server for the latest version, offers a newer one
// and downloads it on request into "Kiosk_update.exe" in the working directory. Never fails to
// its caller; every failure is logged.

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace kiosk {

struct UpdateSettings {
  QString server_url;  // update_server_url; empty when not set
  QString password;    // update_password; never logged
  int timeout_ms = 10000;
};

class UpdateChecker {
 public:
  // `ask` shows the question and returns true for Yes; the default shows the Part's box.
  using AskUser = std::function<bool(const QString& newest_version)>;

  UpdateChecker(UpdateSettings settings, nlohmann::ordered_json current_version, AskUser ask = {});

  void check_for_updates();
  void prompt_for_update(const nlohmann::ordered_json& newest_version);
  void download_and_install_update();

 private:
  UpdateSettings settings_;
  nlohmann::ordered_json current_version_;
  AskUser ask_;
};

}  // namespace kiosk
