#pragma once
// ReceiptSending: one receipt's bytes on their way to a network printer, sent on a thread of its
// own from construction on, so that the screen stays live while they go (the customer reads the
// success box while the receipt prints). The outcome is read with wait(); the destructor waits
// too, so the thread never outlives the object. Either wait lasts at most the printer
// connection's time limits.

#include "receipt/printer_connection.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace kiosk {

class ReceiptSending {
 public:
  // Starts send_to_printer(host, port, writes, options) at once. A status_before callable in
  // `options` runs on the sending thread.
  ReceiptSending(QString host, long long port, std::vector<QByteArray> writes, PrintOptions options);
  ~ReceiptSending();
  ReceiptSending(const ReceiptSending&) = delete;
  ReceiptSending& operator=(const ReceiptSending&) = delete;

  // Blocks until the sending has ended and gives its outcome, as send_to_printer gives it.
  PrintOutcome wait();

  // How many receipts of this process are on their way to a printer now, from any thread.
  static int sending_now();

 private:
  PrintOutcome outcome_;  // written by the thread, read only after it has finished
  std::unique_ptr<QThread> thread_;
};

}  // namespace kiosk
