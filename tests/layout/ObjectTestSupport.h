// Shared pieces of the layout-object tests: a merge link with named fields, a clean defaults
// panel state over a private profile, archive and package round trips, and a field-by-field
// comparison of the object base.
#pragma once

#include "common/PrinterModels.h"
#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxPanelList.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class FakeMergeField : public LxMergeField {
public:
    explicit FakeMergeField(QString source) : m_source(std::move(source)) {}
    QString GetSourceText() const override { return m_source; }
    QString GetDisplayText() const override { return QStringLiteral("[") + m_source + QStringLiteral("]"); }
    QString GetStyleName() const override { return m_style; }
    void SetStyleName(const QString& name) override { m_style = name; }

    QString m_source;
    QString m_style;
};

class FakeMergeLink : public LxMergeLink {
public:
    FakeMergeLink()
    {
        for (const char* name : {"Name", "Company", "Phone"})
            m_fields.push_back(std::make_unique<FakeMergeField>(QString::fromLatin1(name)));
    }
    LxMergeField* GetMergeField(int index) override
    {
        return index >= 0 && index < int(m_fields.size()) ? m_fields[size_t(index)].get() : nullptr;
    }
    int IndexOfMergeField(const LxMergeField* field) override
    {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (field && m_fields[i]->GetSourceText() == field->GetSourceText())
                return int(i);
        }
        return -1;
    }
    LxMergeField* FindMergeField(const QString& name) override
    {
        for (auto& f : m_fields) {
            if (f->GetStyleName() == name || f->GetSourceText() == name)
                return f.get();
        }
        return nullptr;
    }
    QString GetMergeFieldText(LxMergeField* field, int recordOffset) override
    {
        return field->GetSourceText() + QStringLiteral("@") + QString::number(recordOffset);
    }
    QString GetFieldName(int index) override { return QStringLiteral("Column%1").arg(index); }

    std::vector<std::unique_ptr<FakeMergeField>> m_fields;
};

// A document binds its page's sheet to a printer when it is made: the fixture printers are
// there first.
struct PrinterModelsInUse {
    PrinterModelsInUse() { UsePrinterModels(); }
};

// Every test that creates objects starts from an empty panel list over an empty private
// profile, so that the base panel holds the fixed defaults.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CLxPanelList::Instance().DeleteAll();
        LxProfile::ResetInstance();
        LxProfile::Instance().SetIniFilePath(m_dir.filePath(QStringLiteral("profile.ini")));
        m_doc.SetMergeLink(&m_link);
    }
    void TearDown() override
    {
        CLxPanelList::Instance().DeleteAll();
        LxProfile::ResetInstance();
    }

    QTemporaryDir m_dir;
    FakeMergeLink m_link;
    PrinterModelsInUse m_models;
    CLxDoc m_doc;
};

// The base record of an object, written directly (without class information).
inline QByteArray WriteBaseRecord(CLxObj& obj, int formatVersion)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(formatVersion);
        obj.Serialize(ar);
        ar.Close();
    }
    return buffer.data();
}

inline void ReadBaseRecord(CLxObj& obj, const QByteArray& bytes, int formatVersion, CLxDoc* doc)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(formatVersion);
    ar.m_pDocument = doc;
    obj.Serialize(ar);
}

// An object written by reference (class record first) and read back by class name.
inline std::unique_ptr<CLxObj> ArchiveRoundTrip(CLxObj& obj, int formatVersion, CLxDoc* doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(formatVersion);
        ar.WriteObject(&obj);
        ar.Close();
    }
    buffer.seek(0);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(formatVersion);
    ar.m_pDocument = doc;
    return std::unique_ptr<CLxObj>(static_cast<CLxObj*>(ar.ReadNewObject(RUNTIME_CLASS(CLxObj))));
}

// A package with a body element, for writing one object element.
struct PackageWriter {
    explicit PackageWriter(CLxDoc* doc) : package(doc)
    {
        package.CreateDomDocument(FALSE);
        package.CreateDocumentRoot(QStringLiteral("document"));
        body = package.CreateBodyElement();
    }
    QByteArray Bytes() const { return package.xmlDocument->ToByteArray(); }

    CLayoutPackage package;
    LxXmlElement body;
};

// A package that has parsed the given text; `body` is its "lx:body" element.
struct PackageReader {
    PackageReader(CLxDoc* doc, const QByteArray& xml) : package(doc)
    {
        package.CreateDomDocument(FALSE);
        loaded = package.xmlDocument->LoadData(xml);
        body = package.GetBodyElement();
    }

    CLayoutPackage package;
    LxXmlElement body;
    bool loaded = false;
};

// The object written into an element of its own class's name and read back into `target`.
inline void XmlRoundTrip(CLxObj& obj, CLxObj& target, CLxDoc* doc, const QString& elementName)
{
    PackageWriter writer(doc);
    LxXmlElement element = writer.package.CreateElement(elementName, writer.body);
    ASSERT_FALSE(element.IsNull());
    obj.XmlSerialize(&writer.package, element, FALSE);
    PackageReader reader(doc, writer.Bytes());
    ASSERT_TRUE(reader.loaded);
    LxXmlElement read = reader.body.FirstChildElement();
    ASSERT_FALSE(read.IsNull());
    target.XmlSerialize(&reader.package, read, TRUE);
}

// The persistent base fields (what archives and packages carry).
inline void ExpectSamePersistent(const CLxObj& a, const CLxObj& b)
{
    EXPECT_EQ(a.m_rect, b.m_rect);
    EXPECT_EQ(a.m_nID, b.m_nID);
    EXPECT_EQ(a.m_pMergeField, b.m_pMergeField);
    EXPECT_EQ(a.m_nRecordOffset, b.m_nRecordOffset);
    EXPECT_EQ(a.m_nAngle, b.m_nAngle);
    EXPECT_EQ(a.m_nLock, b.m_nLock);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_byAnchor, b.m_byAnchor);
    EXPECT_EQ(a.m_nTemplateMerge, b.m_nTemplateMerge);
    EXPECT_EQ(a.m_nLinkStatus, b.m_nLinkStatus);
    EXPECT_EQ(a.m_nLinkID, b.m_nLinkID);
    EXPECT_EQ(a.m_nFlip, b.m_nFlip);
    EXPECT_EQ(a.m_pen, b.m_pen);
    EXPECT_EQ(a.m_brush, b.m_brush);
    EXPECT_EQ(a.m_clrBack, b.m_clrBack);
    EXPECT_EQ(a.m_nFillKind, b.m_nFillKind);
    EXPECT_EQ(a.m_nRop2, b.m_nRop2);
}

// Every base field, by value (pointers by identity).
inline void ExpectSameBase(const CLxObj& a, const CLxObj& b)
{
    ExpectSamePersistent(a, b);
    EXPECT_EQ(a.m_pDocument, b.m_pDocument);
    EXPECT_EQ(a.m_pParent, b.m_pParent);
    EXPECT_EQ(a.m_byMark, b.m_byMark);
    EXPECT_EQ(a.m_byArrowBegin, b.m_byArrowBegin);
    EXPECT_EQ(a.m_byArrowEnd, b.m_byArrowEnd);
    EXPECT_EQ(a.m_varMerge, b.m_varMerge);
    EXPECT_EQ(a.m_bTextSet, b.m_bTextSet);
}

// A base object with every persistent field away from its default.
inline void FillBaseFields(CLxObj& obj, LxMergeField* field)
{
    obj.m_rect = RECT(100, 200, 1500, 900);
    obj.m_nID = 31;
    obj.m_pMergeField = field;
    obj.m_nRecordOffset = field ? -2 : 0;
    obj.m_nAngle = 90;
    obj.m_nLock = 5;
    obj.m_strName = QStringLiteral("Caf\u00e9 label");
    obj.m_byAnchor = LxAnchor::BottomRight;
    obj.m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::AddressBook, LxTemplateMerge::Preset, 30503);
    obj.m_nLinkStatus = LxLink::Parent;
    obj.m_nLinkID = 7;
    obj.m_nFlip = LxFlip::Vertical;
    obj.m_pen = LOGPEN{PS_DASH, {12, 12}, 0x00336699};
    obj.m_brush = LOGBRUSH{BS_PATTERN, 0x00112233, 4};
    obj.m_nFillKind = LxFill::Pattern;
    obj.m_clrBack = 0x00ABCDEF;
    obj.m_nRop2 = R2_NOTCOPYPEN;
}
