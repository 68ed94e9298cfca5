// Every layout object class registered in this program keeps the contract of the object base:
// it is created by name, clones to an equal object of its own class, survives the archive
// forms and the package form, has a type name and answers the content-kind query.
#include "ObjectTestSupport.h"

#include "common/TestStrings.h"
#include "layout/files/ElementClassTable.h"
#include "text/TextObj.h"

#include <map>
#include <string>
#include <string_view>

namespace {

TestStrings::Add conformanceStrings{{1166, QStringLiteral("Object")}};

// The content kinds that the classes of the format answer.
const std::map<std::string, int> kContentKinds = {
    {"CTextObj", 229},   {"CTableObj", 65},    {"CCableObj", 65},   {"CBcdObj", 197},
    {"CArrangeObj", 197}, {"CBitmapObj", 85},  {"CClipartObj", 85}, {"CSymbolObj", 85},
    {"CPictObj", 85},    {"CMontageObj", 85},  {"CFrameObj", 71},   {"CRectObj", 0},
    {"CPolyObj", 0},     {"CSineObj", 0},      {"CLxOleObj", 0},    {"CDateTimeObj", 0},
    {"CCalendarObj", 0}, {"CGrpObj", 0},       {"CLxObj", 0},
};

std::vector<const CRuntimeClass*> ObjectClasses()
{
    std::vector<const CRuntimeClass*> classes;
    for (const CRuntimeClass* cls : CRuntimeClass::Registered()) {
        // The page background is no list object: pages write it without a class record and
        // its package element leaves the object base out (its own tests cover it).
        if (std::string_view(cls->m_lpszClassName) == "CBkgrObj")
            continue;
        // The base of the text-bearing objects is never placed in a layout by itself.
        if (cls->IsDerivedFrom(RUNTIME_CLASS(CLxObj)) && cls->m_pfnCreateObject &&
            std::string_view(cls->m_lpszClassName) != "CFontObj")
            classes.push_back(cls);
    }
    return classes;
}

std::unique_ptr<CLxObj> Create(const CRuntimeClass* cls)
{
    return std::unique_ptr<CLxObj>(static_cast<CLxObj*>(cls->CreateObject()));
}

using Conformance = ObjectTest;

TEST_F(Conformance, EveryClassOfTheFormatsIsCreatableByName)
{
    for (const _ELEMENTCLASS& row : ElementClassTable::Rows()) {
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(row.className));
        ASSERT_TRUE(obj) << row.className;
        EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CLxObj))) << row.className;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, row.className);
    }
    // The object types of the oldest format are all among them.
    for (const char* name : {"CTextObj", "CBitmapObj", "CBcdObj", "CRectObj", "CPolyObj", "CDateTimeObj",
                             "CFrameObj", "CMontageObj", "CPictObj", "CGrpObj"})
        EXPECT_TRUE(CRuntimeClass::FromName(name)) << name;
}

TEST_F(Conformance, EveryRegisteredObjectClass)
{
    const auto classes = ObjectClasses();
    ASSERT_GE(classes.size(), 19u);
    for (const CRuntimeClass* cls : classes) {
        // A plain image base lives only between reading a first-generation record and the end
        // of the load, when it replaces itself; it writes the current form and never reads it.
        if (cls == CRuntimeClass::FromName("CImageObj"))
            continue;
        // A background pattern is stored only as part of its background's element, without a
        // record or base fields of its own.
        if (cls == CRuntimeClass::FromName("CUserPatternObj"))
            continue;
        SCOPED_TRACE(cls->m_lpszClassName);
        std::unique_ptr<CLxObj> obj = Create(cls);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->GetRuntimeClass(), cls);
        FillBaseFields(*obj, m_link.GetMergeField(1));
        if (!obj->GetCapabilities(LxAttr::Brush)) {
            // A class without a brush has none to keep.
            obj->m_brush.lbStyle = BS_NULL;
            obj->m_brush.lbHatch = 0;
            obj->m_nFillKind = LxFill::None;
        }
        // Nor does a class without a pen or drawing mode: it keeps what it was made with.
        const std::unique_ptr<CLxObj> fresh = Create(cls);
        if (!obj->GetCapabilities(LxAttr::Pen))
            obj->m_pen = fresh->m_pen;
        if (!obj->GetCapabilities(LxAttr::DrawMode))
            obj->m_nRop2 = fresh->m_nRop2;
        // A cable label's lines are its kind's: a general label has no pen, whatever it held.
        if (cls == CRuntimeClass::FromName("CCableObj"))
            obj->m_pen = LOGPEN{PS_NULL, {0, 0}, obj->m_pen.lopnColor};
        obj->m_pDocument = &m_doc;
        // A free text frame follows its text when it is read: a fixed one keeps the frame.
        if (auto* text = dynamic_cast<CTextObj*>(obj.get()))
            text->SetTextMode(1);

        LxObjPtr clone = obj->Clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetRuntimeClass(), cls);
        ExpectSameBase(*obj, *clone);

        for (int version : {66, 81}) {
            SCOPED_TRACE(version);
            // Older layouts hold a calendar as a calendar-mode date/time object, which the
            // writer stands in for it: the calendar writes no record of its own there.
            if (version < 80 && cls == CRuntimeClass::FromName("CCalendarObj"))
                continue;
            std::unique_ptr<CLxObj> read = ArchiveRoundTrip(*obj, version, &m_doc);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetRuntimeClass(), cls);
            if (version < 80) {
                // Link fields and the record offset arrive with version 80 and 81.
                CLxObj expected;
                expected.CopyFrom(*obj);
                expected.m_nLinkStatus = 0;
                expected.m_nLinkID = 0;
                expected.m_nFlip = 0;
                expected.m_nRecordOffset = 0;
                // Dates and times of older layouts never had an outline.
                if (cls == CRuntimeClass::FromName("CDateTimeObj"))
                    expected.m_pen.lopnStyle = PS_NULL;
                ExpectSamePersistent(expected, *read);
            } else {
                ExpectSamePersistent(*obj, *read);
            }
        }

        std::unique_ptr<CLxObj> fromXml = Create(cls);
        QString element = ElementClassTable::QualifiedName(obj.get());
        if (element.isEmpty())
            element = QStringLiteral("lx:object");
        XmlRoundTrip(*obj, *fromXml, &m_doc, element);
        ExpectSamePersistent(*obj, *fromXml);

        // The resource library holds no type name for cable labels.
        EXPECT_EQ(obj->GetTypeNameText().isEmpty(), cls == CRuntimeClass::FromName("CCableObj"));
        auto kind = kContentKinds.find(cls->m_lpszClassName);
        if (kind != kContentKinds.end())
            EXPECT_EQ(obj->QueryContentKind(), kind->second);
        else
            EXPECT_GE(obj->QueryContentKind(), 0);
    }
}

}  // namespace
