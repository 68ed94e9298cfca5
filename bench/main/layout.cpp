// The main of the layout benchmarks: the layout set-up around an offscreen widget application,
// and every message answered with OK (no printer installed, and so on).
#include "LayoutBenchMain.h"
#include "platform/LxMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    return RunLayoutBenchmarks<QApplication>(argc, argv, "bench_layout");
}
