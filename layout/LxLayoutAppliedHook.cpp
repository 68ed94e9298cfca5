/*
 * Keeps one settle function for the whole program in a function-local static, so installing swaps
 * the pointer and returns the old one.
 */
#include "layout/LxLayoutAppliedHook.h"

namespace {
LxLayoutAppliedHook::Settle& Current()
{
    static LxLayoutAppliedHook::Settle settle = nullptr;
    return settle;
}
}  // namespace

LxLayoutAppliedHook::Settle LxLayoutAppliedHook::Install(Settle settle)
{
    const Settle previous = Current();
    Current() = settle;
    return previous;
}

LxLayoutAppliedHook::Settle LxLayoutAppliedHook::Installed()
{
    return Current();
}
