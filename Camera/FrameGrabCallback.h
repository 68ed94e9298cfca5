// The frame hand-over between the caller's thread and the pipeline's streaming thread: one
// request at a time, guarded by a single atomic state. The caller fills the target fields
// and publishes them by setting the request (release); the streaming thread claims the
// request (acquire), copies one frame into the target and clears it (release); the caller
// reads the pixels only after it saw the request cleared (acquire). A caller that stops
// waiting takes its request back unless the streaming thread has already claimed it, and
// then waits for that one copy to end, so that the target is never written after the
// caller has left.
#pragma once

#include <QtGlobal>

#include <atomic>

typedef struct _GstSample GstSample;

class CFrameGrabCallback {
public:
    // Caller's thread: waits at most timeoutMs for the next frame of exactly width x height
    // pixels of 24-bit RGB, copied into `bits` (height rows of `stride` bytes). True when a
    // frame was copied; false leaves the target untouched.
    bool Grab(uchar* bits, qsizetype stride, int width, int height, int timeoutMs);

    // Streaming thread: hands the sample's frame to the waiting request; dropped when nothing
    // is requested. A frame of another size than the request's waits for the next one.
    void SampleCB(GstSample* sample);

private:
    enum State : int { kIdle, kRequested, kFilling };
    // Takes the request back after the wait ran out; true when a frame came after all.
    bool Withdraw();

    std::atomic<int> m_state{kIdle};
    // Written by the caller only while idle, read by the streaming thread only while filling.
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
};
