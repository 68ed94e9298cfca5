// The realised fonts of the process, keyed by file, index, size, character width and
// synthetic style, so that shaping the same font again costs a lookup. Internal to the text
// layer; UI thread only.
#pragma once

#include "platform/text/LxFontInstance.h"

#include <memory>

class LxFontCache {
public:
    // The instance for `key`, created on first use; null when the file is not a font.
    static std::shared_ptr<LxFontInstance> Instance(const LxFontInstance::Key& key);
    // Drops every cached instance and face (instances still held elsewhere stay valid).
    static void Clear();
    // Changes with every Clear(), so that what refers to cached instances can tell.
    static int Epoch();
    static int InstanceCount();

    // Instances kept beyond those in use; the least recently used one goes first.
    static constexpr int kCapacity = 64;
};
