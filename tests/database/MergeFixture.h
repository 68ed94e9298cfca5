// A merge link over a contact file of ten people, with what the link's callers bring: a
// layout object that takes merge fields, a grid view with row marks, and a frame that
// records message 0xC12.
#pragma once

#include "common/MessageRecorder.h"
#include "common/QStringPrinter.h"
#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBView.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "platform/framework/Wnd.h"
#include "resources/CnMessageIds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <set>

// Answers the merge-kind query with its mask and keeps the field and mask it is given.
class StubObject : public CLxObj {
public:
    explicit StubObject(UINT acceptMask) : mask(acceptMask) {}
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::MergeKinds ? int(mask) : CLxObj::Query(code, param, out);
    }
    int SetMergeField(LxMergeField* field, UINT fieldMask) override
    {
        givenMask = fieldMask;
        return CLxObj::SetMergeField(field, fieldMask);
    }
    UINT mask;
    UINT givenMask = 0;
};

// A grid view whose marked record rows are set by the test.
class StubGridView : public CDBView {
public:
    BOOL IsRowMarked(int gridRow) override { return markedRows.count(gridRow - 1) > 0; }
    int GetRows() override { return rows; }
    void Reload() override { ++reloads; }
    BOOL ApplyColumnWidths(const std::vector<int32_t>& w) override
    {
        widths = w;
        return TRUE;
    }
    BOOL GetColumnWidths(std::vector<int32_t>& w) override
    {
        w = widths;
        return !w.empty();
    }
    BOOL SelectColumnByTitle(const QString&) override { return FALSE; }

    std::set<int> markedRows;  // record rows, 0-based
    int rows = 0;
    int reloads = 0;
    std::vector<int32_t> widths;
};

// The main frame's part: every 0xC12 it receives, as "wParam:document".
class RecordingFrame : public QWidget, public CWnd {
public:
    RecordingFrame() : CWnd(static_cast<QWidget*>(this)) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CnMsg::DataChanged) {
            CDBDoc* doc = CDBDoc::FromHandle(lParam);
            received << QStringLiteral("%1:%2").arg(wParam).arg(doc ? doc->GetTable() : QStringLiteral("gone"));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    QStringList received;
};

class MergeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("people.idx"));
        QString sql = QStringLiteral(
            "CREATE TABLE People (First VARWCHAR(50), Middle VARWCHAR(50), Last VARWCHAR(50), City VARWCHAR(50), "
            "Age INTEGER);"
            "CREATE TABLE Parts (A VARWCHAR(20), B VARWCHAR(20), C VARWCHAR(20), a2 VARWCHAR(20));"
            "INSERT INTO Parts VALUES ('a', '', 'c', 'x');"
            "INSERT INTO Parts VALUES ('', NULL, '', 'x');"
            "CREATE TABLE Empty (First VARWCHAR(50));");
        for (int i = 0; i < 10; ++i)
            sql += QStringLiteral("INSERT INTO People VALUES ('F%1', %2, 'L%1', 'City%1', %3);")
                       .arg(i)
                       .arg(i % 2 ? QStringLiteral("'M%1'").arg(i) : QStringLiteral("NULL"))
                       .arg(20 + i);
        Sql(m_path, sql);
    }

    static void Sql(const QString& path, const QString& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Binds the link to a new document for the table and opens the file on the remembered
    // record. The link owns the document from here on (a failed open deletes it).
    BOOL Open(const QString& path, const QString& table)
    {
        m_doc = new CDBDoc;
        CDBMergeList list;
        list.databasePath = path;
        list.mergeTable = table;
        list.document = m_doc;
        m_link.SetMergeList(list);
        return m_link.OpenDatabase(&path, TRUE);
    }

    // A joined field of the current list for the template, its template in the link's
    // joined tables.
    CDBMergeField* Joined(const QString& text)
    {
        CDBJointCtl* table = m_link.GetJoint().FindTable(m_link.GetDatabasePath(), m_link.GetTableName());
        if (!table)
            table = m_link.GetJoint().Append(
                std::make_unique<CDBJointCtl>(m_link.GetDatabasePath(), m_link.GetTableName(), QString()));
        table->AddField(text, 1, 1);
        CDBMergeField field;
        field.joined = 1;
        field.fieldName = text;
        CDBMergeField* added = m_link.AddMergeField(&field);
        m_link.AttachJoinedFields();
        return added;
    }

    CDBMergeField* Plain(const QString& column)
    {
        CDBMergeField field;
        field.fieldName = column;
        return m_link.AddMergeField(&field);
    }

    void TearDown() override
    {
        m_link.EndPrintRange();
        if (m_link.GetDocument()) {
            CDBDoc* doc = m_link.GetDocument();
            doc->RemoveView(&m_view);
            delete doc;
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    MessageRecorder m_messages;
    CDBMerge m_link;
    CDBDoc* m_doc = nullptr;
    StubGridView m_view;
};
