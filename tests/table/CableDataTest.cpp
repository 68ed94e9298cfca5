// The cable-label parameter records: their profile defaults, archive integers, package
// attributes with the corrections on reading, and INI keys.
#include "layout/ObjectTestSupport.h"
#include "layout/LxProfileCounters.h"
#include "platform/LxIniFile.h"
#include "table/CablePanel.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes a non-const reference because Serialize is one method for both directions, and the
// archive's mode decides whether it writes or reads. The archive is closed before the buffer is
// read so that anything it still holds reaches the returned bytes.
QByteArray StoreRecord(ICableData& record)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    return buffer.data();
}

// Overwrites the fields of an existing record. When the bytes run out, the CArchiveException from
// the read passes through to the caller, which the cut-short check relies on.
void LoadRecord(ICableData& record, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    record.Serialize(ar);
}

// The record's element as written, with `edit` applied to its text, read into `target`.
void XmlThrough(ICableData& source, ICableData& target, CLxDoc* doc, const std::function<void(QByteArray&)>& edit = {})
{
    PackageWriter writer(doc);
    source.XmlSerialize(&writer.package, writer.body, true);
    QByteArray xml = writer.Bytes();
    if (edit)
        edit(xml);
    PackageReader reader(doc, xml);
    // A fatal assertion in a helper returns only from the helper. The test itself runs on with the
    // target unread, so later mismatches may just follow from this one.
    ASSERT_TRUE(reader.loaded) << xml.toStdString();
    target.XmlSerialize(&reader.package, reader.body, false);
}

// Works on the raw text: it finds the first place where the name is followed by =" and swaps
// everything up to the next quote. The value goes in unescaped, so it must already be valid
// attribute text. An attribute that was never written fails the assertion instead of leaving the
// XML unedited.
void ReplaceAttribute(QByteArray& xml, const char* name, const char* value)
{
    const QByteArray key = QByteArray(name) + "=\"";
    const qsizetype at = xml.indexOf(key);
    ASSERT_GE(at, 0) << name;
    const qsizetype start = at + key.size();
    xml.replace(start, xml.indexOf('"', start) - start, value);
}

}  // namespace

using CableData = ObjectTest;

TEST_F(CableData, FreshProfileGivesTheDefaults)
{
    CCablePanel panel;
    panel.LoadProfile();
    EXPECT_EQ(panel.CableType, 0);
    EXPECT_TRUE(panel.FontName.isEmpty());
    EXPECT_EQ(panel.m_wrap.FontSize, 100);
    // Kind 2 is missing from this list because it is the wrap record, whose default size of 100 is
    // checked above.
    for (int kind : {0, 1, 3, 4, 5, 6, 7})
        EXPECT_EQ(panel.GetRecord(kind)->FontSize, 240) << kind;
    EXPECT_EQ(panel.m_flag.FlagLen, -1);
    EXPECT_EQ(panel.m_flag.Dim, 170);
    EXPECT_EQ(panel.m_patchPanel.BlockLen, 425);
    EXPECT_EQ(panel.m_punchDown.BlockType, 4);
    EXPECT_EQ(panel.m_wrap.AWG, 9);
    // Kinds run from 0 to 7, and the first number past them gives null rather than some fallback
    // record.
    EXPECT_EQ(panel.GetRecord(8), nullptr);

    // Saving writes the kind, the font name and the record of that kind only.
    panel.CableType = 5;
    // The flag record is kind 5, the one being saved, so 900 must come back. The wrap size of 77
    // belongs to another kind and must be lost, so the second panel shows the default 100 again.
    panel.m_flag.FlagLen = 900;
    panel.m_wrap.FontSize = 77;
    panel.SaveProfile();
    CCablePanel again;
    again.LoadProfile();
    EXPECT_EQ(again.CableType, 5);
    EXPECT_EQ(again.m_flag.FlagLen, 900);
    EXPECT_EQ(again.m_wrap.FontSize, 100);
}

TEST_F(CableData, ArchiveIntegersRoundTrip)
{
    CCablePanel source;  // one record of each kind
    source.m_general.AutoSize = 0;
    source.m_general.Orientation = 1;
    source.m_facePlate.BlockNum = 3;
    source.m_selfLami.AutoSize = 0;
    source.m_heatShrink.FontSize = 300;
    source.m_wrap.RepeatCount = 7;
    source.m_wrap.Diameter = 222;
    source.m_wrap.AWG = 2;
    source.m_flag.Dim = 171;
    source.m_flag.FlagLen = 801;
    source.m_patchPanel.BlockNum = 12;
    source.m_patchPanel.Multipliers[11] = 95;
    source.m_patchPanel.Separator = 4;
    source.m_punchDown.SequenceType = 2;
    source.m_punchDown.StartValue = 9;
    // Stored size in bytes, indexed by kind. Each is a multiple of four; the patch panel's 228
    // bytes, for example, are 57 four-byte integers. A changed size means a changed archive
    // layout.
    const size_t sizes[] = {16, 16, 24, 12, 12, 24, 228, 20};
    for (int kind = 0; kind < 8; ++kind) {
        ICableData* record = source.GetRecord(kind);
        // Gives each kind its own font size, 111 to 118, so the value read back cannot be a
        // default.
        record->FontSize = 111 + kind;
        const QByteArray bytes = StoreRecord(*record);
        EXPECT_EQ(size_t(bytes.size()), sizes[kind]) << kind;
        EXPECT_TRUE(bytes.endsWith(QByteArray(4, '\0'))) << kind;
        CCablePanel target;
        LoadRecord(*target.GetRecord(kind), bytes);
        // Storing the loaded record again and comparing bytes checks each archived value at once,
        // without listing the fields of each kind.
        EXPECT_EQ(StoreRecord(*target.GetRecord(kind)), bytes) << kind;
    }
    // The repeat flag follows the count read.
    CCableWrapData wrap;
    LoadRecord(wrap, StoreRecord(source.m_wrap));
    EXPECT_EQ(wrap.Repeat, 1);
    // The same wrap object is loaded again, so the flag left at 1 by the count of 7 has to be
    // cleared by the read. A count of 1 means no repetition.
    source.m_wrap.RepeatCount = 1;
    LoadRecord(wrap, StoreRecord(source.m_wrap));
    EXPECT_EQ(wrap.Repeat, 0);
    // A record cut short ends the read.
    EXPECT_THROW(LoadRecord(wrap, StoreRecord(source.m_wrap).left(10)), CArchiveException);
}

// A bad block number or type is replaced by a fixed value, not moved to the nearest limit: 5000
// blocks read as 4, not 50. The huge repeat count, by contrast, comes back as 100 and still sets
// the repeat flag.
TEST_F(CableData, ArchiveValuesOutOfRangeAreHeld)
{
    CCablePatchpanelData patch;
    patch.BlockNum = 5000;
    patch.Multipliers.fill(0);
    CCablePatchpanelData readPatch;
    LoadRecord(readPatch, StoreRecord(patch));
    EXPECT_EQ(readPatch.BlockNum, 4);
    EXPECT_EQ(readPatch.Multipliers[0], 10);
    // The last multiplier is corrected as well, although the block number has been read as 4: the
    // whole array is checked, not just the part in use.
    EXPECT_EQ(readPatch.Multipliers[49], 10);

    CCableFacePlateData face;
    face.BlockNum = -3;
    CCableFacePlateData readFace;
    LoadRecord(readFace, StoreRecord(face));
    EXPECT_EQ(readFace.BlockNum, 1);

    CCablePunchDownData punch;
    punch.BlockType = 9;
    CCablePunchDownData readPunch;
    LoadRecord(readPunch, StoreRecord(punch));
    EXPECT_EQ(readPunch.BlockType, 4);

    CCableWrapData wrap;
    wrap.RepeatCount = 1000000;
    CCableWrapData readWrap;
    LoadRecord(readWrap, StoreRecord(wrap));
    EXPECT_EQ(readWrap.RepeatCount, 100);
    EXPECT_EQ(readWrap.Repeat, 1);
}

TEST_F(CableData, PackageAttributesAreCorrectedOnReading)
{
    struct Case {
        const char* name;
        int kind;
        const char* attribute;
        const char* value;
        // Picks the corrected value out of the panel that was read, so one loop can check fields
        // of different record types.
        std::function<int(CCablePanel&)> field;
        int expected;
    };
    // The rows sit on both sides of the limits: 5 face plate blocks are kept and 6 become 1, 50
    // patch panel blocks are kept and 51 become 4. The flag length row shows the scale, as 80pt is
    // held as 800, in tenths of a point.
    const Case cases[] = {
        {"face plate 0", 1, "blocknumber", "0", [](CCablePanel& p) { return p.m_facePlate.BlockNum; }, 1},
        {"face plate 6", 1, "blocknumber", "6", [](CCablePanel& p) { return p.m_facePlate.BlockNum; }, 1},
        {"face plate -1", 1, "blocknumber", "-1", [](CCablePanel& p) { return p.m_facePlate.BlockNum; }, 1},
        {"face plate 5", 1, "blocknumber", "5", [](CCablePanel& p) { return p.m_facePlate.BlockNum; }, 5},
        {"patch panel 51", 6, "blocknumber", "51", [](CCablePanel& p) { return p.m_patchPanel.BlockNum; }, 4},
        {"patch panel 50", 6, "blocknumber", "50", [](CCablePanel& p) { return p.m_patchPanel.BlockNum; }, 50},
        {"block type 6", 7, "blockType", "6", [](CCablePanel& p) { return p.m_punchDown.BlockType; }, 4},
        {"block type 0", 7, "blockType", "0", [](CCablePanel& p) { return p.m_punchDown.BlockType; }, 0},
        {"repeat 1", 2, "repeat", "1", [](CCablePanel& p) { return p.m_wrap.Repeat; }, 0},
        {"repeat 3", 2, "repeat", "3", [](CCablePanel& p) { return p.m_wrap.Repeat; }, 1},
        {"repeat 10^6", 2, "repeat", "1000000", [](CCablePanel& p) { return p.m_wrap.RepeatCount; }, 100},
        {"unknown separator", 6, "separator", "WAVY", [](CCablePanel& p) { return p.m_patchPanel.Separator; }, 1},
        {"flag length", 5, "flagLength", "80pt", [](CCablePanel& p) { return p.m_flag.FlagLen; }, 800},
    };
    for (const Case& c : cases) {
        CCablePanel source, target;
        // A marker that the read must replace. Some expected values equal the record's own
        // default, so without it a read that did nothing could still pass.
        target.GetRecord(c.kind)->FontSize = 1;
        XmlThrough(*source.GetRecord(c.kind), *target.GetRecord(c.kind), &m_doc,
                   [&c](QByteArray& xml) { ReplaceAttribute(xml, c.attribute, c.value); });
        EXPECT_EQ(c.field(target), c.expected) << c.name;
        EXPECT_EQ(target.GetRecord(c.kind)->FontSize, source.GetRecord(c.kind)->FontSize) << c.name;
    }

    // Multipliers: out of range read as 10, missing ones too.
    CCablePatchpanelData patch, readPatch;
    // Three entries are given for an array of at least 50. 20 is kept, 5 and 96 lie outside the
    // range and become 10, and index 49 stands for the entries not given.
    XmlThrough(patch, readPatch, &m_doc, [](QByteArray& xml) { ReplaceAttribute(xml, "multipliers", "20 5 96"); });
    EXPECT_EQ(readPatch.Multipliers[0], 20);
    EXPECT_EQ(readPatch.Multipliers[1], 10);
    EXPECT_EQ(readPatch.Multipliers[2], 10);
    EXPECT_EQ(readPatch.Multipliers[49], 10);

    // The gauge is stored and read only with the unit "AWG".
    CCableWrapData length;
    length.UnitOfMeasure = 1;
    CCableWrapData readLength;
    // A marker again: the AWG14 added to the text below must be ignored because the unit is LEN,
    // so the 3 has to survive.
    readLength.AWG = 3;
    XmlThrough(length, readLength, &m_doc,
               [](QByteArray& xml) { xml.replace("unitOfMeasure=\"LEN\"", "unitOfMeasure=\"LEN\" awg=\"AWG14\""); });
    EXPECT_EQ(readLength.UnitOfMeasure, 1);
    EXPECT_EQ(readLength.AWG, 3);
    CCableWrapData gauge;
    gauge.UnitOfMeasure = 5;
    gauge.AWG = 12;
    CCableWrapData readGauge;
    XmlThrough(gauge, readGauge, &m_doc);
    EXPECT_EQ(readGauge.AWG, 12);

    // A missing element leaves the record alone; lengths are points.
    CCableFlagData flag;
    flag.Dim = 55;
    // The writer's package is taken without serializing a record into it, so the body holds no
    // element for the flag to find. 55 differs from the default of 170, so a reset would show.
    PackageReader empty(&m_doc, PackageWriter(&m_doc).Bytes());
    flag.XmlSerialize(&empty.package, empty.body, false);
    EXPECT_EQ(flag.Dim, 55);
    PackageWriter writer(&m_doc);
    CCableWrapData wrap;
    wrap.FontSize = 100;
    wrap.XmlSerialize(&writer.package, writer.body, true);
    EXPECT_TRUE(writer.Bytes().contains("fontSize=\"10pt\"")) << writer.Bytes().toStdString();
}

TEST_F(CableData, IniKeys)
{
    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    // The fallback text separates a key that is absent from one that is present but empty, which
    // the patch panel check with no blocks needs.
    auto value = [&file](const char* section, const char* key) {
        return LxIniFile::GetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                  QStringLiteral("(none)"), file);
    };
    LxProfileCounters counters;
    CCablePunchDownData punch;
    punch.FontSize = 240;
    // Without counters, or with FALSE as the first argument, the call returns false and leaves the
    // file untouched.
    EXPECT_FALSE(punch.WriteProfile(TRUE, file, QStringLiteral("P"), nullptr));
    EXPECT_FALSE(punch.WriteProfile(FALSE, file, QStringLiteral("P"), &counters));
    EXPECT_EQ(value("P", "FontSize"), QStringLiteral("(none)"));
    EXPECT_TRUE(punch.WriteProfile(TRUE, file, QStringLiteral("P"), &counters));
    // The list also fixes the order of the keys. StartValue is absent here and appears once the
    // sequence type is 1, which is tested in a new section so that these keys do not mix with it.
    EXPECT_EQ(LxIniFile::GetPrivateProfileStringList(QStringLiteral("P"), file),
              (QStringList{QStringLiteral("FontSize"), QStringLiteral("BlockType"), QStringLiteral("SequenceType")}));
    punch.SequenceType = 1;
    punch.StartValue = 7;
    EXPECT_TRUE(punch.WriteProfile(TRUE, file, QStringLiteral("P2"), &counters));
    EXPECT_EQ(value("P2", "StartValue"), QStringLiteral("7"));

    CCableFlagData flag;
    flag.Dim = 0;
    flag.FlagLen = -1;
    EXPECT_TRUE(flag.WriteProfile(TRUE, file, QStringLiteral("F0"), &counters));
    // FlagCenter is computed, not copied from Dim: 0 gives 112 and 170 gives 646.
    EXPECT_EQ(value("F0", "FlagCenter"), QStringLiteral("112"));
    // The length is written as an unsigned 32-bit number, so -1 appears as 4294967295.
    EXPECT_EQ(value("F0", "FlagLength"), QStringLiteral("4294967295"));
    flag.Dim = 170;
    EXPECT_TRUE(flag.WriteProfile(TRUE, file, QStringLiteral("F170"), &counters));
    EXPECT_EQ(value("F170", "FlagCenter"), QStringLiteral("646"));

    CCablePatchpanelData patch;
    patch.Multipliers[2] = 20;
    EXPECT_TRUE(patch.WriteProfile(TRUE, file, QStringLiteral("Patch"), &counters));
    // Only as many multipliers are written as there are blocks, here the default 4, joined by
    // commas. With no blocks the key is still written, with an empty value.
    EXPECT_EQ(value("Patch", "Multipliers"), QStringLiteral("10,10,20,10"));
    EXPECT_EQ(value("Patch", "BlockLength"), QStringLiteral("425"));
    patch.BlockNum = 0;
    EXPECT_TRUE(patch.WriteProfile(TRUE, file, QStringLiteral("Patch0"), &counters));
    EXPECT_EQ(value("Patch0", "Multipliers"), QString());

    CCableWrapData wrap;
    wrap.FontSize = 100;
    EXPECT_TRUE(wrap.WriteProfile(TRUE, file, QStringLiteral("W"), &counters));
    EXPECT_EQ(LxIniFile::GetPrivateProfileStringList(QStringLiteral("W"), file),
              (QStringList{QStringLiteral("FontSize"), QStringLiteral("Repeat")}));
}
