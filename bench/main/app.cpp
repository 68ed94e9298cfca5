// The main of the application's benchmarks: the layout set-up around an offscreen widget
// application, always with the fixed test fonts (the thumbnails draw text).
#include "LayoutBenchMain.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 1);
    return RunLayoutBenchmarks<QApplication>(argc, argv, "bench_app");
}
