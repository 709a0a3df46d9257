// One kiosk recording check-ins as fast as it can, for the two-process counter test.
//   checkin_counter_worker <configuration.json> <store id> <count>
// Waits for one line on standard input (so that two workers start together), then records
// <count> check-ins of a new customer for the store through insert_checkin_record and prints the
// number each one got, one per line: the number, "None" when the counter gave none, or "FAILED"
// when the record was not written. Exit status 0 when every record was written with a number.
#include "checkin/checkin_processor.h"
#include "checkin/checkin_recording.h"
#include "checkin/patient.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::cerr << "usage: checkin_counter_worker <configuration.json> <store id> <count>\n";
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  const kiosk::CheckInProcessor::Config config =
      kiosk::CheckInProcessor::Config::parse(file.readAll().toStdString(), nullptr, false);
  if (config.is_discarded()) {
    std::cerr << "not JSON: " << argv[1] << "\n";
    return 2;
  }
  const QString store_id = QString::fromLocal8Bit(argv[2]);
  const int count = std::stoi(argv[3]);

  const kiosk::CheckInProcessor processor(config, store_id);
  const kiosk::Patient patient = kiosk::Patient::new_customer(
      QStringLiteral("Ana"), QStringLiteral("Diaz"), QStringLiteral("03/07/1985"), QStringLiteral("5551234567"));

  std::string go;
  std::getline(std::cin, go);

  bool all_numbered = true;
  for (int i = 0; i < count; ++i) {
    const auto [success, number] =
        kiosk::insert_checkin_record(processor, patient, store_id, QStringLiteral("new customer kiosk checkin"));
    if (!success) {
      std::cout << "FAILED\n";
      all_numbered = false;
    } else if (!number) {
      std::cout << "None\n";
      all_numbered = false;
    } else {
      std::cout << *number << "\n";
    }
  }
  std::cout.flush();
  return all_numbered ? 0 : 1;
}
