// The main of the database benchmarks: an offscreen widget application, which the grid needs.
#include "GuiBenchMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return RunGuiBenchmarks<QApplication>(argc, argv);
}
