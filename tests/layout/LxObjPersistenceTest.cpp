/*
 * Pins down how a CLxObj is stored and read back in four forms: the versioned archive record, the
 * package XML, the INI export and the 24-byte oldest record. Archive tests pass through
 * WriteBaseRecord and ReadBaseRecord and compare literal bytes or read hand-made records. XML
 * tests wrap a fragment with ObjectXml and feed it to the object through ReadXml. Expected values
 * are spelled out, so a change of field order, width, default or correction shows up as a failure.
 * The document, the merge link and the temporary directory come from the ObjectTest fixture.
 */
#include "ObjectTestSupport.h"

#include "layout/GeometryHelpers.h"
#include "layout/files/LayoutXml.h"
#include "platform/ArchiveException.h"
#include "platform/LxCodePage.h"
#include "platform/LxDC.h"
#include "platform/LxIniFile.h"
#include "platform/LxPen.h"

#include <QFile>
#include <QImage>

#include <climits>

namespace {

using Persistence = ObjectTest;

// Spaces in the literal just group the fields and are removed before decoding. The digits stand in
// file order, so numbers are little-endian: "0C00" is 12.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The object of the byte fixtures.
void FillFixture(CLxObj& obj, LxMergeField* field)
{
    obj.m_rect = RECT(10, 20, 300, 400);
    obj.m_nID = 12;
    obj.m_pen = LOGPEN{PS_INSIDEFRAME, {5, 5}, 0x0000FF};
    obj.m_brush = LOGBRUSH{BS_NULL, 0x00FF00, 0};
    // Has to agree with the brush style above, because the writer derives the stored style from
    // the fill kind.
    obj.m_nFillKind = 0;
    obj.m_clrBack = 0xFFFFFF;
    obj.m_nRop2 = R2_COPYPEN;
    obj.m_nAngle = 90;
    obj.m_pMergeField = field;
    obj.m_nLock = 3;
    obj.m_byAnchor = LxAnchor::Center;
    // Packed as target 1, type 2 and ID 30503 (0x7727), giving 0x01027727. The archive stores the
    // ID part as 20103 (0x4E87), hence the bytes 874E0201 at the end of kRecordHead.
    obj.m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::AddressBook, LxTemplateMerge::Preset, 30503);
    obj.m_strName = QStringLiteral("Ab");
    obj.m_nLinkStatus = LxLink::Parent;
    obj.m_nLinkID = 7;
    obj.m_nFlip = LxFlip::Horizontal;
    // A negative offset shows that the field is signed; it is stored as FEFFFFFF.
    obj.m_nRecordOffset = -2;
}

// The part shared by the three tested versions, 66 bytes long. Offsets: rect 0, ID 16, pen 18,
// brush 34, background 46, drawing mode 50, angle 52, merge field 54, extension length 58,
// extension data 60. Later tests pick bytes out by these offsets, so an inserted field would shift
// them. The merge field number is stored plus one so that zero can mean no field.
const char* const kRecordHead =
    "0A000000 14000000 2C010000 90010000"  // rect
    "0C00"                                  // ID
    "06000000 05000000 05000000 FF000000"  // pen
    "01000000 00FF0000 00000000"           // brush
    "FFFFFF80"                              // background with the extension bit
    "0D00 5A00"                             // drawing mode, angle
    "02000000"                              // merge field 1, plus one
    "0600 03 09 874E0201";                  // extension: lock, anchor, template 30503 as 20103

TEST_F(Persistence, ArchiveRecordBytesByFormatVersion)
{
    CLxObj obj;
    obj.m_pDocument = &m_doc;
    FillFixture(obj, m_link.GetMergeField(1));
    const QByteArray head = Hex(kRecordHead);
    // Two strings follow the head: the object name and an empty one. In the ANSI form each has a
    // length byte in front. In the Unicode form FFFEFF comes first and the length counts
    // characters, so 02 is followed by four bytes of UTF-16.
    const QByteArray ansiNames = Hex("02 4162 00");
    const QByteArray unicodeNames = Hex("FFFEFF02 41006200 FFFEFF00");
    const QByteArray linkFields = Hex("02000000 07000000 01000000");
    const QByteArray recordOffset = Hex("FEFFFFFF");

    // Version 66 ends after the ANSI names. Version 80 has Unicode names and adds link status,
    // link ID and flip; version 81 appends the record offset. Comparing hex text keeps a mismatch
    // readable.
    EXPECT_EQ(WriteBaseRecord(obj, 66).toHex(' '), (head + ansiNames).toHex(' '));
    EXPECT_EQ(WriteBaseRecord(obj, 80).toHex(' '), (head + unicodeNames + linkFields).toHex(' '));
    EXPECT_EQ(WriteBaseRecord(obj, 81).toHex(' '), (head + unicodeNames + linkFields + recordOffset).toHex(' '));

    // Each form reads back at its own version.
    for (int version : {66, 80, 81}) {
        CLxObj read;
        ReadBaseRecord(read, WriteBaseRecord(obj, version), version, &m_doc);
        EXPECT_EQ(read.m_pDocument, &m_doc);
        EXPECT_EQ(read.m_rect, obj.m_rect);
        EXPECT_EQ(read.m_nLock, 3);
        EXPECT_EQ(read.m_byAnchor, LxAnchor::Center);
        EXPECT_EQ(read.m_nTemplateMerge, obj.m_nTemplateMerge);
        EXPECT_EQ(read.m_strName, QStringLiteral("Ab"));
        EXPECT_EQ(read.m_pMergeField, m_link.GetMergeField(1));
        // A field that the version does not store keeps the value of the newly made object: no
        // link and ID 0 at 66, record offset 0 at 66 and 80.
        EXPECT_EQ(read.m_nLinkStatus, version >= 80 ? LxLink::Parent : LxLink::None) << version;
        EXPECT_EQ(read.m_nLinkID, version >= 80 ? 7 : 0) << version;
        EXPECT_EQ(read.m_nRecordOffset, version >= 81 ? -2 : 0) << version;
    }
}

TEST_F(Persistence, ArchiveWriteDerivesTheBrushStyleAndFieldNumber)
{
    CLxObj obj;
    // Style and fill kind disagree here. The writer goes by the kind and also changes the object
    // itself, so m_brush holds the new style after the call.
    obj.m_brush = LOGBRUSH{BS_SOLID, 0, 0};
    obj.m_nFillKind = LxFill::PicturePattern;
    FakeMergeField stranger(QStringLiteral("Gone"));
    obj.m_pMergeField = &stranger;  // no longer in the link
    obj.m_pDocument = &m_doc;
    const QByteArray bytes = WriteBaseRecord(obj, 66);
    EXPECT_EQ(obj.m_brush.lbStyle, UINT(BS_DIBPATTERN));
    // Offset 34 is the brush style, 5 for BS_DIBPATTERN. Offset 54 is the merge field: one that
    // the link does not hold is stored as 0, the same as having none.
    EXPECT_EQ(bytes.mid(34, 4), Hex("05000000"));
    EXPECT_EQ(bytes.mid(54, 4), Hex("00000000"));
}

TEST_F(Persistence, ArchiveReadCorrections)
{
    // Masked drawing modes read as plain ones; a pattern brush without pattern then has none.
    struct Case {
        // The first three members are written to the record; the last three are expected after
        // reading it.
        WORD rop;
        UINT brushStyle;
        DWORD hatch;
        int rop2;
        UINT style;
        int fill;
    } cases[] = {
        {R2_MASKPEN, BS_PATTERN, 0, R2_COPYPEN, BS_NULL, 0},
        {R2_NOTMASKPEN, BS_PATTERN, 0, R2_NOTCOPYPEN, BS_NULL, 0},
        {R2_MASKPEN, BS_PATTERN, 2, R2_COPYPEN, BS_PATTERN, 1},
        {R2_COPYPEN, BS_PATTERN, 0, R2_COPYPEN, BS_PATTERN, 1},
        {R2_XORPEN, BS_DIBPATTERN, 0, R2_XORPEN, BS_DIBPATTERN, 2},
    };
    for (const Case& c : cases) {
        CLxObj obj;
        // The kind must be set to match, or the writer would replace the style under test with the
        // one it derives from the kind.
        obj.m_nFillKind = CLxObj::FillKindForBrushStyle(c.brushStyle);
        obj.m_brush = LOGBRUSH{c.brushStyle, 0, c.hatch};
        obj.m_nRop2 = c.rop;
        CLxObj read;
        ReadBaseRecord(read, WriteBaseRecord(obj, 66), 66, nullptr);
        EXPECT_EQ(read.m_nRop2, c.rop2) << c.rop;
        // The pattern is lost when a masked mode and an lbHatch of 0 come together. R2_MASKPEN
        // with hatch 2 keeps its pattern, and so does R2_COPYPEN with hatch 0.
        EXPECT_EQ(read.m_brush.lbStyle, c.style) << c.rop;
        EXPECT_EQ(read.m_nFillKind, c.fill) << c.rop;
    }

    CLxObj preset;
    // Preset ID 22 comes back as 12, which XmlReadRules expects of the XML form too.
    preset.m_nID = 22;
    CLxObj read;
    ReadBaseRecord(read, WriteBaseRecord(preset, 66), 66, nullptr);
    EXPECT_EQ(read.m_nID, 12);

    // A link ID without a link status does not survive.
    CLxObj unlinked;
    unlinked.m_nLinkID = 9;
    ReadBaseRecord(read, WriteBaseRecord(unlinked, 80), 80, nullptr);
    EXPECT_EQ(read.m_nLinkID, 0);
}

TEST_F(Persistence, ArchiveRecordWithoutExtension)
{
    // Background without bit 31: no extension, names or link fields follow.
    QByteArray bytes = Hex("00000000 00000000 64000000 64000000 0000"
                           "00000000 01000000 01000000 00000000"
                           "01000000 00000000 00000000"
                           "FFFFFF00 0D00 0000 00000000");
    CLxObj obj;
    // These values must outlive the read, even at version 81, because the record holds nothing for
    // them. The lock is the exception: it becomes 0, although a new object starts with
    // LxLock::Created.
    obj.m_strName = QStringLiteral("kept");
    obj.m_byAnchor = LxAnchor::Center;
    obj.m_nTemplateMerge = 0x01020003;
    obj.m_nLinkStatus = LxLink::Child;
    ReadBaseRecord(obj, bytes, 81, nullptr);
    EXPECT_EQ(obj.m_nLock, 0);
    EXPECT_EQ(obj.m_strName, QStringLiteral("kept"));
    EXPECT_EQ(obj.m_byAnchor, LxAnchor::Center);
    EXPECT_EQ(obj.m_nTemplateMerge, 0x01020003);
    EXPECT_EQ(obj.m_nLinkStatus, LxLink::Child);
    EXPECT_EQ(obj.m_clrBack, 0xFFFFFFu);
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 100, 100));
}

TEST_F(Persistence, ArchiveExtensionLengths)
{
    // The background has bit 31 set, so the reader expects a two-byte extension length right after
    // these 58 bytes.
    const QByteArray head = Hex("00000000 00000000 64000000 64000000 0000"
                                "06000000 05000000 05000000 00000000"
                                "01000000 00000000 00000000"
                                "FFFFFF80 0D00 0000 00000000");
    struct Case {
        const char* extension;
        int lock, anchor, templateMerge;
    } cases[] = {
        {"0000", 0, 5, 0x7777},                          // nothing stored
        {"0100 0F", 7, 5, 0x7777},                       // lock masked to three bits
        {"0300 02 03 11", 2, 3, 0x7777},                 // too short for the template value
        {"0800 01 02 04000000 AABB", 1, 2, 4},          // longer blocks are skipped past
        {"0600 01 02 204E0000", 1, 2, 12809},           // file code 20000
    };
    for (const Case& c : cases) {
        CLxObj obj;
        // Preset markers: a field that the extension is too short to hold must keep 5 or 0x7777,
        // while a missing lock reads as 0.
        obj.m_byAnchor = 5;
        obj.m_nTemplateMerge = 0x7777;
        // The name "A" directly follows the extension. It reads correctly if the reader moves on
        // by the stored length, both when a byte is left unused ("0300") and when two extra ones
        // follow ("0800").
        ReadBaseRecord(obj, head + Hex(c.extension) + Hex("01 41 00"), 66, nullptr);
        EXPECT_EQ(obj.m_nLock, c.lock) << c.extension;
        EXPECT_EQ(obj.m_byAnchor, c.anchor) << c.extension;
        EXPECT_EQ(obj.m_nTemplateMerge, c.templateMerge) << c.extension;
        EXPECT_EQ(obj.m_strName, QStringLiteral("A")) << c.extension;
    }
}

TEST_F(Persistence, ShortArchiveRecordRaisesEndOfFile)
{
    CLxObj obj;
    const QByteArray full = WriteBaseRecord(obj, 81);
    // The cuts fall before the first byte, inside the rect, inside the brush (offsets 34 to 45)
    // and one byte short of the record offset's end. A read that runs out must raise the exception
    // and not leave zeros behind.
    for (int cut : {0, 10, 40, int(full.size()) - 1}) {
        CLxObj read;
        try {
            ReadBaseRecord(read, full.left(cut), 81, nullptr);
            ADD_FAILURE() << "no exception at " << cut;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << cut;
        }
    }
}

TEST_F(Persistence, TemplateMergeFileForms)
{
    // IDs from 12809 and from 30500 move to 20000 and 20100 in the file and keep their distance:
    // 12812 becomes 20003. The neighbours 12808 and 30508 stay unchanged, and the last row shows
    // that the target and type in the upper bytes are preserved. Each pair is checked in both
    // directions.
    struct Case {
        int memory, file;
    } cases[] = {{12809, 20000}, {12812, 20003}, {30500, 20100}, {30507, 20107}, {12808, 12808}, {30508, 30508},
                 {0x03030000 | 30503, 0x03030000 | 20103}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLxObj::TemplateMergeToFile(c.memory), c.file);
        EXPECT_EQ(CLxObj::TemplateMergeFromFile(c.file), c.memory);
    }
}

// ---- Package element ---------------------------------------------------------------------

QByteArray ObjectXml(const QByteArray& inner)
{
    // The lx prefix is declared on the root element, so fragments can use it without declaring it
    // again.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<lx:document xmlns:lx=\"http://schemas.quenral.com/lumarix/2007/lbx/main\"><lx:body>"
           "<lx:obj>" + inner + "</lx:obj></lx:body></lx:document>";
}

// Passes the lx:obj element, the first child of the body, to XmlSerialize; TRUE means reading and
// FALSE writing. The function returns void because ASSERT_TRUE requires it. A failed load leaves
// this function but not the calling test, and the object is then unread.
void ReadXml(CLxObj& obj, CLxDoc* doc, const QByteArray& inner)
{
    PackageReader reader(doc, ObjectXml(inner));
    ASSERT_TRUE(reader.loaded);
    obj.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
}

// The style element is missing, empty, or has children without attributes; the three inputs must
// give the same object.
TEST_F(Persistence, XmlReadDefaults)
{
    // The format's read defaults differ from a new object's.
    for (const char* inner : {"", "<lx:objectStyle/>", "<lx:objectStyle><lx:pen/><lx:brush/><lx:expanded/></lx:objectStyle>"}) {
        CLxObj obj;
        // Values other than the defaults, set first to show that reading resets a field whose
        // attribute is missing. The archive reader differs: it leaves the name alone when no
        // extension is stored.
        obj.m_nLock = 2;
        obj.m_strName = QStringLiteral("old");
        obj.m_pMergeField = m_link.GetMergeField(0);
        ReadXml(obj, &m_doc, inner);
        EXPECT_EQ(obj.m_pDocument, &m_doc);
        // Position defaults to 100, 100 and size to 1000 by 1000; right and bottom are the sums.
        EXPECT_EQ(obj.m_rect, RECT(100, 100, 1100, 1100)) << inner;
        EXPECT_EQ(obj.m_pen, (LOGPEN{PS_NULL, {5, 5}, 0})) << inner;
        EXPECT_EQ(obj.m_brush, (LOGBRUSH{BS_NULL, 0, 0})) << inner;
        EXPECT_EQ(obj.m_clrBack, 0xFFFFFFu) << inner;
        EXPECT_EQ(obj.m_nRop2, R2_COPYPEN) << inner;  // 9, corrected
        EXPECT_EQ(obj.m_nAngle, 0) << inner;
        EXPECT_EQ(obj.m_byAnchor, LxAnchor::TopLeft) << inner;
        EXPECT_EQ(obj.m_nLock, 0) << inner;
        EXPECT_TRUE(obj.m_strName.isEmpty()) << inner;
        EXPECT_EQ(obj.m_nID, 0) << inner;
        EXPECT_EQ(obj.m_nTemplateMerge, 0) << inner;
        EXPECT_EQ(obj.m_pMergeField, nullptr) << inner;
        EXPECT_EQ(obj.m_nRecordOffset, 0) << inner;
        EXPECT_EQ(obj.m_nLinkStatus, 0) << inner;
        EXPECT_EQ(obj.m_nLinkID, 0) << inner;
        EXPECT_EQ(obj.m_nFlip, 0) << inner;
        EXPECT_EQ(obj.m_nFillKind, 0) << inner;
    }
}

TEST_F(Persistence, XmlReadRules)
{
    CLxObj obj;
    ReadXml(obj, &m_doc,
            "<lx:objectStyle x=\"1cm\" y=\"5\" width=\"10.5pt\" ropMode=\"NOTMASKPEN\" flip=\"HORIZONTAL_VERTICAL\">"
            "<lx:brush style=\"PATTERN\" id=\"0\"/>"
            "<lx:expanded ID=\"22\" templateMergeTarget=\"USERINFO\" templateMergeType=\"FIELD\" templateMergeID=\"2\""
            " dbMergeFieldStyleName=\"Company\" dbRecordOffset=\"3\" linkStatus=\"NONE\" linkID=\"9\"/>"
            "</lx:objectStyle>");
    // Lengths become units of 720 to the inch: 1cm is 283.46, cut to 283, and 10.5pt is 105. A
    // bare number such as y="5" is taken as units already. The missing height falls back to 1000.
    EXPECT_EQ(obj.m_rect, RECT(283, 5, 283 + 105, 5 + 1000));
    EXPECT_EQ(obj.m_nRop2, R2_NOTCOPYPEN);
    // The same correction as in the archive: a masked mode with pattern id 0 leaves no brush.
    EXPECT_EQ(obj.m_brush.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(obj.m_nFillKind, 0);
    EXPECT_EQ(obj.m_nID, 12);
    // Target USERINFO and type FIELD fill the two upper bytes with 3 each; the ID 2 takes the
    // lower half.
    EXPECT_EQ(obj.m_nTemplateMerge, 0x03030002);
    // The field is looked up by its style name, "Company", which belongs to field 1 of the link.
    EXPECT_EQ(obj.m_pMergeField, m_link.GetMergeField(1));
    EXPECT_EQ(obj.m_nRecordOffset, 3);
    EXPECT_EQ(obj.m_nLinkID, 0) << "linkID is read only with a link status";
    EXPECT_EQ(obj.m_nFlip, LxFlip::HorizontalVertical);
}

TEST_F(Persistence, PenWidthsAreKeptInTheStoredRange)
{
    // Drawing makes sums of the width (half widths around edges, redraw margins): a width at
    // the end of the int range read from either form must not reach them.
    CLxObj wide;
    // Both ends of the range are used, so the limit has to hold for negative widths as well.
    wide.m_pen = LOGPEN{PS_SOLID, {INT_MAX, INT_MIN}, 0};
    CLxObj fromArchive;
    ReadBaseRecord(fromArchive, WriteBaseRecord(wide, 66), 66, nullptr);
    CLxObj fromXml;
    ReadXml(fromXml, &m_doc, "<lx:objectStyle><lx:pen style=\"SOLID\" widthX=\"99999999999pt\" widthY=\"-99999999999pt\"/></lx:objectStyle>");
    for (const CLxObj* obj : {&fromArchive, &fromXml}) {
        EXPECT_EQ(obj->m_pen.lopnWidth, POINT(kMaxStoredCoordinate, -kMaxStoredCoordinate));
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        // Sets 720 logical units to 96 pixels, so the rectangle of 100 units is about 13 pixels
        // wide.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(96, 96);
        dc.SelectPen(LxPen(obj->m_pen));
        EXPECT_TRUE(dc.Rectangle(LxRect(0, 0, 100, 100)));
        // The pixel lies inside the rectangle and not on its edge; it is black because the pen,
        // even at its limited width, covers the whole interior.
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    }
}

TEST_F(Persistence, XmlAnglesAreKeptWithinOneTurn)
{
    // Drawing multiplies the angle into tenths of a degree: one at the end of the int range
    // must not reach it, and it draws the same rotation as within one turn.
    const struct {
        // Angles are reduced modulo 360 into 0 to 359. 2147483647 leaves 127; -2147483648 leaves
        // -128, which becomes 232 after adding one turn.
        const char* stored;
        int angle;
    } cases[] = {{"90", 90}, {"450", 90}, {"-90", 270}, {"2147483647", 127}, {"-2147483648", 232}};
    for (const auto& c : cases) {
        CLxObj obj;
        ReadXml(obj, &m_doc, QByteArray("<lx:objectStyle angle=\"") + c.stored + "\"/>");
        EXPECT_EQ(obj.m_nAngle, c.angle) << c.stored;
    }
}

TEST_F(Persistence, XmlWriteOrderAndForms)
{
    CLxObj obj;
    FillBaseFields(obj, m_link.GetMergeField(2));
    obj.m_pDocument = &m_doc;
    PackageWriter writer(&m_doc);
    // The object writes its style element as a child of the element it is given, so the test has
    // to create draw:rect first.
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("draw:rect"), writer.body);
    obj.XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    // Attribute order and spelling, including "PRISET", are part of the expected form. Ten units
    // make a point, so a width of 1400 is "140pt". Colours change from 0xBBGGRR to #RRGGBB. The
    // template ID stays 30503 here, whereas the archive would store 20103.
    const QByteArray expected =
        "<draw:rect>"
        "<lx:objectStyle x=\"10pt\" y=\"20pt\" width=\"140pt\" height=\"70pt\" backColor=\"#EFCDAB\""
        " ropMode=\"NOTCOPYPEN\" angle=\"90\" anchor=\"BOTTOMRIGHT\" flip=\"VERTICAL\">"
        "<lx:pen style=\"DASH\" widthX=\"1.2pt\" widthY=\"1.2pt\" color=\"#996633\"/>"
        "<lx:brush style=\"PATTERN\" color=\"#332211\" id=\"4\"/>"
        "<lx:expanded objectName=\"Caf\xc3\xa9 label\" ID=\"31\" lock=\"5\" templateMergeTarget=\"ADDRESSBOOK\""
        " templateMergeType=\"PRISET\" templateMergeID=\"30503\" dbMergeFieldStyleName=\"Phone\""
        " dbRecordOffset=\"-2\" linkStatus=\"PARENT\" linkID=\"7\"/>"
        "</lx:objectStyle></draw:rect>";
    // A substring check, so the declarations and wrapper elements around the object do not matter.
    EXPECT_TRUE(xml.contains(expected)) << xml.toStdString();
    EXPECT_EQ(m_link.m_fields[2]->m_style, QStringLiteral("Phone")) << "the style name is filled in";
}

TEST_F(Persistence, XmlRoundTrip)
{
    CLxObj obj;
    FillBaseFields(obj, m_link.GetMergeField(0));
    obj.m_pDocument = &m_doc;
    CLxObj read;
    XmlRoundTrip(obj, read, &m_doc, QStringLiteral("draw:rect"));
    ExpectSamePersistent(obj, read);
}

// ---- INI export -----------------------------------------------------------------------------

TEST_F(Persistence, IniExport)
{
    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    // Left and right as well as top and bottom are swapped; the export writes the rect normalised
    // as 100,50,300,200.
    CLxObj plain(RECT(300, 200, 100, 50));
    // With FALSE as first argument nothing is written and the file is not even created.
    EXPECT_FALSE(plain.WriteProfile(FALSE, file, QStringLiteral("Obj1"), nullptr));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(plain.WriteProfile(TRUE, file, QStringLiteral("Obj1"), nullptr));
    // Fields without content are left out. Lock is missing too, because a new object has the
    // Created bit and not the User bit; the second object below, locked by the user, gets Lock=1.
    EXPECT_EQ(LxIniFile::GetPrivateProfileSection(QStringLiteral("Obj1"), file),
              QStringList({QStringLiteral("Rect=100,50,300,200"), QStringLiteral("Anchor=1")}));

    CLxObj full;
    FillBaseFields(full, m_link.GetMergeField(1));
    full.m_nLock = LxLock::User;
    EXPECT_TRUE(full.WriteProfile(TRUE, file, QStringLiteral("Obj2"), nullptr));
    EXPECT_EQ(LxIniFile::GetPrivateProfileSection(QStringLiteral("Obj2"), file),
              QStringList({QStringLiteral("Rect=100,200,1500,900"), QStringLiteral("FieldName=Company"),
                           QStringLiteral("RecordOffset=-2"), QStringLiteral("ObjectName=Caf\u00e9 label"),
                           QStringLiteral("Lock=1"), QStringLiteral("Anchor=8")}));

    // A file that cannot be written reports FALSE.
    EXPECT_FALSE(plain.WriteProfile(TRUE, m_dir.path(), QStringLiteral("Obj1"), nullptr));
}

// ---- Oldest binary record ------------------------------------------------------------------

QByteArray LegacyHeader(DWORD resolution)
{
    // Builds the context that the record reader needs: background colour at 78, five colour
    // entries from 82 and the resolution at 106. Its four bytes end at 110, so this is the
    // shortest usable length.
    QByteArray header(110, '\0');
    // Writes the value low byte first, whatever the byte order of the machine.
    auto put = [&](int at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char(v >> (8 * i));
    };
    put(78, 0x00EEEEEE);
    // Entry i holds 0xA0 + i, so a colour in a result tells which entry was used.
    for (int i = 0; i < 5; ++i)
        put(82 + 4 * i, 0x000000A0 + DWORD(i));
    put(106, resolution);
    return header;
}

TEST_F(Persistence, OldestRecord)
{
    // Eight 16-bit words and eight further bytes. The third word is the colour index 7; words five
    // to eight are the rect 100, -56, 300, 400 in units of the header's resolution.
    const QByteArray record = Hex("0400 3000 0700 0000 6400 C8FF 2C01 9001 1122334455667788");
    QBuffer file;
    // The extra byte shows that the reader stops after 24 bytes and does not run to the end of the
    // file.
    file.setData(record + Hex("99"));
    file.open(QIODevice::ReadOnly);
    CLxObj obj;
    BYTE out[24] = {};
    ASSERT_EQ(obj.ReadLegacyRecord(file, LegacyHeader(300), out), 24);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 24), record);
    EXPECT_EQ(file.pos(), 24);
    // 720 / 300 = 2.4; -56 * 2.4 = -134.4 truncates toward zero.
    EXPECT_EQ(obj.m_rect, RECT(240, -134, 720, 960));
    EXPECT_EQ(obj.m_nAngle, 270);
    // The record does not name a field, so a shared mark stands in for it. The mark is not null,
    // which makes the object count as having a field, but its source text is empty.
    EXPECT_EQ(obj.m_pMergeField, CLxObj::LegacyMergeFieldMark());
    EXPECT_EQ(obj.QueryInt(LxQuery::HasMergeField), 1);
    EXPECT_TRUE(obj.m_pMergeField->GetSourceText().isEmpty());
    EXPECT_EQ(obj.m_pen.lopnColor, 0xA4u) << "colour index 7 means entry 4";
    EXPECT_EQ(obj.m_brush.lbColor, 0xA4u);
    EXPECT_EQ(obj.m_clrBack, 0xEEEEEEu);

    QBuffer plainFile;
    // The first two words are zero here, which gives angle 0 and no field mark. At a resolution of
    // 720 the scale is 1, so the coordinates stay as stored.
    plainFile.setData(Hex("0000 0000 0200 0000 0A00 0A00 1400 1400 0000000000000000"));
    plainFile.open(QIODevice::ReadOnly);
    CLxObj plain;
    ASSERT_EQ(plain.ReadLegacyRecord(plainFile, LegacyHeader(720), out), 24);
    EXPECT_EQ(plain.m_rect, RECT(10, 10, 20, 20));
    EXPECT_EQ(plain.m_nAngle, 0);
    EXPECT_EQ(plain.m_pMergeField, nullptr);
    EXPECT_EQ(plain.m_pen.lopnColor, 0xA2u);
}

TEST_F(Persistence, OldestRecordFailures)
{
    BYTE out[24];
    QBuffer shortFile;
    // One byte short of a record: the result is 0 and not the number of bytes available.
    shortFile.setData(QByteArray(23, '\0'));
    shortFile.open(QIODevice::ReadOnly);
    CLxObj obj;
    EXPECT_EQ(obj.ReadLegacyRecord(shortFile, LegacyHeader(300), out), 0);

    QBuffer file;
    file.setData(QByteArray(24, '\0'));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(obj.ReadLegacyRecord(file, LegacyHeader(0), out), 0) << "no resolution to scale by";
    EXPECT_EQ(obj.ReadLegacyRecord(file, LegacyHeader(300).left(109), out), 0) << "context too short";
    // Checked after both calls above: the context is tested before the file is touched, so the
    // caller's position is unchanged.
    EXPECT_EQ(file.pos(), 0) << "nothing read when the context is unusable";
    EXPECT_EQ(obj.ImportLegacy(file, 10, LegacyHeader(300)), 0) << "the base reads no records";
}

}  // namespace
