// lxprinter: shows what the driver layer makes of a printer description.
//
//   lxprinter [--models DIR] info NAME
//       the model block, flags, options, tapes, forms, feeds and the media setting
//   lxprinter [--models DIR] set-media NAME [--media ID] [--width DOTS] [--length DOTS]
//       applies a media change and prints the device mode, its request flags and the
//       setting read back
//   lxprinter [--models DIR] detect NAME
//       asks the printer for its loaded media and prints the media code and the tape it
//       stands for: "0x003E001D → 274" (0 when nothing could be read)
//
// Descriptions are looked for in DIR, else in the "printers" folder beside the program.
#include "printer/LXPrinter.h"
#include "printer/LxPrinterDescription.h"
#include "printer/MediaMonitor.h"

#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The stream is built on first use and lives until exit. Nothing here flushes it, so its order
// against the lines written to stderr is not fixed.
QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

QString Hex(DWORD v) { return QStringLiteral("0x%1").arg(v, 0, 16); }
QString Rect(const RECT& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom); }

int Usage()
{
    std::fprintf(stderr,
                 "usage: lxprinter [--models DIR] info NAME\n"
                 "       lxprinter [--models DIR] set-media NAME [--media ID] [--width DOTS] [--length DOTS]\n"
                 "       lxprinter [--models DIR] detect NAME\n");
    return 2;
}

void PrintSetting(const _MEDIA_SETTING& s)
{
    Out() << "setting: media " << s.mediaId << " orientation " << s.orientation << " width " << s.width
          << " length " << s.length << " labels-across " << s.labelsAcross << "\n"
          << "  margins " << Rect(s.margins) << " printable " << Rect(s.printableArea) << " tape-area "
          << Rect(s.tapeArea) << " origin " << Rect(s.printOrigin) << "\n"
          << "  minimum-length " << s.minimumLength << " tape-flags " << Hex(s.tapeFlags) << " length-mode "
          << Hex(s.lengthMode) << " paper-colour " << Hex(s.paperColor) << " ink-colour " << Hex(s.inkColor) << "\n";
}

void PrintDevMode(const LxDevMode& dm)
{
    Out() << "device mode: fields " << Hex(dm.dmFields) << " orientation " << dm.dmOrientation << " paper "
          << dm.dmPaperSize << " width " << dm.dmPaperWidth << " length " << dm.dmPaperLength << " copies "
          << dm.dmCopies << " resolution " << dm.dmPrintQuality << "x" << dm.dmYResolution << " color " << dm.dmColor
          << "\n";
    const LxDevModeBlock& b = dm.block;
    // The fields of a block not marked valid are not printed. Leaving here also skips the
    // extension, which is thus shown only when both flags are set.
    if (!b.valid) {
        Out() << "private block: none\n";
        return;
    }
    Out() << "private block: request " << Hex(b.requestFlags) << " state " << Hex(b.stateFlags) << " paper " << b.paper
          << " labels-across " << b.labelsAcross << " special-tape " << b.specialTape << " feed " << b.feed
          << " media-length " << b.mediaLength << " options " << Hex(b.options) << " forms " << b.forms.size()
          << "\n";
    if (b.extensionValid)
        Out() << "extension: paper-colour " << b.paperColorIndex << " ink-colour " << b.inkColorIndex
              << " print-length " << b.printLength << " maximum " << b.maxPrintLength << "\n";
}

// The caller must have opened the printer and checked GetModelInfo, since the pointer is
// dereferenced here untested.
void PrintInfo(const CLXPrinter& p)
{
    const _MODEL_INFO& m = *p.GetModelInfo();
    Out() << "printer: " << p.GetPrinterName() << " driver " << p.m_strDriverName << " port " << p.m_strPortName
          << "\n";
    Out() << "model: code " << Hex(m.modelCode) << " flags " << Hex(m.modelFlags) << " capabilities "
          << Hex(m.capabilities) << " media-kind " << m.defaultMediaKind << " copies " << m.copiesLimit << " inks "
          << m.inkCount << "\n"
          << "  resolution " << m.resolution.cx << "x" << m.resolution.cy << " extents " << Rect(m.extents)
          << " minimum-margins " << Rect(m.minMargins) << " print-length " << m.minPrintLength << "-"
          << m.maxPrintLength << "\n";
    Out() << "flags: information " << Hex(p.m_dwInfoFlags) << " extended " << Hex(p.m_dwExtFlags) << "\n";
    Out() << "options: supported " << Hex(p.m_dwSupportedOptions) << " chosen " << Hex(p.m_dwChosenOptions) << "\n";
    for (const _TAPELIST& t : m.tapes)
        Out() << "tape " << t.id << ": \"" << t.MetricName() << "\" paper " << t.paperId << " " << t.width << "x"
              << t.length << " offsets " << t.leftOffset << "," << t.topOffset << " printable " << t.printableWidth
              << "x" << t.printableLength << " flags " << Hex(t.flags) << " across " << t.labelsAcross << "\n";
    // fromUtf16 gets no length, so it reads up to a terminating zero, which each form name must
    // have.
    for (const _FORM& f : m.forms)
        Out() << "form " << f.id << ": \"" << QString::fromUtf16(f.name.data()) << "\" media " << f.mediaId << " "
              << f.width << "x" << f.length << " across " << f.labelsAcross << "\n";
    for (const _FEED& f : p.m_feeds)
        Out() << "feed " << f.code << ": margin " << f.margin << "\n";
    PrintSetting(p.m_mediaSetting);
}

}  // namespace

int main(int argc, char** argv)
{
    // Declared before the application object, so it outlives both that and the printer. A failed
    // load is not fatal: the commands then run without the library installed.
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    QCoreApplication app(argc, argv);
    // Message boxes become stderr lines answered with IDOK, so none of them waits for a user and
    // stdout holds just the results.
    LxMessageBox::SetHandler([](const LxMessage& m) {
        std::fprintf(stderr, "lxprinter: %s\n", qPrintable(m.text));
        return IDOK;
    });

    QStringList args = QCoreApplication::arguments().mid(1);
    // Accepted only as the first argument and with a value. Dropping the pair puts the command at
    // args[0] and the printer name at args[1], as the code below expects.
    if (args.size() >= 2 && args[0] == u"--models") {
        LxPrinterDescription::SetFolders({args[1]});
        args = args.mid(2);
    }
    if (args.size() < 2)
        return Usage();
    const QString command = args[0];
    CLXPrinter printer;
    // The printer is opened before the command is checked, so a wrong command with an unknown name
    // ends here with 1, not with the usage text.
    if (!printer.Open(args[1]) || !printer.GetModelInfo()) {
        std::fprintf(stderr, "lxprinter: cannot open %s\n", qPrintable(args[1]));
        return 1;
    }
    if (command == u"info" && args.size() == 2) {
        PrintInfo(printer);
        return 0;
    }
    if (command == u"detect" && args.size() == 2) {
        CMediaMonitor monitor;
        const DWORD code = monitor.QueryMedia(&printer, FALSE);
        // The code packs two numbers: 0x003E001D splits into 62 from the high word and 29 from the
        // low one. A zero code skips the lookup and gives tape 0; the exit status is still 0.
        const WORD id = code ? printer.FindTapeId(int(code >> 16), int(code & 0xFFFF), monitor.GetMediaKind()) : 0;
        Out() << "0x" << QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper() << " " << QChar(0x2192) << " " << id
              << "\n";
        return 0;
    }
    // info and detect with surplus arguments also end up here, because their tests above ask for
    // exactly two.
    if (command != u"set-media")
        return Usage();

    // A working copy: fields without an option keep their present values, and the mask tells
    // SetMediaSetting which ones were given.
    _MEDIA_SETTING s = printer.m_mediaSetting;
    DWORD mask = 0;
    // Options come in pairs after the command and the name. toUInt reads plain decimal here, so a
    // negative number, a 0x prefix or an empty value leads to the usage text. A repeated option
    // overwrites its earlier value.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const uint value = args[i + 1].toUInt(&ok);
        if (!ok)
            return Usage();
        // The range test guards the cast to WORD, which would turn 65537 into 1. A larger value
        // fails this branch, matches no other and ends in Usage.
        if (args[i] == u"--media" && value <= 0xFFFF) {
            s.mediaId = WORD(value);
            mask |= LxMediaChange::MediaId;
        } else if (args[i] == u"--width") {
            s.width = value;
            mask |= LxMediaChange::Width;
        } else if (args[i] == u"--length") {
            s.length = value;
            mask |= LxMediaChange::Length;
        } else {
            return Usage();
        }
    }
    // Catches an option without a value, which the loop passes over: "set-media X --media" leaves
    // three arguments and the loop body does not run. The test has to come before the printer is
    // changed.
    if (args.size() % 2 != 0)
        return Usage();
    // With no options the mask is 0 and the call is still made. The device mode and s are printed
    // whether or not it succeeds; the result also sets the exit status.
    const BOOL result = printer.SetMediaSetting(mask, &s);
    Out() << "result: " << (result ? "TRUE" : "FALSE") << " mask " << Hex(mask) << "\n";
    PrintDevMode(printer.m_devMode);
    PrintSetting(s);
    return result ? 0 : 1;
}
