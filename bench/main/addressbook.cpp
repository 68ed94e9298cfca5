// The main of the address-book benchmarks: an offscreen widget application, which the contact
// photos' form needs, around the address book's set-up.
#include "AddressBookBenchMain.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return RunAddressBookBenchmarks<QApplication>(argc, argv);
}
