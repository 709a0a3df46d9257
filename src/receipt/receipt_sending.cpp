#include "receipt/receipt_sending.h"

#include <QThread>

#include <atomic>
#include <utility>

namespace kiosk {
namespace {

std::atomic<int> receipts_sending{0};

}  // namespace

ReceiptSending::ReceiptSending(QString host, long long port, std::vector<QByteArray> writes, PrintOptions options) {
  // A QThread rather than a bare std::thread: the socket's notifiers need a thread that Qt
  // started. The socket is made, used and closed on that thread alone.
  thread_.reset(QThread::create(
      [this, host = std::move(host), port, writes = std::move(writes), options = std::move(options)] {
        outcome_ = send_to_printer(host, port, writes, options);
        --receipts_sending;
      }));
  ++receipts_sending;
  thread_->start();
}

ReceiptSending::~ReceiptSending() { thread_->wait(); }

int ReceiptSending::sending_now() { return receipts_sending.load(); }

PrintOutcome ReceiptSending::wait() {
  thread_->wait();
  return outcome_;
}

}  // namespace kiosk
