// Layouts holding the object families that carry most data of their own: tables and cable
// labels with text in their cells, arranged text on every kind of guide, art text, a date, a
// calendar and a repeated-text background. The layout fuzz targets start from them
// (tests/fuzz/corpus): the package as its label.xml and further parts, the older layout as its
// Contents stream and summary. The program's own save of the older layout never writes a cable
// label, and art text becomes arranged text once it is read, so the archive is written here
// with the objects' own archive writers.
//
// CARDENO_WRITE_FUZZ_SEEDS=<corpus folder> writes the two seeds into its layout_package and
// archive_layout folders.
#include "EveryClassLayout.h"
#include "ObjectTestSupport.h"
#include "common/SeedParts.h"
#include "table/CableTestSupport.h"

#include "decor/ArrangeObj.h"
#include "decor/ArtObj.h"
#include "decor/UserPatternObj.h"
#include "graphics/BkgrObj.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"
#include "platform/LxZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr UINT kSeedReadStream = LxStorage::modeRead | LxStorage::shareExclusive;
constexpr UINT kSeedWriteStream = LxStorage::modeCreate | LxStorage::modeWrite | LxStorage::shareExclusive;
const QString kPackageSeed = QStringLiteral("layout_package/families_parts");
const QString kArchiveSeed = QStringLiteral("archive_layout/families_streams");

// A cable label that the older layout's list writes: the save leaves cable labels out.
class ArchivedCable : public CCableObj {
public:
    using CCableObj::CCableObj;
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::SavableOldArchive ? 1 : CCableObj::Query(code, param, out);
    }
};

// Art text that stays art text: a page turns it into arranged text before its list is written.
class ArchivedArt : public CArtObj {
public:
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::ReplaceAfterLoad ? 1 : CArtObj::Query(code, param, out);
    }
};

template <class T>
T* AddFamilyObject(CLxDoc& doc, CLayoutPage* page, std::unique_ptr<T, LxObjDelete> obj)
{
    T* raw = obj.release();
    page->objects.AddTail(raw);
    raw->SetDocument(&doc);
    return raw;
}

CLxFontInfo SeedFont(int size)
{
    CLxFontInfo f;
    f.SetFaceName(u"Liberation Sans");
    f.SetSize(size);
    f.orgSize = size;
    f.Resolve();
    return f;
}

template <class T>
std::unique_ptr<T, LxObjDelete> MakeArtText()
{
    auto art = MakeLxObj<T>();
    art->m_rect = RECT(100, 1500, 1500, 1900);
    art->shape = 1;
    art->fontInfo = SeedFont(240);
    art->SetText(QStringLiteral("Art text"), 0);
    return art;
}

constexpr int kRepeatedText = 3;
constexpr int kRepeatedPicture = 4;

CUserPatternObj* BackgroundPattern(CLayoutPage& page)
{
    auto* background = dynamic_cast<CBkgrObj*>(page.background.get());
    return background ? dynamic_cast<CUserPatternObj*>(background->GetPatternObject()) : nullptr;
}

// Page 1: a table, a cable label, arranged text of every guide kind, a date, a calendar and a
// repeated text behind them; `archive` puts the art text itself there, else what it becomes.
void BuildFamilies(CLxDoc& doc, bool archive)
{
    CLayoutPage* page = doc.GetPageList()->GetAt(0);
    auto table = MakeTable(3, 2, RECT(100, 100, 2500, 700));
    const char16_t* const cells[] = {u"Name", u"Street", u"City", u"Ann", u"Main 1", u"Oslo"};
    for (int i = 0; i < 6; ++i)
        table->GetCellAt(1 + i % 3, 1 + i / 3)->SetContent(LxObjPtr(CableText(QString::fromUtf16(cells[i]))));
    AddFamilyObject(doc, page, std::move(table));

    auto cable = MakeCable<ArchivedCable>(CCableObj::FACEPLATE, RECT(100, 800, 2500, 1200), 0,
                                          [](CCableObj& c) { c.m_facePlate.BlockNum = 3; });
    cable->GetCellAt(1, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("A1"))));
    cable->GetCellAt(3, 1)->SetContent(LxObjPtr(CableText(QStringLiteral("C3"))));
    AddFamilyObject(doc, page, std::move(cable));

    for (int category = CArrangeObj::LINE; category <= CArrangeObj::SINE; ++category) {
        const LONG x = 100 + category * 700;
        auto arranged = MakeLxObj<CArrangeObj>(RECT(x, 2000, x + 600, 2600));
        arranged->category = category;
        arranged->CreateGuides();
        arranged->fontInfo = SeedFont(160);
        if (category == CArrangeObj::CIRCLE) {
            arranged->beginOfRange = 270;
            arranged->endOfRange = 90;
        }
        arranged->SetText(QStringLiteral("Arranged %1").arg(category), 0);
        AddFamilyObject(doc, page, std::move(arranged));
    }

    if (archive) {
        AddFamilyObject(doc, page, MakeArtText<ArchivedArt>());
    } else {
        AddFamilyObject(doc, page, MakeArtText<CArtObj>());
        CLxObj** slot = &*(page->objects.end() - 1);
        CLxObj::QueryReplace(slot, LxQuery::ReplaceAfterLoad);
        (*slot)->SetDocument(&doc);
    }

    auto date = MakeLxObj<CDateTimeObj>(RECT(1600, 1500, 2600, 1800), CDateTimeObj::kModeDate);
    date->m_pen.lopnStyle = PS_NULL;
    date->engine.format = CDateTimeDraw::kDateDefault;
    AddFamilyObject(doc, page, std::move(date));
    auto calendar = MakeLxObj<CCalendarObj>(RECT(2700, 100, 4100, 1400));
    calendar->m_pen.lopnStyle = PS_NULL;
    calendar->engine.format = CDateTimeDraw::kCalendarLast;
    AddFamilyObject(doc, page, std::move(calendar));

    // Patterns have no archive form: the older layout keeps only the background's fill.
    CUserPatternObj* text = BackgroundPattern(*page);
    ASSERT_NE(text, nullptr);
    page->background->m_nFillKind = kRepeatedText;
    text->isText = 1;
    text->fontInfo = SeedFont(120);
    text->SetText(QStringLiteral("Pattern"), 0);

    // Page 2: a repeated picture.
    CLayoutPageList* pages = doc.GetPageList();
    CLayoutPage* second = pages->AddPage(std::make_unique<CLayoutPage>(2));
    pages->lastNumber = 2;
    second->background->SetDocument(&doc);
    CUserPatternObj* picture = BackgroundPattern(*second);
    ASSERT_NE(picture, nullptr);
    second->background->m_nFillKind = kRepeatedPicture;
    picture->isText = 0;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::white);
    tile.setPixel(1, 1, qRgb(0, 0, 0));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "BMP");
    picture->SetPicture(bmp);
}

class FamilySeedsTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The families written in the format the extension names.
    QString WriteFamilies(const QString& name)
    {
        CLxDoc doc;
        EXPECT_TRUE(doc.InitNewDocument(FALSE));
        BuildFamilies(doc, name.endsWith(QStringLiteral(".lbl")));
        QString path = Path(name);
        WriteLayoutFile(doc, path);
        return path;
    }

    // label.xml, then the package's other members.
    QByteArray PackageSeed()
    {
        const QString lbx = WriteFamilies(QStringLiteral("families.lbx"));
        std::vector<std::pair<QString, QByteArray>> parts;
        const QStringList names = LxZipArchive::MemberNames(lbx).value_or(QStringList());
        EXPECT_TRUE(names.contains(QStringLiteral("label.xml")));
        parts.emplace_back(QStringLiteral("label.xml"), QByteArray());
        for (const QString& name : names) {
            const QByteArray bytes = LxZipArchive::ReadMember(lbx, name, 1 << 24).value_or(QByteArray());
            if (name == QStringLiteral("label.xml"))
                parts.front().second = bytes;
            else
                parts.emplace_back(name, bytes);
        }
        return JoinSeedParts(parts);
    }

    // The Contents stream, then the summary.
    QByteArray ArchiveSeed()
    {
        LxCompoundFile file;
        EXPECT_TRUE(file.Open(WriteFamilies(QStringLiteral("families.lbl"))));
        std::vector<std::pair<QString, QByteArray>> parts;
        for (const QString& name : {LxCompoundFile::ContentsStreamName, CSummaryInfo::StreamName}) {
            std::unique_ptr<LxStream> stream = file.GetRootStorage()->OpenStream(name, kSeedReadStream);
            EXPECT_TRUE(stream) << qPrintable(name);
            parts.emplace_back(name, stream ? stream->readAll() : QByteArray());
        }
        return JoinSeedParts(parts);
    }

    // The file a fuzz target makes of a seed, opened; the classes of page 1 by how many there
    // are, with the background's fill.
    std::map<std::string, int> OpenSeed(const QByteArray& seed, bool package)
    {
        const QString path = Path(package ? QStringLiteral("seed.lbx") : QStringLiteral("seed.lbl"));
        QFile::remove(path);
        if (package) {
            std::vector<LxZipArchive::Member> members;
            int n = 0;
            for (const auto& [name, bytes] : SplitSeedParts(seed, QStringLiteral("label.xml"))) {
                const QString member = Path(QStringLiteral("member%1").arg(n++));
                QFile f(member);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
                members.push_back({name, member});
            }
            EXPECT_TRUE(LxZipArchive::Create(path, members));
        } else {
            LxCompoundFile file;
            EXPECT_TRUE(file.Create(path));
            for (const auto& [name, bytes] : SplitSeedParts(seed, LxCompoundFile::ContentsStreamName)) {
                std::unique_ptr<LxStream> stream = file.GetRootStorage()->CreateStream(name, kSeedWriteStream);
                EXPECT_TRUE(stream && stream->write(bytes) == bytes.size() && stream->Commit());
            }
            EXPECT_TRUE(file.Close());
        }
        CLxDoc doc;
        EXPECT_TRUE(doc.InitNewDocument(FALSE));
        EXPECT_TRUE(doc.OnOpenDocument(path));
        std::map<std::string, int> classes;
        CLayoutPage* page = doc.GetPageList()->GetAt(0);
        if (!page)
            return classes;
        for (CLxObj* obj : page->objects) {
            ++classes[obj->GetRuntimeClass()->m_lpszClassName];
            QString text;
            obj->GetText(text);
            if (auto* table = dynamic_cast<CTableObj*>(obj);
                table && table->GetCellAt(1, 1) && table->GetCellAt(1, 1)->m_pContent)
                table->GetCellAt(1, 1)->m_pContent->GetText(text);
            if (!text.isEmpty())
                ++classes[std::string(obj->GetRuntimeClass()->m_lpszClassName) + " with text"];
        }
        const CUserPatternObj* text = BackgroundPattern(*page);
        if (page->background->m_nFillKind == kRepeatedText && text && text->text == QStringLiteral("Pattern"))
            ++classes["repeated text"];
        CLayoutPage* second = doc.GetPageList()->GetAt(1);
        const CUserPatternObj* picture = second ? BackgroundPattern(*second) : nullptr;
        if (second && second->background->m_nFillKind == kRepeatedPicture && picture && !picture->pictureData.isEmpty())
            ++classes["repeated picture"];
        doc.CloseLockFile();
        return classes;
    }

    QTemporaryDir m_dir;
};

// Every family on page 1, with its text: the art text read from the archive has become
// arranged text, as the package holds it from the start. Only the package keeps patterns.
std::map<std::string, int> Families(bool package)
{
    return {
        {"CTableObj", 1},
        {"CTableObj with text", 1},
        {"CCableObj", 1},
        {"CCableObj with text", 1},
        {"CArrangeObj", 7},
        {"CArrangeObj with text", 7},
        {"CDateTimeObj", 1},
        {"CCalendarObj", 1},
        {"repeated text", package ? 1 : 0},
        {"repeated picture", package ? 1 : 0},
    };
}

// The counts of the families' entries, 0 for those missing.
std::map<std::string, int> FamiliesIn(const std::map<std::string, int>& classes)
{
    std::map<std::string, int> out;
    for (const auto& entry : Families(true))
        out[entry.first] = classes.count(entry.first) ? classes.at(entry.first) : 0;
    return out;
}

TEST_F(FamilySeedsTest, EachFormHoldsEveryFamilyWithItsContent)
{
    const QByteArray package = PackageSeed();
    const QByteArray archive = ArchiveSeed();
    // The archive holds the art text's and the cable label's own records.
    EXPECT_TRUE(archive.contains("CArtObj"));
    EXPECT_TRUE(archive.contains("CCableObj"));
    EXPECT_EQ(FamiliesIn(OpenSeed(package, true)), Families(true));
    EXPECT_EQ(FamiliesIn(OpenSeed(archive, false)), Families(false));

    if (const QByteArray out = qgetenv("CARDENO_WRITE_FUZZ_SEEDS"); !out.isEmpty()) {
        const QDir corpus(QString::fromLocal8Bit(out));
        for (const auto& [name, bytes] : {std::pair{kPackageSeed, package}, std::pair{kArchiveSeed, archive}}) {
            QFile f(corpus.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
    }
}

TEST_F(FamilySeedsTest, TheFuzzTargetsStartFromEveryFamily)
{
    const QDir corpus(QStringLiteral(CARDENO_SOURCE_DIR "/tests/fuzz/corpus"));
    for (bool package : {true, false}) {
        QFile f(corpus.filePath(package ? kPackageSeed : kArchiveSeed));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        EXPECT_EQ(FamiliesIn(OpenSeed(f.readAll(), package)), Families(package)) << (package ? "package" : "archive");
    }
}

}  // namespace
