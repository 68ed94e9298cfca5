/*
 * Opens one video source through GStreamer and hands out its frames when asked. Initialize makes
 * the pipeline and its source element, BuildPreviewGraph puts the format filter, converter and
 * sink behind it, and Start sets it playing. GetSample then waits for the negotiated format and
 * has the frame callback copy one frame into a picture, both waits sharing one deadline.
 * OnNewSample runs on the streaming thread and touches none of the capture object's members, which
 * therefore carry no lock. The format page takes the graph down to the source and builds it again
 * with the chosen format.
 */
#include "Camera/CapDSGst.h"

#include "Camera/DevPropertyDlg.h"
#include "Camera/FrameGrabCallback.h"

#include <QCoreApplication>
#include <QEvent>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// GStreamer starts once per process, on the first use of a camera; the outcome stays.
const GError* StartError()
{
    // The static's initialiser runs once, even with several threads calling. Null means success,
    // so a failure that brings no GError gets a general one made here; it is kept for the whole
    // run and callers must not free it.
    static const GError* const error = [] {
        GError* failure = nullptr;
        if (!gst_init_check(nullptr, nullptr, &failure) && !failure) {
            gchar* text = gst_error_get_message(GST_CORE_ERROR, GST_CORE_ERROR_FAILED);
            failure = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_FAILED, text);
            g_free(text);
        }
        // The notification's event type is ours for the whole run.
        QEvent::registerEventType(CCapDS::kFormatChanged);
        return failure;
    }();
    return error;
}

// The video sources, in the order the device monitor lists them.
class DeviceList {
public:
    DeviceList()
    {
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* item = devices; item; item = item->next)
            m_devices.push_back(GST_DEVICE(item->data));
        // Frees only the list's links: the references to the devices now belong to m_devices, and
        // the destructor gives them back.
        g_list_free(devices);
        gst_object_unref(monitor);
    }
    ~DeviceList()
    {
        for (GstDevice* device : m_devices)
            gst_object_unref(device);
    }
    // A copy would release the same device references a second time.
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    int Count() const { return int(m_devices.size()); }
    GstDevice* At(int index) const { return m_devices.at(size_t(index)); }

private:
    std::vector<GstDevice*> m_devices;
};

// Only errors are kept on the pipeline's bus: nobody reads the rest, and it would pile up.
GstBusSyncReply KeepOnlyErrors(GstBus*, GstMessage* message, gpointer)
{
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR ? GST_BUS_PASS : GST_BUS_DROP;
}

// Called on the streaming thread for each new frame, with the CFrameGrabCallback as user data. The
// sample is pulled even when nobody waits, and OK is returned in every case so that the stream
// goes on.
GstFlowReturn OnNewSample(GstAppSink* sink, gpointer callback)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        static_cast<CFrameGrabCallback*>(callback)->SampleCB(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

void AddFormat(QList<CPinPropertyDlg::Format>& formats, CPinPropertyDlg::Format format)
{
    if (!formats.contains(format))
        formats.append(format);
}

QString FromUtf8(const gchar* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

CCapDSGst::CCapDSGst() = default;

CCapDS::Maker CCapDSGst::Maker()
{
    return [] { return std::make_unique<CCapDSGst>(); };
}

CCapDS* LxCameraCreateCapture()
{
    return new CCapDSGst;
}

CCapDSGst::~CCapDSGst()
{
    CleanUp();
    m_state = kDestroyed;
}

void CCapDSGst::SetCamera(int index)
{
    // The index is not checked here; Initialize does that once it knows the devices.
    m_camera = index;
}

int CCapDSGst::GetCameraList(QStringList& names, int capacity, int& current)
{
    // Set before the list is read, so the caller gets the index even when GStreamer cannot start.
    current = m_camera;
    names.clear();
    if (StartError())
        return 0;
    const DeviceList devices;
    // With three devices, a capacity of 2 gives two names and a capacity of -1 gives none.
    const int count = std::min(devices.Count(), std::max(capacity, 0));
    for (int i = 0; i < count; ++i) {
        gchar* name = gst_device_get_display_name(devices.At(i));
        names << FromUtf8(name);
        g_free(name);
    }
    return count;
}

BOOL CCapDSGst::Initialize(QWidget* window)
{
    // Opening again starts from nothing rather than losing what the last opening made.
    CleanUp();
    m_window = window;
    // A format chosen for the camera opened before need not exist on this one.
    m_chosenFormat.reset();
    // Zero stands for unknown until a GetSample call reads the new camera's format.
    m_width = m_height = m_interval = 0;
    if (const GError* error = StartError()) {
        KeepError(error);
        return FALSE;
    }
    m_pipeline = gst_pipeline_new("Capture");
    if (!m_pipeline) {
        KeepCoreError(GST_CORE_ERROR_FAILED);
        return FALSE;
    }
    // A new element carries a floating reference; sinking it makes this object an owner, and
    // CleanUp drops that reference.
    gst_object_ref_sink(m_pipeline);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, KeepOnlyErrors, nullptr, nullptr);
    gst_object_unref(bus);

    const DeviceList devices;
    if (devices.Count() == 0)
        return FALSE;
    // An index past the end falls back to the first device: with three devices, 3 becomes 0. The
    // member itself changes, so GetCameraList reports 0 from then on.
    if (m_camera >= devices.Count())
        m_camera = 0;
    // A negative index names no device.
    if (m_camera < 0)
        return FALSE;
    // The device list drops its references when this method returns; this extra one keeps the
    // device for the property pages until CleanUp.
    m_device = GST_DEVICE(gst_object_ref(devices.At(m_camera)));
    m_source = gst_device_create_element(m_device, "Video Capture");
    if (!m_source)
        return FALSE;
    // A refused element is dropped by the bin itself.
    if (!gst_bin_add(GST_BIN(m_pipeline), m_source)) {
        // The pointer would otherwise name an element that is already gone.
        m_source = nullptr;
        KeepCoreError(GST_CORE_ERROR_FAILED);
        return FALSE;
    }
    return BuildPreviewGraph();
}

// The bin takes ownership of the element, so the returned pointer is only borrowed and holds until
// the element is removed from the pipeline.
GstElement* CCapDSGst::AddElement(const char* factory, const char* name)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element) {
        KeepCoreError(GST_CORE_ERROR_MISSING_PLUGIN);
        return nullptr;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), element)) {
        KeepCoreError(GST_CORE_ERROR_FAILED);
        return nullptr;
    }
    return element;
}

BOOL CCapDSGst::SetupSampleGrabber()
{
    m_grabber = AddElement("appsink", "Grabber");
    if (!m_grabber)
        return FALSE;
    // 24-bit RGB, the frame bitmap's format. The grabber neither waits for the clock nor
    // keeps frames: a frame nobody asked for is dropped.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
    g_object_set(m_grabber, "caps", caps, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    m_callback = std::make_unique<CFrameGrabCallback>();
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = OnNewSample;
    // The sink copies the callback table but keeps the bare pointer to m_callback, so that object
    // must live until DeleteGraph has cleared the table.
    gst_app_sink_set_callbacks(GST_APP_SINK(m_grabber), &callbacks, m_callback.get(), nullptr);
    return TRUE;
}

// Expects the source in the pipeline and the three elements behind it absent, because a bin
// refuses a second element of the same name. After a failure, the elements added so far stay until
// DeleteGraph removes them.
BOOL CCapDSGst::BuildPreviewGraph()
{
    if (!m_pipeline || !m_source)
        return FALSE;
    if (!SetupSampleGrabber())
        return FALSE;
    m_filter = AddElement("capsfilter", "Format");
    if (!m_filter)
        return FALSE;
    m_converter = AddElement("videoconvert", "Converter");
    if (!m_converter)
        return FALSE;
    // Without a chosen format the filter keeps its default caps and lets everything through. With
    // one, 640 x 480 at 30/1 pins size and rate, while a numerator of 0 pins the size alone and
    // leaves the rate to negotiation.
    if (m_chosenFormat) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, m_chosenFormat->width, "height",
                                            G_TYPE_INT, m_chosenFormat->height, nullptr);
        if (m_chosenFormat->rateNumerator > 0)
            gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, m_chosenFormat->rateNumerator,
                                m_chosenFormat->rateDenominator, nullptr);
        g_object_set(m_filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    if (!gst_element_link_many(m_source, m_filter, m_converter, m_grabber, nullptr)) {
        KeepCoreError(GST_CORE_ERROR_NEGOTIATION);
        return FALSE;
    }
    return TRUE;
}

void CCapDSGst::DeleteGraph()
{
    if (!m_pipeline)
        return;
    // The streaming thread has ended once the pipeline is down: nothing calls back after.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    m_state = kStopped;
    if (m_grabber) {
        GstAppSinkCallbacks none{};
        // Takes the pointer to m_callback out of the sink before the object is freed below.
        gst_app_sink_set_callbacks(GST_APP_SINK(m_grabber), &none, nullptr, nullptr);
    }
    m_callback.reset();
    // Iterates over the addresses of the members, so that each one is also set to null. Removal
    // unlinks the element and drops the bin's reference; the source stays and is linked again by
    // the next BuildPreviewGraph.
    for (GstElement** element : {&m_grabber, &m_converter, &m_filter}) {
        if (*element)
            gst_bin_remove(GST_BIN(m_pipeline), *element);
        *element = nullptr;
    }
}

void CCapDSGst::CleanUp()
{
    if (m_pipeline) {
        Stop();
        DeleteGraph();
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    // The source belonged to the pipeline, so it needs no release of its own.
    m_source = nullptr;
    if (m_device) {
        gst_object_unref(m_device);
        m_device = nullptr;
    }
}

BOOL CCapDSGst::Start()
{
    if (!m_pipeline || !m_grabber)
        return FALSE;
    // Only an outright failure counts. The change may still be under way when this returns, which
    // is why GetSample has to wait for the format.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The bus is read before the pipeline goes to the null state, because that change flushes
        // the bus. The general state-change error is kept only when the pipeline posted nothing
        // more exact.
        if (!KeepPipelineError())
            KeepCoreError(GST_CORE_ERROR_STATE_CHANGE);
        // The camera is not held by a capture that does not run.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        m_state = kStopped;
        return FALSE;
    }
    m_state = kRunning;
    return TRUE;
}

// The elements stay linked, so Start can run the same graph again without another Initialize.
BOOL CCapDSGst::Stop()
{
    if (!m_pipeline)
        return FALSE;
    if (gst_element_set_state(m_pipeline, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE) {
        if (!KeepPipelineError())
            KeepCoreError(GST_CORE_ERROR_STATE_CHANGE);
        return FALSE;
    }
    m_state = kStopped;
    return TRUE;
}

int CCapDSGst::GetFrameInterval() const
{
    return m_interval;
}

BOOL CCapDSGst::UpdateBitmapInfo()
{
    if (!m_grabber)
        return FALSE;
    GstPad* pad = gst_element_get_static_pad(m_grabber, "sink");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad)
        gst_object_unref(pad);
    // No caps yet means that no format has been negotiated; WaitForFormat takes this as a reason
    // to try again.
    if (!caps)
        return FALSE;
    GstVideoInfo info;
    const bool read = gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGB;
    gst_caps_unref(caps);
    if (!read)
        return FALSE;
    m_width = GST_VIDEO_INFO_WIDTH(&info);
    m_height = GST_VIDEO_INFO_HEIGHT(&info);
    const int n = GST_VIDEO_INFO_FPS_N(&info);
    const int d = GST_VIDEO_INFO_FPS_D(&info);
    // Rounds to the nearest millisecond: 15/1 gives (1000 + 7) / 15 = 67, where plain division
    // would give 66. A rate of 0/1, used for a variable rate, gives 0. The long long constant
    // keeps the product from overflowing an int.
    m_interval = n > 0 && d > 0 ? int((1000LL * d + n / 2) / n) : 0;
    return TRUE;
}

// The format is read at least once, even with a timeout of 0, and again for every frame asked for,
// so a change of size is noticed. A capture that does not run ends the wait at once.
bool CCapDSGst::WaitForFormat(Clock::time_point deadline)
{
    // The format is connected with the first frame after the start.
    while (!UpdateBitmapInfo()) {
        if (m_state != kRunning || Clock::now() >= deadline) {
            KeepPipelineError();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

namespace {

// Gives the frame copy what the wait for the format left over: of 500 ms with 120 used, 380
// remain. A deadline already passed gives 0, never a negative time.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

EBitmap2* CCapDSGst::GetSample(int timeoutMs)
{
    if (!m_callback)
        return nullptr;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!WaitForFormat(deadline))
        return nullptr;
    QImage picture(m_width, m_height, QImage::Format_RGB888);
    if (picture.isNull())
        return nullptr;
    // The picture's own row length is passed because QImage pads rows to 4 bytes: 638 pixels take
    // 1914 bytes in a row of 1916.
    if (!m_callback->Grab(picture.bits(), picture.bytesPerLine(), m_width, m_height, RemainingMs(deadline))) {
        KeepPipelineError();
        return nullptr;
    }
    return new EBitmap2(std::move(picture));
}

BOOL CCapDSGst::GetSample(EBitmap2& frame, int timeoutMs)
{
    if (!m_callback)
        return FALSE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!WaitForFormat(deadline))
        return FALSE;
    // The frame's own pixels are the target when they have the connected format (taken out
    // of the frame, so that writing them copies nothing); after a change of format the
    // frame takes a picture of the new size.
    QImage picture = frame.GetBitmap();
    // An empty frame has no valid format, so it takes the other branch and gets a new picture.
    const bool reused = picture.format() == QImage::Format_RGB888 && picture.size() == QSize(m_width, m_height);
    if (reused)
        frame.SetBitmap(QImage());
    else
        picture = QImage(m_width, m_height, QImage::Format_RGB888);
    if (picture.isNull())
        return FALSE;
    const bool grabbed =
        m_callback->Grab(picture.bits(), picture.bytesPerLine(), m_width, m_height, RemainingMs(deadline));
    // A reused picture goes back even when no frame came, since the frame was emptied above. A new
    // picture is stored only when filled; otherwise the frame still holds its old one.
    if (grabbed || reused)
        frame.SetBitmap(std::move(picture));
    if (!grabbed)
        KeepPipelineError();
    return grabbed ? TRUE : FALSE;
}

QList<CPinPropertyDlg::Format> CCapDSGst::CaptureFormats() const
{
    QList<CPinPropertyDlg::Format> formats;
    GstCaps* caps = m_device ? gst_device_get_caps(m_device) : nullptr;
    if (!caps)
        return formats;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        CPinPropertyDlg::Format format;
        // Raw frames of a fixed size only: the converter takes nothing else.
        if (!gst_structure_has_name(structure, "video/x-raw") ||
            !gst_structure_get_int(structure, "width", &format.width) ||
            !gst_structure_get_int(structure, "height", &format.height))
            continue;
        const GValue* rate = gst_structure_get_value(structure, "framerate");
        // A list of rates becomes one entry per rate: 640 x 480 with 30/1 and 15/1 gives two
        // formats of the same size.
        if (rate && GST_VALUE_HOLDS_LIST(rate)) {
            for (guint r = 0; r < gst_value_list_get_size(rate); ++r) {
                const GValue* one = gst_value_list_get_value(rate, r);
                if (GST_VALUE_HOLDS_FRACTION(one)) {
                    format.rateNumerator = gst_value_get_fraction_numerator(one);
                    format.rateDenominator = gst_value_get_fraction_denominator(one);
                    AddFormat(formats, format);
                }
            }
            continue;
        }
        if (rate && GST_VALUE_HOLDS_FRACTION(rate)) {
            format.rateNumerator = gst_value_get_fraction_numerator(rate);
            format.rateDenominator = gst_value_get_fraction_denominator(rate);
        }
        AddFormat(formats, format);
    }
    gst_caps_unref(caps);
    return formats;
}

BOOL CCapDSGst::ShowDevProperty()
{
    if (!m_device)
        return FALSE;
    gchar* name = gst_device_get_display_name(m_device);
    const QString caption = FromUtf8(name);
    g_free(name);
    QList<CDevPropertyDlg::Property> rows;
    // A device that reports no properties still gets its page, with an empty table.
    if (GstStructure* properties = gst_device_get_properties(m_device)) {
        for (int i = 0; i < gst_structure_n_fields(properties); ++i) {
            const gchar* field = gst_structure_nth_field_name(properties, guint(i));
            gchar* value = gst_value_serialize(gst_structure_get_value(properties, field));
            rows.append({FromUtf8(field), FromUtf8(value)});
            g_free(value);
        }
        gst_structure_free(properties);
    }
    CDevPropertyDlg page(caption, rows);
    page.exec();
    return TRUE;
}

BOOL CCapDSGst::ShowPinProperty()
{
    if (!m_device || !m_pipeline)
        return FALSE;
    const QList<CPinPropertyDlg::Format> formats = CaptureFormats();
    if (formats.isEmpty())
        return TRUE;
    // Preselects the format chosen earlier, or else the first one of the connected size, whatever
    // its rate. Before any frame the size is 0 x 0, and normally nothing is selected.
    int current = m_chosenFormat ? int(formats.indexOf(*m_chosenFormat)) : -1;
    for (int i = 0; current < 0 && i < formats.size(); ++i) {
        if (formats.at(i).width == m_width && formats.at(i).height == m_height)
            current = i;
    }
    CPinPropertyDlg page(formats, current);
    if (page.exec() != QDialog::Accepted || page.GetSelection() < 0)
        return TRUE;

    // Read now because DeleteGraph sets the state to stopped.
    const bool wasRunning = m_state == kRunning;
    DeleteGraph();
    m_chosenFormat = formats.at(page.GetSelection());
    // Until the first frame at the new format connects it.
    m_width = m_height = m_interval = 0;
    if (!BuildPreviewGraph())
        return FALSE;
    // Posted rather than sent, so the window handles it from the event loop, after the restart
    // below was tried. Qt owns the event, and the QPointer is null if the window has been
    // destroyed.
    if (m_window)
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::Type(kFormatChanged)));
    if (wasRunning)
        return Start();
    return TRUE;
}

void CCapDSGst::KeepError(const GError* error)
{
    // Code and text are copied, so the caller may free the error afterwards.
    m_error = error->code;
    m_message = QByteArray(error->message ? error->message : "");
}

void CCapDSGst::KeepCoreError(int code)
{
    gchar* text = gst_error_get_message(GST_CORE_ERROR, code);
    m_error = code;
    m_message = QByteArray(text ? text : "");
    g_free(text);
}

bool CCapDSGst::KeepPipelineError()
{
    if (!m_pipeline)
        return false;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    bool kept = false;
    // Takes all waiting errors off the bus but keeps only the first, so that a later call does not
    // report the rest as new. With none waiting, the error kept before stays.
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        if (!kept) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (error) {
                KeepError(error);
                g_error_free(error);
                kept = true;
            }
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return kept;
}
