/*
 * Keeps one list of camera descriptions and publishes it to GStreamer through a device provider.
 * SetFakeCameras registers the provider on its first call and then replaces the list. Each probe
 * turns the current list into new device objects, and a device builds its source bin from launch
 * text only when an element is asked of it. The list is the only state shared between the two
 * sides, so both take the mutex, and a replaced list shows at the next probe.
 */
#include "FakeCameras.h"

#include <gst/gst.h>

#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<FakeCamera> g_cameras;

}  // namespace

extern "C" {

// The parent must stay the first member, since the casts between GstDevice and this struct rely on
// both having the same address. The description is a g_strdup copy that the device owns until it
// is finalized.
struct FakeCameraDevice {
    GstDevice parent;
    gchar* description;
};

struct FakeCameraDeviceClass {
    GstDeviceClass parent_class;
};

G_DEFINE_TYPE(FakeCameraDevice, fake_camera_device, GST_TYPE_DEVICE)

static GstElement* fake_camera_device_create_element(GstDevice* device, const gchar* name)
{
    GError* error = nullptr;
    // TRUE gives the bin ghost pads for unlinked pads, so the filter's output becomes the bin's
    // own source pad.
    GstElement* bin =
        gst_parse_bin_from_description(reinterpret_cast<FakeCameraDevice*>(device)->description, TRUE, &error);
    if (error) {
        g_printerr("fake camera: %s\n", error->message);
        g_error_free(error);
    }
    if (bin && name)
        gst_object_set_name(GST_OBJECT(bin), name);
    return bin;
}

static void fake_camera_device_finalize(GObject* object)
{
    g_free(reinterpret_cast<FakeCameraDevice*>(object)->description);
    G_OBJECT_CLASS(fake_camera_device_parent_class)->finalize(object);
}

static void fake_camera_device_class_init(FakeCameraDeviceClass* klass)
{
    GST_DEVICE_CLASS(klass)->create_element = fake_camera_device_create_element;
    G_OBJECT_CLASS(klass)->finalize = fake_camera_device_finalize;
}

static void fake_camera_device_init(FakeCameraDevice* device)
{
    device->description = nullptr;
}

struct FakeCameraProvider {
    GstDeviceProvider parent;
};

struct FakeCameraProviderClass {
    GstDeviceProviderClass parent_class;
};

G_DEFINE_TYPE(FakeCameraProvider, fake_camera_provider, GST_TYPE_DEVICE_PROVIDER)

static GList* fake_camera_provider_probe(GstDeviceProvider*)
{
    std::lock_guard lock(g_mutex);
    GList* devices = nullptr;
    for (const FakeCamera& camera : g_cameras) {
        GstCaps* caps = gst_caps_from_string(camera.caps.toUtf8().constData());
        GstStructure* properties =
            gst_structure_new("properties", "device.path", G_TYPE_STRING, camera.path.toUtf8().constData(), nullptr);
        auto* device = static_cast<FakeCameraDevice*>(
            g_object_new(fake_camera_device_get_type(), "display-name", camera.name.toUtf8().constData(),
                         "device-class", "Video/Source", "caps", caps, "properties", properties, nullptr));
        // The caps stand in quotes because their text may hold spaces and semicolons, as in
        // "...framerate=30/1; video/x-raw,...". Both texts go in by one arg call, so a % sign in
        // the source is not taken for a placeholder.
        const QString description = QStringLiteral("%1 ! capsfilter caps=\"%2\"").arg(camera.source, camera.caps);
        device->description = g_strdup(description.toUtf8().constData());
        gst_caps_unref(caps);
        gst_structure_free(properties);
        // A new device has a floating reference; sinking it makes a full one that passes to the
        // caller with the list. Appending keeps the order given to SetFakeCameras, on which camera
        // indexes depend.
        devices = g_list_append(devices, gst_object_ref_sink(device));
    }
    return devices;
}

static void fake_camera_provider_class_init(FakeCameraProviderClass* klass)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = fake_camera_provider_probe;
    gst_device_provider_class_set_static_metadata(provider, "Test cameras", "Video/Source", "Cameras of the tests",
                                                  "Cardeno");
}

static void fake_camera_provider_init(FakeCameraProvider*)
{
}

static gboolean fake_camera_plugin_init(GstPlugin* plugin)
{
    // RegisterProvider spares the provider by this same feature name when it lowers the ranks, so
    // the two must match.
    return gst_device_provider_register(plugin, "cardenotestcameras", GST_RANK_PRIMARY,
                                        fake_camera_provider_get_type());
}

}  // extern "C"

namespace {

void RegisterProvider()
{
    // The static initializer runs once per process, however often the cameras are replaced.
    static const bool registered = [] {
        gst_init(nullptr, nullptr);
        gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "cardenotestcameras", "Test cameras",
                                   fake_camera_plugin_init, "1.0", "Proprietary", "cardeno", "cardeno",
                                   "https://cardeno.invalid");
        // The machine's own cameras stay out of the tests.
        GList* factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
        // The list starts at GST_RANK_NONE and so holds every provider; the device monitor passes
        // over those left at that rank.
        for (GList* item = factories; item; item = item->next) {
            auto* factory = GST_PLUGIN_FEATURE(item->data);
            if (g_strcmp0(gst_plugin_feature_get_name(factory), "cardenotestcameras") != 0)
                gst_plugin_feature_set_rank(factory, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(factories);
        return true;
    }();
    (void)registered;
}

}  // namespace

void SetFakeCameras(std::vector<FakeCamera> cameras)
{
    RegisterProvider();
    std::lock_guard lock(g_mutex);
    g_cameras = std::move(cameras);
}
