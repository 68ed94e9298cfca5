// Loading and saving a layout package: 500 objects' worth of "label.xml" and two 1 MB part
// files, against libxml2's own parse of the same "label.xml".
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxXmlDocument.h"
#include "platform/LxZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <zip.h>

namespace {

constexpr int kObjects = 500;
// Has to stay a multiple of 4, because PartData fills the buffer in 32-bit words.
constexpr int kPartSize = 1 << 20;

// Builds the body a layout with kObjects text objects writes, with the helpers the object
// classes use.
void WriteBody(CLayoutPackage& pkg)
{
    // The package needs its DOM document by now: callers run CreateDomDocument first. The root
    // comes before the body, and each later element is created under a parent that already exists.
    pkg.CreateDocumentRoot(QStringLiteral("document"));
    LxXmlElement body = pkg.CreateBodyElement();
    SetStringAttribute(QStringLiteral("currentSheet"), QStringLiteral("Sheet1"), body);
    LxXmlElement sheet = pkg.CreateElement(QStringLiteral("style:sheet"), body);
    SetStringAttribute(QStringLiteral("name"), QStringLiteral("Sheet1"), sheet);
    LxXmlElement objects = pkg.CreateElement(QStringLiteral("objects"), sheet);
    for (int i = 0; i < kObjects; ++i) {
        LxXmlElement obj = pkg.CreateElement(QStringLiteral("text:text"), objects);
        LxXmlElement style = pkg.CreateElement(QStringLiteral("objectStyle"), obj);
        // The position changes with the index, so the objects don't all carry the same strings:
        // the last one gets x 599 and y 1697.
        SetStringAttribute(QStringLiteral("x"), FormatLength(100 + i), style);
        SetStringAttribute(QStringLiteral("y"), FormatLength(200 + 3 * i), style);
        SetStringAttribute(QStringLiteral("width"), FormatLength(1000), style);
        SetStringAttribute(QStringLiteral("height"), FormatLength(305), style);
        SetColorAttribute(QStringLiteral("backColor"), 0xFFFFFF, style);
        // The number is a position in the list, counted from 0. GDI's raster codes start at 1, so
        // the first entry is a filler and 13 lands on COPYPEN.
        SetEnumAttribute(QStringLiteral("ropMode"), 13, style, QStringLiteral("0,BLACK,NOTMERGEPEN,MASKNOTPEN,NOTCOPYPEN,MASKPENNOT,NOT,XORPEN,NOTMASKPEN,MASKPEN,NOTXORPEN,NOP,MERGENOTPEN,COPYPEN,MERGEPENNOT,MERGEPEN,WHITE"));
        SetIntAttribute(QStringLiteral("angle"), 0, style);
        SetEnumAttribute(QStringLiteral("anchor"), 1, style, QStringLiteral("NOWHERE,TOPLEFT,TOP,TOPRIGHT,LEFT,RIGHT,BOTTOMLEFT,BOTTOM,BOTTOMRIGHT,CENTER"));
        LxXmlElement pen = pkg.CreateElement(QStringLiteral("pen"), style);
        // Position 5, counted from 0, is NULL, so the objects have no outline; the brush below is
        // NULL as well, at position 1.
        SetEnumAttribute(QStringLiteral("style"), 5, pen, QStringLiteral("SOLID,DASH,DOT,DASHDOT,DASHDOTDOT,NULL,INSIDEFRAME,USERSTYLE,ALTERNATE"));
        SetStringAttribute(QStringLiteral("widthX"), FormatLength(5), pen);
        SetStringAttribute(QStringLiteral("widthY"), FormatLength(5), pen);
        SetColorAttribute(QStringLiteral("color"), 0, pen);
        LxXmlElement brush = pkg.CreateElement(QStringLiteral("brush"), style);
        SetEnumAttribute(QStringLiteral("style"), 1, brush, QStringLiteral("SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN"));
        SetColorAttribute(QStringLiteral("color"), 0, brush);
        SetIntAttribute(QStringLiteral("id"), 0, brush);
        LxXmlElement expanded = pkg.CreateElement(QStringLiteral("expanded"), style);
        SetStringAttribute(QStringLiteral("objectName"), QStringLiteral("Text%1").arg(i), expanded);
        SetIntAttribute(QStringLiteral("ID"), 0, expanded);
        SetIntAttribute(QStringLiteral("lock"), 0, expanded);
        SetEnumAttribute(QStringLiteral("linkStatus"), 0, expanded, QStringLiteral("NONE,CHILD,PARENT,PARENTCHILD"));
        SetEnumAttribute(QStringLiteral("flip"), 0, style, QStringLiteral("NONE,HORIZONTAL,VERTICAL,HORIZONTAL_VERTICAL"));
        LxXmlElement font = pkg.CreateElement(QStringLiteral("text:ptFontInfo"), obj);
        LxXmlElement logFont = pkg.CreateElement(QStringLiteral("text:logFont"), font);
        SetStringAttribute(QStringLiteral("name"), QStringLiteral("DejaVu Sans"), logFont);
        SetIntAttribute(QStringLiteral("weight"), 400, logFont);
        SetBoolAttribute(QStringLiteral("italic"), FALSE, logFont);
        SetStringAttribute(QStringLiteral("size"), FormatLength(90), font);
        const int tabs[] = {0, 720, 1440, 2160};
        SetIntArrayAttribute(QStringLiteral("tabs"), tabs, 4, font);
        // One arg call replaces each %1, so object 7 reads "Contact 7" and "Some Street 7". The
        // line breaks and the tab give the text helpers more than plain characters to handle.
        // ReadBody passes the same closing TRUE when it reads the text back.
        pkg.AddTextElement(QStringLiteral("text:data"), QStringLiteral("Contact %1\r\nSome Street %1\r\n12345 Town\tBox").arg(i), obj,
                           QString(), TRUE);
    }
}

// Reads back what WriteBody wrote, as the object classes would.
int ReadBody(CLayoutPackage& pkg)
{
    int sum = 0;
    const LxXmlElement sheet = GetChildElement(QStringLiteral("style:sheet"), pkg.GetBodyElement(), 0);
    const LxXmlElement objects = GetChildElement(QStringLiteral("objects"), sheet, 0);
    // The loop ends when the sibling helper returns an empty element, which tests as false.
    for (LxXmlElement obj = objects.FirstChildElement(); obj; obj = GetNextSiblingElement(obj)) {
        const LxXmlElement style = GetChildElement(QStringLiteral("objectStyle"), obj, 0);
        // The last argument is the fallback for a missing attribute. WriteBody writes each
        // attribute read here, so the fallbacks don't come into play for its output.
        sum += ParseLength(GetStringAttribute(QStringLiteral("x"), style, QStringLiteral("10pt")));
        sum += ParseLength(GetStringAttribute(QStringLiteral("width"), style, QStringLiteral("100pt")));
        sum += int(GetColorAttribute(QStringLiteral("backColor"), style, 0));
        // This list must match the one WriteBody uses for "anchor" entry by entry, since the
        // result is a position in it.
        sum += GetEnumAttribute(QStringLiteral("anchor"), style, QStringLiteral("NOWHERE,TOPLEFT,TOP,TOPRIGHT,LEFT,RIGHT,BOTTOMLEFT,BOTTOM,BOTTOMRIGHT,CENTER"), 1);
        const LxXmlElement pen = GetChildElement(QStringLiteral("pen"), style, 0);
        sum += ParseLength(GetStringAttribute(QStringLiteral("widthX"), pen, QStringLiteral("0.5pt")));
        const LxXmlElement expanded = GetChildElement(QStringLiteral("expanded"), style, 0);
        sum += GetStringAttribute(QStringLiteral("objectName"), expanded, QString()).size();
        QString text;
        GetChildText(QStringLiteral("text:data"), text, obj, 0, TRUE);
        sum += int(text.size());
    }
    return sum;
}

// The same seed gives the same bytes on each run. Random data hardly compresses, so deflate has to
// work through the full megabyte of each part without gaining much.
QByteArray PartData(quint32 seed)
{
    // The buffer can stay uninitialized because fillRange below overwrites all of it: 262,144
    // words of 4 bytes.
    QByteArray data(kPartSize, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(data.data()), kPartSize / 4);
    return data;
}

// The file is flushed and closed when f goes out of scope, so the data can be read as soon as this
// returns.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// One package saved once, shared by the load benchmarks.
struct Fixture {
    // Declared first, so it exists before the paths below are formed from it and goes last, taking
    // the files inside it along.
    QTemporaryDir dir;
    QString package;
    QString labelXml;
    QByteArray labelBytes;
    QByteArray propBytes;
    // Filled by its initializer before the constructor body runs, which matters because the body
    // calls Save, and Save reads the parts.
    QByteArray parts[2] = {PartData(1), PartData(2)};

    // Saves the full package first, then writes the same body as a loose "label.xml" for the parse
    // benchmarks, and finally reads that file and "prop.xml" into memory for the raw libzip run.
    Fixture()
    {
        package = dir.filePath(QStringLiteral("bench.lbx"));
        Save(package);
        CLayoutPackage pkg(nullptr);
        pkg.CreateDomDocument(FALSE);
        WriteBody(pkg);
        labelXml = dir.filePath(QStringLiteral("label.xml"));
        pkg.xmlDocument->SaveFile(labelXml);
        QFile f(labelXml);
        f.open(QIODevice::ReadOnly);
        labelBytes = f.readAll();
        // Nothing here builds "prop.xml" by itself; it comes about when the package is saved, so
        // it is taken out of the finished archive.
        LxZipArchive::ExtractMembers(package, dir.path(), {QStringLiteral("prop.xml")}, LxZipArchive::Limits());
        QFile p(dir.filePath(QStringLiteral("prop.xml")));
        p.open(QIODevice::ReadOnly);
        propBytes = p.readAll();
    }

    bool Save(const QString& path)
    {
        CLayoutPackage pkg(nullptr);
        if (!pkg.CreateDomDocument(TRUE))
            return false;
        WriteBody(pkg);
        for (const QByteArray& data : parts) {
            // The name ties the steps together: the file is written to the working folder under it
            // and then registered under it, before pkg.Save collects the parts.
            const QString name = pkg.NextPartName();
            WriteFile(pkg.GetTempFolder() + QLatin1Char('/') + name, data);
            pkg.AddPartFile(name);
        }
        pkg.properties[CLayoutPackage::propTitle] = QStringLiteral("Benchmark");
        // The result is held in a variable so that the working folder is removed whether or not
        // the save worked. The removal can't come earlier, as the part files lie in that folder.
        const bool ok = pkg.Save(path);
        pkg.RemoveTempFolder();
        return ok;
    }
};

// Built on the first call and kept until the program ends. The benchmarks call it ahead of their
// loops, so making the fixture is never part of a measured time.
Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_RawLibxml2ParseLabelXml(benchmark::State& state)
{
    const QByteArray& bytes = Shared().labelBytes;
    for (auto _ : state) {
        // With no encoding given, libxml2 takes it from the document itself. XML_PARSE_NONET keeps
        // the parser off the network.
        xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        // Freeing the tree belongs to the measured time, and without it memory would grow with
        // each iteration.
        xmlFreeDoc(doc);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RawLibxml2ParseLabelXml)->Unit(benchmark::kMillisecond);

void BM_RawLibxml2ReadFileLabelXml(benchmark::State& state)
{
    // libxml2 takes the path as bytes in the file system's encoding. The array is a named variable
    // because the loop uses its pointer.
    const QByteArray path = QFile::encodeName(Shared().labelXml);
    for (auto _ : state) {
        // Differs from the benchmark above in reading the file too, so the gap between the two
        // times is roughly the cost of the file access.
        xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_RawLibxml2ReadFileLabelXml)->Unit(benchmark::kMillisecond);

// What Load does with "label.xml": read the file, parse hardened, fold the namespaces.
void BM_LxXmlDocumentLoadLabelXml(benchmark::State& state)
{
    const QString path = Shared().labelXml;
    for (auto _ : state) {
        // A new document for each iteration, so its destruction is timed as well, like xmlFreeDoc
        // in the raw runs.
        LxXmlDocument doc;
        bool ok = doc.LoadFile(path);
        doc.RemapNamespaces(&CLayoutPackage::CanonicalNamespace);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LxXmlDocumentLoadLabelXml)->Unit(benchmark::kMillisecond);

// A whole package load: working folder, unzip, both XML files, reading every object's
// attributes through the helpers, folder removal.
void BM_PackageLoad(benchmark::State& state)
{
    const QString path = Shared().package;
    for (auto _ : state) {
        CLayoutPackage pkg(nullptr);
        pkg.CreateDomDocument(FALSE);
        if (!pkg.Load(path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(ReadBody(pkg));
        pkg.RemoveTempFolder();
    }
}
BENCHMARK(BM_PackageLoad)->Unit(benchmark::kMillisecond);

// The floor of a save: libzip alone writing the same members ("label.xml", the two part
// files and "prop.xml", from memory) at the level our archives use, into a new archive.
void BM_RawLibzipWriteSameMembers(benchmark::State& state)
{
    Fixture& f = Shared();
    const QByteArray path = QFile::encodeName(f.dir.filePath(QStringLiteral("raw.lbx")));
    // Runs parallel to names below: entry i of one belongs to entry i of the other.
    const QByteArray* members[] = {&f.labelBytes, &f.parts[0], &f.parts[1], &f.propBytes};
    const char* names[] = {"label.xml", "Object0", "Object1", "prop.xml"};
    for (auto _ : state) {
        int code = 0;
        // ZIP_TRUNCATE drops what the previous iteration wrote, so each one starts with an empty
        // archive.
        zip_t* za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        bool ok = za != nullptr;
        for (size_t i = 0; ok && i < std::size(members); ++i) {
            // The closing 0 tells libzip not to free the buffer. It reads the data no earlier than
            // zip_close, so the buffers must live until then; the fixture keeps them.
            zip_source_t* src = zip_source_buffer(za, members[i]->constData(), zip_uint64_t(members[i]->size()), 0);
            const zip_int64_t index = src ? zip_file_add(za, names[i], src, ZIP_FL_ENC_UTF_8) : -1;
            ok = index >= 0 && zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, LxZipArchive::kCompressionLevel) == 0;
        }
        // zip_close does the compressing and writing, so it has to be inside the loop. When an
        // earlier step failed, the test stops at !ok and a null archive is never closed.
        if (!ok || zip_close(za) != 0)
            state.SkipWithError("libzip failed");
    }
}
BENCHMARK(BM_RawLibzipWriteSameMembers)->Unit(benchmark::kMillisecond);

// A whole package save: building the XML with the helpers, writing the parts, zipping.
void BM_PackageSave(benchmark::State& state)
{
    Fixture& f = Shared();
    // Each iteration saves to this one path, so after the first successful save the target already
    // exists.
    const QString path = f.dir.filePath(QStringLiteral("saved.lbx"));
    for (auto _ : state) {
        if (!f.Save(path))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_PackageSave)->Unit(benchmark::kMillisecond);

// The XML half of a save: building "label.xml" with the helpers and writing it out.
void BM_BuildAndWriteLabelXml(benchmark::State& state)
{
    Fixture& f = Shared();
    const QString path = f.dir.filePath(QStringLiteral("built.xml"));
    for (auto _ : state) {
        // A fresh package each time keeps the body at 500 objects instead of adding to the
        // previous one.
        CLayoutPackage pkg(nullptr);
        pkg.CreateDomDocument(FALSE);
        WriteBody(pkg);
        benchmark::DoNotOptimize(pkg.xmlDocument->SaveFile(path));
    }
}
BENCHMARK(BM_BuildAndWriteLabelXml)->Unit(benchmark::kMillisecond);

}  // namespace
