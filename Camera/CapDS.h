// The capture object of the camera library: lists the video-input devices, opens one of them
// and hands out its frames. The library implements it over the system's capture framework
// (CCapDSGst), and the program installs the library's maker at start-up; until a maker is
// installed there is no camera at all.
//
// Frames are pulled: the caller asks at the camera's frame rate and waits at most the time it
// gives, so that a camera that stops delivering never blocks the caller for good.
#pragma once

#include "Camera/EBitmap2.h"
#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

class CCapDS {
public:
    virtual ~CCapDS() = default;

    // The 0-based position, in the device list, of the camera the next Initialize opens.
    virtual void SetCamera(int index) = 0;
    // Up to `capacity` friendly names of the video-input devices; `current` receives the index
    // set last by SetCamera. The number of names given, 0 when the list cannot be read.
    virtual int GetCameraList(QStringList& names, int capacity, int& current) = 0;
    // Opens the chosen camera for 24-bit frames, previewing into `window`; FALSE on failure.
    virtual BOOL Initialize(QWidget* window) = 0;
    // Runs the capture; FALSE on failure.
    virtual BOOL Start() = 0;
    // Milliseconds between two frames of the running camera (its frame rate); 0 when unknown.
    virtual int GetFrameInterval() const = 0;
    // A new frame bitmap filled with the next frame; null when the frame format cannot be read
    // or no frame came within `timeoutMs`. The bitmap belongs to the caller.
    virtual EBitmap2* GetSample(int timeoutMs) = 0;
    // Fills the frame bitmap with the next frame; FALSE when none came within `timeoutMs`
    // (the bitmap keeps the frame it had).
    virtual BOOL GetSample(EBitmap2& frame, int timeoutMs) = 0;
    // Stops the capture and releases every part of it.
    virtual void CleanUp() = 0;

    // The type of the QEvent posted to the window given to Initialize after the capture
    // format was changed (the library's message 0x8002); nothing else is posted to it.
    static constexpr int kFormatChanged = 0x8002;

    // The library's maker of capture objects; an empty maker means no library and no camera.
    using Maker = std::function<std::unique_ptr<CCapDS>()>;
    // Installs a maker (the library at load, tests with a stand-in); answers the previous one.
    static Maker SetMaker(Maker maker)
    {
        Maker previous = std::move(MakerSlot());
        MakerSlot() = std::move(maker);
        return previous;
    }
    // A new capture object: no device opened, camera index 0. Null without a library.
    static std::unique_ptr<CCapDS> Create() { return MakerSlot() ? MakerSlot()() : nullptr; }

private:
    static Maker& MakerSlot()
    {
        static Maker maker;
        return maker;
    }
};
