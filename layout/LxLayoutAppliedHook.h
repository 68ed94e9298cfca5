// The text-bearing objects live above this folder; after a layout style has been applied the
// document gives each of them the chance to settle (fit its text, refresh its fonts) through
// this interface.
#pragma once

class LxLayoutAppliedHook {
public:
    virtual ~LxLayoutAppliedHook() = default;
    // Called once for every text-bearing object of the page after a layout style was applied.
    virtual int OnLayoutApplied() = 0;
};
