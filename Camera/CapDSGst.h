// The camera library's capture object over GStreamer: the video sources that the device
// monitor finds, and one pipeline per opened camera,
//     camera source ! capsfilter (the chosen format) ! videoconvert ! appsink (24-bit RGB),
// whose frames are handed one at a time to the caller (CFrameGrabCallback). Everything here
// runs on the caller's thread except the sample callback on the streaming thread.
#pragma once

#include "Camera/CapDS.h"
#include "Camera/PinPropertyDlg.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstDevice GstDevice;
typedef struct _GError GError;
class CFrameGrabCallback;

class CCapDSGst : public CCapDS {
public:
    enum State : int { kStopped = 0, kRunning = 1, kDestroyed = 2 };

    CCapDSGst();
    // Releases whatever CleanUp has not.
    ~CCapDSGst() override;
    CCapDSGst(const CCapDSGst&) = delete;
    CCapDSGst& operator=(const CCapDSGst&) = delete;

    // The library's maker, for callers that link the library (CCapDS::SetMaker).
    static CCapDS::Maker Maker();

    void SetCamera(int index) override;
    int GetCameraList(QStringList& names, int capacity, int& current) override;
    BOOL Initialize(QWidget* window) override;
    BOOL Start() override;
    int GetFrameInterval() const override;
    EBitmap2* GetSample(int timeoutMs) override;
    BOOL GetSample(EBitmap2& frame, int timeoutMs) override;
    void CleanUp() override;

    // Stops the capture (the camera is released); FALSE without a pipeline or on failure.
    BOOL Stop();
    // The camera's properties in a modal page; FALSE without an opened camera.
    BOOL ShowDevProperty();
    // The camera's capture formats in a modal page; a format chosen with OK rebuilds the
    // pipeline at that format, tells the window given to Initialize (kFormatChanged) and
    // starts the capture again when it ran. TRUE also when the camera offers no fixed format
    // or the page was cancelled; FALSE without an opened camera or when the rebuild fails.
    BOOL ShowPinProperty();

    // The last kept error: the GStreamer error's code (0 when none) and its text.
    long GetErrCode() const { return m_error; }
    const char* GetErrMsg() const { return m_message.constData(); }
    int GetState() const { return m_state; }

private:
    BOOL BuildPreviewGraph();
    BOOL SetupSampleGrabber();
    // Reads the format the grabber is connected with into the frame size and interval.
    BOOL UpdateBitmapInfo();
    // Waits until the grabber is connected, while the capture runs and the deadline allows.
    using Clock = std::chrono::steady_clock;
    bool WaitForFormat(Clock::time_point deadline);
    // Takes the pipeline down to the source, which stays in it.
    void DeleteGraph();
    GstElement* AddElement(const char* factory, const char* name);
    // The formats of fixed size that the camera offers.
    QList<CPinPropertyDlg::Format> CaptureFormats() const;

    void KeepError(const GError* error);
    void KeepCoreError(int code);
    // Keeps the first error the pipeline posted since the last look; false when none.
    bool KeepPipelineError();

    GstElement* m_pipeline = nullptr;
    GstDevice* m_device = nullptr;
    // Elements owned by the pipeline.
    GstElement* m_source = nullptr;
    GstElement* m_filter = nullptr;
    GstElement* m_converter = nullptr;
    GstElement* m_grabber = nullptr;
    std::unique_ptr<CFrameGrabCallback> m_callback;
    std::optional<CPinPropertyDlg::Format> m_chosenFormat;
    // The connected frame format.
    int m_width = 0;
    int m_height = 0;
    int m_interval = 0;
    QPointer<QWidget> m_window;
    int m_state = kStopped;
    QByteArray m_message;
    long m_error = 0;
    int m_camera = 0;
};

// The library's entry for the program, which loads the library only when a camera is first
// asked for: a new capture object as Maker's make it, owned by the caller.
extern "C" CCapDS* LxCameraCreateCapture();
