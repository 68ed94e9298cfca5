// Damaged layout files of every format, made from valid ones by a seeded sweep of mutations
// (truncations, flipped bytes, 4-byte fields set to boundary values, damaged XML inside a
// re-zipped package): each opens or fails with one of the program's messages, never
// crashes, hangs or leaks, and leaves the document usable. Mutants that once found a fault
// stay below as named cases.
#include "DrawEveryPage.h"
#include "EveryClassLayout.h"
#include "layout/files/LegacyLayoutBuilder.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "resources/CnStringIds.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "layout/LxPanelList.h"
#include "layout/files/SummaryInfo.h"

#include "platform/LxCompoundFile.h"
#include "platform/LxDC.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"
#include "platform/LxZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace {

constexpr UINT kUnexpectedObject = 61878;
constexpr std::mt19937::result_type kSeed = 0x1A7E1;

const uint32_t kBoundaries[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
const char* const kXmlValues[] = {"",           "-1",   "-2147483648", "4294967295", "2147483648",
                                  "99999999999999999999", "1e308", "NaN", "x",  "-0"};

struct Mutant {
    std::string what;
    QByteArray bytes;
};

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The byte-level sweep over a whole file or stream: `count` mutants of each kind.
std::vector<Mutant> ByteMutants(const QByteArray& good, std::mt19937& rng, int count, const std::string& prefix)
{
    std::vector<Mutant> out;
    const auto size = uint32_t(good.size());
    std::uniform_int_distribution<uint32_t> offset(0, size - 1);
    for (int i = 0; i < count; ++i) {
        const uint32_t at = offset(rng);
        out.push_back({prefix + "truncated to " + std::to_string(at), good.left(at)});
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t at = offset(rng);
        const char value = char(rng() % 255 + 1);
        QByteArray b = good;
        b[at] = char(b[at] ^ value);
        out.push_back({prefix + "byte " + std::to_string(at) + " xor " + std::to_string(uint8_t(value)), b});
    }
    for (int i = 0; i < count && size >= 4; ++i) {
        const uint32_t at = offset(rng) % (size - 3);
        const uint32_t pick = rng() % (std::size(kBoundaries) + 1);
        const uint32_t value = pick < std::size(kBoundaries) ? kBoundaries[pick] : size;
        QByteArray b = good;
        qToLittleEndian<uint32_t>(value, b.data() + at);
        out.push_back({prefix + "dword " + std::to_string(at) + " = " + std::to_string(value), b});
    }
    return out;
}

// Damaged XML text: attribute values set to boundary numbers or removed, element text
// replaced, the text cut short.
std::vector<std::pair<std::string, QByteArray>> XmlMutants(const QByteArray& xml, std::mt19937& rng, int count)
{
    static const QRegularExpression attribute(QStringLiteral(R"re( ([\w:.-]+)="([^"]*)")re"));
    static const QRegularExpression text(QStringLiteral(R"re(>([^<]+)<)re"));
    const QString s = QString::fromUtf8(xml);
    std::vector<QRegularExpressionMatch> attributes, texts;
    for (auto it = attribute.globalMatch(s); it.hasNext();)
        attributes.push_back(it.next());
    for (auto it = text.globalMatch(s); it.hasNext();)
        texts.push_back(it.next());
    std::vector<std::pair<std::string, QByteArray>> out;
    for (int i = 0; i < count; ++i) {
        QString m = s;
        std::string what;
        const uint32_t kind = rng() % 8;
        if (kind < 5 && !attributes.empty()) {
            const auto& a = attributes[rng() % attributes.size()];
            const char* value = kXmlValues[rng() % std::size(kXmlValues)];
            m.replace(a.capturedStart(2), a.capturedLength(2), QString::fromLatin1(value));
            what = a.captured(1).toStdString() + "=\"" + value + "\" at " + std::to_string(a.capturedStart());
        } else if (kind == 5 && !attributes.empty()) {
            const auto& a = attributes[rng() % attributes.size()];
            m.remove(a.capturedStart(), a.capturedLength());
            what = "no " + a.captured(1).toStdString() + " at " + std::to_string(a.capturedStart());
        } else if (kind == 6 && !texts.empty()) {
            const auto& t = texts[rng() % texts.size()];
            const char* value = kXmlValues[rng() % std::size(kXmlValues)];
            m.replace(t.capturedStart(1), t.capturedLength(1), QString::fromLatin1(value));
            what = "text \"" + std::string(value) + "\" at " + std::to_string(t.capturedStart());
        } else {
            const auto at = qsizetype(rng() % uint32_t(s.size()));
            m.truncate(at);
            what = "cut at " + std::to_string(at);
        }
        out.emplace_back(what, m.toUtf8());
    }
    return out;
}

class DamagedLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Opens the bytes as a layout file named `name`: the open succeeds quietly or fails with
    // exactly one of the program's messages, and the document has a page to work on either
    // way; a layout that opened saves again.
    void ExpectCleanOpen(const Mutant& m, const QString& name)
    {
        const QString path = Path(name);
        ASSERT_TRUE(WriteFileBytes(path, m.bytes)) << m.what;
        CLxDoc d;
        ASSERT_TRUE(d.InitNewDocument(FALSE));
        MessageRecorder messages;
        const BOOL opened = d.OnOpenDocument(path);
        if (opened) {
            // An import that left records out says so; nothing else speaks up.
            EXPECT_EQ(messages.ids(),
                      d.m_bObjectsLeftOut ? std::vector<UINT>{CnStr::ObjectsLeftOut} : std::vector<UINT>{})
                << m.what;
        } else {
            ASSERT_EQ(messages.ids().size(), 1u) << m.what;
            const UINT id = messages.ids().front();
            EXPECT_TRUE(id == CnStr::FailedToOpen || id == CnStr::BadFormat || id == kUnexpectedObject)
                << m.what << ": " << id;
            EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), 0) << m.what;
        }
        ASSERT_NE(d.GetCurrentPage(), nullptr) << m.what;
        ASSERT_NE(d.GetCurrentPageObjList(), nullptr) << m.what;
        if (opened) {
            DrawEveryPage(d);
            // What holds a stand-in object refuses the save with its message; the rest saves.
            const bool savable = !d.HoldsUnsavableObjects();
            messages.messages.clear();
            EXPECT_EQ(d.OnSaveDocument(Path(QStringLiteral("resaved.lbx"))), savable ? TRUE : FALSE) << m.what;
            EXPECT_EQ(messages.ids(), savable ? std::vector<UINT>{} : std::vector<UINT>{CnStr::CannotSaveObjects})
                << m.what;
            if (!savable) {
                // Without its objects the rest of what was read (sheets, cut lines, fields)
                // saves.
                d.m_changedObjects.RemoveAll();
                for (int i = 0; i < d.GetPageList()->GetCount(); ++i)
                    d.GetPageList()->GetAt(i)->objects.DeleteAll();
                d.m_bObjectsLeftOut = FALSE;
                messages.messages.clear();
                EXPECT_TRUE(d.OnSaveDocument(Path(QStringLiteral("resaved.lbx")))) << m.what;
                EXPECT_TRUE(messages.ids().empty()) << m.what;
            }
        }
        d.CloseLockFile();
        QFile::remove(path);
    }

    // The every-class layout saved at `path` (its extension chooses the format), checked to
    // open as it is.
    QByteArray SavedFixture(const QString& path)
    {
        SaveEveryClassLayout(path);
        const QByteArray good = ReadFileBytes(path);
        ExpectCleanOpen({"valid", good}, QStringLiteral("valid.") + QFileInfo(path).suffix());
        return good;
    }

    // A root stream of a compound file; empty when there is none.
    static QByteArray RootStream(const QString& path, const QString& name)
    {
        LxCompoundFile file;
        if (!file.Open(path))
            return {};
        std::unique_ptr<LxStream> s = file.GetRootStorage()->OpenStream(name, LxStorage::modeRead | LxStorage::shareExclusive);
        return s ? s->readAll() : QByteArray();
    }

    // A copy of the compound file `source` with the root stream `stream` replaced.
    QByteArray WithStream(const QString& source, const QString& stream, const QByteArray& data)
    {
        LxCompoundFile in, out;
        const QString target = Path(QStringLiteral("rebuilt.lbl"));
        if (!in.Open(source) || !out.Create(target))
            return {};
        const std::function<bool(LxStorage&, LxStorage&, bool)> copy = [&](LxStorage& from, LxStorage& to, bool root) {
            std::vector<LxStorageElement> elements;
            if (!from.EnumElements(elements))
                return false;
            for (const LxStorageElement& e : elements) {
                constexpr UINT create = LxStorage::modeCreate | LxStorage::modeWrite | LxStorage::shareExclusive;
                if (e.type == LxStorage::typeStorage) {
                    auto a = from.OpenStorage(e.name, LxStorage::modeRead | LxStorage::shareExclusive);
                    auto b = to.CreateStorage(e.name, create);
                    if (!a || !b || !copy(*a, *b, false))
                        return false;
                    continue;
                }
                auto a = from.OpenStream(e.name, LxStorage::modeRead | LxStorage::shareExclusive);
                auto b = to.CreateStream(e.name, create);
                if (!a || !b)
                    return false;
                const QByteArray bytes = root && e.name == stream ? data : a->readAll();
                if (b->write(bytes) != bytes.size() || !b->Commit())
                    return false;
            }
            return true;
        };
        if (!copy(*in.GetRootStorage(), *out.GetRootStorage(), true) || !out.Close())
            return {};
        in.Close();
        return ReadFileBytes(target);
    }

    QTemporaryDir dir;
};

TEST_F(DamagedLayoutTest, OldestFormatFiles)
{
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    page.labelWidth = 360;
    page.labelLength = 720;
    page.marginTopBottom = 18;
    page.marginLeftRight = 9;
    page.colors[0] = 0xFF0000;
    for (uint16_t type : {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}) {
        LegacyLayoutBuilder::Object o;
        o.type = type;
        o.rect[0] = int16_t(type * 10);
        o.rect[2] = int16_t(type * 10 + 100);
        o.baseFlags = type % 2 ? 0x10 : 0x20;
        page.objects.push_back(o);
    }
    LegacyLayoutBuilder::Object group;
    group.type = 12;
    group.members = {page.objects[3], page.objects[4]};
    group.members[1].members = {page.objects[3]};
    page.objects.push_back(group);
    LegacyLayoutBuilder::Page second = page;
    second.number = 2;
    b.pages = {page, second};
    b.pageNumber = 1;
    b.trailer = QByteArray(16, '\x7F');
    const QByteArray good = b.Build();
    ExpectCleanOpen({"valid", good}, QStringLiteral("old.lbl"));

    std::mt19937 rng(kSeed);
    for (const Mutant& m : ByteMutants(good, rng, 100, ""))
        ExpectCleanOpen(m, QStringLiteral("old.lbl"));
}

TEST_F(DamagedLayoutTest, OlderLayoutArchives)
{
    const QString source = Path(QStringLiteral("good.lbl"));
    const QByteArray good = SavedFixture(source);
    ASSERT_FALSE(good.isEmpty());

    // Found by the sweep: object edges at the ends of the int range, whose width no longer fits.
    {
        QByteArray contents = RootStream(source, LxCompoundFile::ContentsStreamName);
        // The first object's rectangle, (0, 0, 300, 150).
        const qsizetype at = contents.indexOf(QByteArray::fromHex("00000000000000002c01000096000000"));
        ASSERT_GE(at, 0);
        qToLittleEndian<uint32_t>(0x80000000u, contents.data() + at);
        qToLittleEndian<uint32_t>(0x7FFFFFFFu, contents.data() + at + 8);
        ExpectCleanOpen({"object from INT_MIN to INT_MAX", WithStream(source, LxCompoundFile::ContentsStreamName, contents)},
                        QStringLiteral("a.lbl"));
    }

    std::mt19937 rng(kSeed);
    // The compound file itself, then the archive and the summary inside an intact one.
    for (const Mutant& m : ByteMutants(good, rng, 40, "file "))
        ExpectCleanOpen(m, QStringLiteral("a.lbl"));
    for (const QString& stream : {LxCompoundFile::ContentsStreamName, CSummaryInfo::StreamName}) {
        const QByteArray bytes = RootStream(source, stream);
        ASSERT_FALSE(bytes.isEmpty()) << stream.toStdString();
        const int count = stream == LxCompoundFile::ContentsStreamName ? 80 : 30;
        for (Mutant& m : ByteMutants(bytes, rng, count, stream.toStdString() + " ")) {
            m.bytes = WithStream(source, stream, m.bytes);
            ASSERT_FALSE(m.bytes.isEmpty()) << m.what;
            ExpectCleanOpen(m, QStringLiteral("a.lbl"));
        }
    }
}

TEST_F(DamagedLayoutTest, Packages)
{
    const QString source = Path(QStringLiteral("good.lbx"));
    const QByteArray good = SavedFixture(source);
    ASSERT_FALSE(good.isEmpty());

    std::mt19937 rng(kSeed);
    for (const Mutant& m : ByteMutants(good, rng, 40, "zip "))
        ExpectCleanOpen(m, QStringLiteral("p.lbx"));

    // The parts, damaged one at a time and zipped again.
    const QString parts = Path(QStringLiteral("parts"));
    ASSERT_TRUE(QDir().mkpath(parts));
    ASSERT_TRUE(LxZipArchive::ExtractAll(source, parts));
    const std::optional<QStringList> names = LxZipArchive::MemberNames(source);
    ASSERT_TRUE(names);
    const auto rezip = [&](const QString& part, const QByteArray& xml) {
        const QString file = Path(QStringLiteral("damaged.xml"));
        std::vector<LxZipArchive::Member> members;
        for (const QString& member : *names)
            members.push_back({member, member == part ? file : parts + QLatin1Char('/') + member});
        const QString zipped = Path(QStringLiteral("rezipped.lbx"));
        return WriteFileBytes(file, xml) && LxZipArchive::Create(zipped, members) ? ReadFileBytes(zipped)
                                                                                  : QByteArray();
    };
    const QByteArray label = ReadFileBytes(parts + QStringLiteral("/label.xml"));
    ASSERT_FALSE(label.isEmpty());

    // Found by the sweep: lengths at the end of the int range, and a split that draws a line
    // per label across the tape.
    struct Case {
        const char* name;
        const char* pattern;  // group 1 of the first match takes the value
        const char* value;
    } cases[] = {
        {"object at INT_MAX", R"re(objectStyle [^>]*?\bx="([^"]*)")re", "2147483647"},
        {"margin beyond the int range", R"re(marginBottom="([^"]*)")re", "99999999999999999999"},
        {"split of 2^31", R"re(split="([^"]*)")re", "2147483648"},
    };
    for (const Case& c : cases) {
        QString xml = QString::fromUtf8(label);
        const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(c.pattern)).match(xml);
        ASSERT_TRUE(match.hasMatch()) << c.name;
        xml.replace(match.capturedStart(1), match.capturedLength(1), QString::fromLatin1(c.value));
        ExpectCleanOpen({c.name, rezip(QStringLiteral("label.xml"), xml.toUtf8())}, QStringLiteral("p.lbx"));
    }

    for (const char* part : {"label.xml", "prop.xml"}) {
        const QString name = QString::fromLatin1(part);
        ASSERT_TRUE(names->contains(name));
        const QByteArray xml = ReadFileBytes(parts + QLatin1Char('/') + name);
        const int count = name == u"label.xml" ? 200 : 60;
        for (auto& [what, damaged] : XmlMutants(xml, rng, count)) {
            const QByteArray zipped = rezip(name, damaged);
            ASSERT_FALSE(zipped.isEmpty()) << what;
            ExpectCleanOpen({std::string(part) + " " + what, zipped}, QStringLiteral("p.lbx"));
        }
    }
}

}  // namespace
