// Cameras for the tests, which run on machines without one: a GStreamer device provider of
// the test process, registered as a static plugin and made the only provider of video
// sources, so that the camera library finds these through the device monitor as it finds
// real ones. Each camera's element is a live test source behind a filter of the camera's
// formats, the first of which it runs at unless told otherwise.
#pragma once

#include <QString>

#include <vector>

struct FakeCamera {
    QString name;
    // The formats the camera offers, as caps text ("video/x-raw,format=RGB,width=320,...").
    QString caps;
    // The source elements in front of the format filter, as a launch description.
    QString source;
    // The value of the property "device.path" the provider reports.
    QString path;
};

// Starts GStreamer when needed and lists exactly these cameras from now on.
void SetFakeCameras(std::vector<FakeCamera> cameras);
