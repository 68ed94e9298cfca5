/*
 * Loads the engine library at run time and forwards each call to the entry point looked up by
 * name. Load and IsUsable share one probe, which opens the library, tests its entry points and
 * version and closes it again when it falls short. The handle is the object's whole state: while
 * it is null, Entry answers null and the forwarding calls report failure or zero.
 */
#include "barcode/LxBarcodeEngine.h"

#include "barcode/BcdEngineAbi.h"
#include "layout/ProcessValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <dlfcn.h>

namespace {

// Opens the library of the folder and answers its handle when it is usable; closes it and
// answers null otherwise.
void* OpenUsableEngine(const QString& folder)
{
    // A bare file name would send dlopen through the system's library path.
    if (folder.isEmpty())
        return nullptr;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(LxBarcodeEngine::FileName()));
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call, and
    // RTLD_LOCAL keeps its names from resolving symbols of libraries loaded afterwards.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    bool complete = true;
    for (const char* name : BcdEngineAbi::EntryPoints)
        complete = complete && dlsym(handle, name) != nullptr;
    auto version = reinterpret_cast<BcdGetVersionFn>(dlsym(handle, BcdEngineAbi::GetVersion));
    // The order matters: version() is called only once the entry points were found, so an
    // incomplete library is closed without running its function.
    if (!complete || version() < BcdEngineAbi::RequiredVersion) {
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

LxBarcodeEngine::~LxBarcodeEngine()
{
    Unload();
}

QString LxBarcodeEngine::FileName()
{
    return QStringLiteral("libLxbcd.so");
}

QString LxBarcodeEngine::ProgramFolder()
{
    const QString& folder = ::ProgramFolder();
    if (!folder.isEmpty())
        return folder;
    // Without an application object the folder is empty, which OpenUsableEngine answers with null.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool LxBarcodeEngine::Load(const QString& folder)
{
    // The old engine goes first, so a failed Load leaves the object unloaded even if it held a
    // usable engine before.
    Unload();
    m_handle = OpenUsableEngine(folder);
    return m_handle != nullptr;
}

bool LxBarcodeEngine::LoadFromProgramFolder()
{
    return Load(ProgramFolder());
}

void LxBarcodeEngine::Unload()
{
    if (m_handle) {
        dlclose(m_handle);
        // A cleared handle makes a second Unload, such as the destructor's, do nothing.
        m_handle = nullptr;
    }
}

void* LxBarcodeEngine::Entry(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

int LxBarcodeEngine::GetVersion() const
{
    auto fn = reinterpret_cast<BcdGetVersionFn>(Entry(BcdEngineAbi::GetVersion));
    return fn ? fn() : 0;
}

bool LxBarcodeEngine::CheckProtocol(int protocol) const
{
    auto fn = reinterpret_cast<BcdCheckProtocolFn>(Entry(BcdEngineAbi::CheckProtocol));
    return fn && fn(protocol) != 0;
}

bool LxBarcodeEngine::GetProtocolLimit(int protocol, int* minimum, int* maximum) const
{
    // The engine writes into locals, so the caller gets zeros when it refuses the protocol.
    int low = 0;
    int high = 0;
    auto fn = reinterpret_cast<BcdGetProtocolLimitFn>(Entry(BcdEngineAbi::GetProtocolLimit));
    const bool known = fn && fn(protocol, &low, &high) != 0;
    *minimum = known ? low : 0;
    *maximum = known ? high : 0;
    return known;
}

bool LxBarcodeEngine::CheckData(int protocol, const QByteArray& data, QByteArray* accepted) const
{
    accepted->clear();
    auto fn = reinterpret_cast<BcdCheckDataFn>(Entry(BcdEngineAbi::CheckData));
    if (!fn)
        return false;
    // The engine reads up to the first zero and writes at most that many bytes and a zero.
    const QByteArray input(data.constData());
    QByteArray out(input.size() + 1, '\0');
    // The buffer's text reaches `accepted` even on a refusal; the return value alone tells whether
    // it counts.
    const bool ok = fn(protocol, input.constData(), out.data(), 0, 0) != 0;
    *accepted = QByteArray(out.constData());
    return ok;
}

int LxBarcodeEngine::GetBarcode(_BCDDATA* record) const
{
    auto fn = reinterpret_cast<BcdGetBarcodeFn>(Entry(BcdEngineAbi::GetBarcode));
    return fn ? fn(record) : 0;
}

bool LxBarcodeEngine::IsUsable(const QString& folder)
{
    // Keyed by folder: the program only ever asks about its own.
    static QSet<QString> usableFolders;
    // Cleaning the path lets "a/b/" and "a/b" share one entry.
    const QString where = QDir::cleanPath(folder.isEmpty() ? ProgramFolder() : folder);
    if (usableFolders.contains(where))
        return true;
    void* handle = OpenUsableEngine(where);
    if (!handle)
        return false;
    // Only the folder's name is remembered, so a library removed later still counts as usable in
    // this run.
    dlclose(handle);
    usableFolders.insert(where);
    return true;
}
