// The main of the address-book benchmarks: the settings and the contact database in folders of
// their own, the resource library from the program's folder, the application's registry
// profile, and every message answered with OK.
#pragma once

#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResources.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

template <class Application>
int RunAddressBookBenchmarks(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    Application app(argc, argv);
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder())
        return 1;
    resources.Install();
    LxRegistry::ResetInstance();
    LxProfile::ResetInstance();
    LxProfile::Instance().SetRegistryKey(LxResources::LoadString(110));
    LxMessageBox::SetHandler([](const LxMessage&) { return IDOK; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
