// The main of the graphics benchmarks: an offscreen GUI application around the run.
#include "GuiBenchMain.h"

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
