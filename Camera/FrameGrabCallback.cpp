#include "Camera/FrameGrabCallback.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

bool CFrameGrabCallback::Grab(uchar* bits, qsizetype stride, int width, int height, int timeoutMs)
{
    if (!bits || width <= 0 || height <= 0 || stride < qsizetype(width) * 3)
        return false;
    m_bits = bits;
    m_stride = stride;
    m_width = width;
    m_height = height;
    m_state.store(kRequested, std::memory_order_release);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (m_state.load(std::memory_order_acquire) == kIdle)
            return true;
        if (Clock::now() >= deadline)
            return Withdraw();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool CFrameGrabCallback::Withdraw()
{
    for (;;) {
        int expected = kRequested;
        if (m_state.compare_exchange_weak(expected, kIdle, std::memory_order_acq_rel, std::memory_order_acquire))
            return false;
        // Only the streaming thread clears a request, and only after a whole copy.
        if (expected == kIdle)
            return true;
        // Filling: one frame copy, then the state moves on.
        std::this_thread::yield();
    }
}

void CFrameGrabCallback::SampleCB(GstSample* sample)
{
    int expected = kRequested;
    if (!m_state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire, std::memory_order_relaxed))
        return;

    bool copied = false;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (caps && buffer && gst_video_info_from_caps(&info, caps) &&
        GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGB && GST_VIDEO_INFO_WIDTH(&info) == m_width &&
        GST_VIDEO_INFO_HEIGHT(&info) == m_height) {
        GstVideoFrame frame;
        // Mapping checks the buffer against the format, so every row read below lies in it.
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            const auto* src = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const qsizetype srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            const size_t rowBytes = size_t(m_width) * 3;
            for (int y = 0; y < m_height; ++y)
                std::memcpy(m_bits + y * m_stride, src + y * srcStride, rowBytes);
            gst_video_frame_unmap(&frame);
            copied = true;
        }
    }
    // A frame that does not fit leaves the request waiting for the next one.
    m_state.store(copied ? kIdle : kRequested, std::memory_order_release);
}
