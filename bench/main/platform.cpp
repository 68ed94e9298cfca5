// The main of the platform benchmarks: an offscreen GUI application for the drawing context,
// and the fixed test fonts for the text layer when the build has them.
#include "GuiBenchMain.h"

#include <QFile>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (QFile::exists(QStringLiteral(CARDENO_TEST_FONTS_CONF)))
        setenv("FONTCONFIG_FILE", CARDENO_TEST_FONTS_CONF, 0);
    return RunGuiBenchmarks(argc, argv);
}
