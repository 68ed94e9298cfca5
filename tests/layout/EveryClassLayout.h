// A saved layout of two pages holding every object class of the package's element table,
// each with its base fields set: the conversion, dump and damaged-file tests start from it.
#pragma once

#include "decor/CalendarObj.h"
#include "decor/DateTimeObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/files/LxArchiveLayout.h"
#include "layout/files/SummaryInfo.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

inline const char* const kEveryClass[] = {
    "CBcdObj",     "CLxOleObj", "CSymbolObj", "CRectObj",    "CSineObj",    "CPolyObj",
    "CFrameObj",   "CBitmapObj", "CClipartObj", "CPictObj",    "CMontageObj", "CCableObj",
    "CTableObj",   "CArrangeObj", "CDateTimeObj", "CTextObj",   "CCalendarObj", "CGrpObj"};

// Writes the document as a file from elsewhere holds it, in the format the extension chooses
// as a save does, without the checks and questions of a save.
inline void WriteLayoutFile(CLxDoc& doc, const QString& path)
{
    if (QFileInfo(path).suffix().compare(u"lbl", Qt::CaseInsensitive) != 0) {
        ASSERT_TRUE(doc.SaveLbx(path, FALSE));
        return;
    }
    ASSERT_NO_THROW(LxArchiveLayout::Save(path, &doc, [&doc](CArchive& ar, LxStorage* root) {
        doc.m_pRootStorage = root;
        doc.Serialize(ar);
        doc.m_pRootStorage = nullptr;
    }));
}

// Writes the layout to `path`; the extension chooses the format as a save does. Without
// `objects` the pages, sheets, cut lines, fields and summary stay and the objects are left
// out.
inline void SaveEveryClassLayout(const QString& path, bool objects = true)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutPageList* pages = doc.GetPageList();
    CLayoutPage* second = pages->AddPage(std::make_unique<CLayoutPage>(2));
    pages->lastNumber = 2;
    int n = 0;
    for (const char* name : kEveryClass) {
        if (!objects)
            break;
        auto* obj = dynamic_cast<CLxObj*>(CRuntimeClass::CreateObject(name));
        ASSERT_NE(obj, nullptr) << name;
        obj->m_rect = RECT(10 * n, 20 * n, 10 * n + 300, 20 * n + 150);
        obj->m_strName = QStringLiteral("Object %1").arg(n);
        obj->m_nAngle = (n % 4) * 90;
        obj->m_byAnchor = BYTE(1 + n % 9);
        obj->m_nLock = n % 2;
        obj->m_pen.lopnColor = 0x010203 * COLORREF(n);
        obj->m_pen.lopnStyle = n % 3;
        obj->m_clrBack = 0xFFFFFF - COLORREF(n);
        // Dates and calendars have no outline in the older format, and each shows one of its
        // formats: as the program makes them, so that both formats hold the same object. The
        // older format keeps no fixed frame or aspect either: its dates fit their frames to
        // their text in the text's own proportions, which an open does again, so this one is
        // made so and fitted.
        if (auto* date = dynamic_cast<CDateTimeObj*>(obj)) {
            date->m_pen.lopnStyle = PS_NULL;
            date->engine.format = CDateTimeDraw::kDateDefault;
            date->engine.fixedFrame = 0;
            date->engine.aspectNormal = 0;
        }
        if (auto* calendar = dynamic_cast<CCalendarObj*>(obj)) {
            calendar->m_pen.lopnStyle = PS_NULL;
            calendar->engine.format = CDateTimeDraw::kCalendarLast;
        }
        (n < 9 ? pages->GetAt(0) : second)->objects.AddTail(obj);
        obj->SetDocument(&doc);
        if (auto* date = dynamic_cast<CDateTimeObj*>(obj))
            date->SetRect(date->m_rect);
        ++n;
    }
    second->cutline.pitch = 1440;
    second->cutline.freeCuts = {720, 2000};
    second->sheet.width = 1000;
    pages->SelectPage(QStringLiteral("Sheet2"));
    doc.m_listUseDefFields = {QStringLiteral("Name"), QStringLiteral("a,b")};
    doc.m_pSummaryInfo->SetTitle(QStringLiteral("Fixture"));
    doc.m_pSummaryInfo->SetSubject(QStringLiteral("Every class"));
    WriteLayoutFile(doc, path);
}
