// The main of the text benchmarks: the layout set-up (test fonts, resource library, a profile of
// its own, the printer models) around an offscreen GUI application: merge fields need them.
#include "LayoutBenchMain.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    return RunLayoutBenchmarks<QGuiApplication>(argc, argv, "bench_text");
}
