// The binding of the linear barcode engine, libLxbcd.so, loaded at run time from the program
// folder. A library is kept only when all seven entry points are there and its version is 220
// or more; each later call looks its entry point up again on the kept handle, and a missing
// one answers as a failure. Nothing here shows a message: without an engine the linear
// protocols are simply not offered.
#pragma once

#include "barcode/BcdData.h"

#include <QByteArray>
#include <QString>

class LxBarcodeEngine {
public:
    LxBarcodeEngine() = default;
    ~LxBarcodeEngine();
    LxBarcodeEngine(const LxBarcodeEngine&) = delete;
    LxBarcodeEngine& operator=(const LxBarcodeEngine&) = delete;

    static QString FileName();  // "libLxbcd.so"

    // Loads FileName() from the folder; false, with nothing kept, when it cannot be loaded,
    // lacks an entry point or reports a version below 220.
    bool Load(const QString& folder);
    // From the folder of the running program.
    bool LoadFromProgramFolder();
    bool IsLoaded() const { return m_handle != nullptr; }
    void Unload();

    // 0 when not loaded.
    int GetVersion() const;
    bool CheckProtocol(int protocol) const;
    // Fills both; false (and both 0) when the engine does not know the protocol.
    bool GetProtocolLimit(int protocol, int* minimum, int* maximum) const;
    // True when the engine accepts the data; `accepted` then holds what replaces it.
    bool CheckData(int protocol, const QByteArray& data, QByteArray* accepted) const;
    // The engine's answer for the record: non-zero when it filled modules and text.
    int GetBarcode(_BCDDATA* record) const;

    // The engine half of IsBarcodeEngineUsable: whether a usable engine lies in the folder
    // (empty: the program folder). A success is remembered for the run; a failure is probed
    // again at the next call.
    static bool IsUsable(const QString& folder = QString());

private:
    void* Entry(const char* name) const;
    static QString ProgramFolder();

    void* m_handle = nullptr;
};
