/*
 * Gives each thread its own LxTextScratch, created on first use.
 */
#include "platform/text/LxTextScratch.h"

LxTextScratch& LxTextScratch::ForThread()
{
    thread_local LxTextScratch scratch;
    return scratch;
}
