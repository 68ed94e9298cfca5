/*
 * Runs a document against small database, CSV and Access files and checks what it reports, what it
 * keeps after a failure and what it tells the merge link's window. The usual path is OpenFile,
 * SetTable, then Requery, after which the document's control holds the open recordset that the
 * checks read. Settings such as filter and sort keys take effect only with the next Requery, and a
 * failed one changes them back or empties them. Reading the join control table is the exception to
 * that path: it has to happen while no table is open.
 */
#include "JetFileWriter.h"
#include "MergeFixture.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Adds two helpers to the merge fixture, whose file, link and message recorder the tests share.
// People holds ten rows, F0 to F9 in field First, so a row's position is its number plus one.
class DBDocTest : public MergeFixture {
protected:
    // A document on the file with the table's rows open.
    std::unique_ptr<CDBDoc> OpenDoc(const QString& table, const QString& path = QString())
    {
        // EXPECT is used since a function that returns a value cannot contain ASSERT; the document
        // is returned even when a step failed. The table must be set before Requery, which is what
        // opens the rows.
        auto doc = std::make_unique<CDBDoc>();
        EXPECT_TRUE(doc->OpenFile(path.isEmpty() ? m_path : path, TRUE));
        doc->SetTable(table);
        EXPECT_TRUE(doc->Requery());
        return doc;
    }

    static QString First(CDBDoc& doc)
    {
        // A failed read gives "-", so it cannot be mistaken for an empty field.
        LxVariant v;
        return doc.GetCtl()->GetFieldValueByName(QStringLiteral("First"), 0, v, FALSE) ? v.StringValue()
                                                                                        : QStringLiteral("-");
    }
};

// Requery tries what was asked and then steps back. A bad filter is replaced by the last good one
// and the call still returns TRUE: asking for [Nope] = 1 ends on >= 'F3' with F3 first. A bad
// filter together with a bad key drops both, so all rows from F0 show. A bad table returns FALSE
// but reopens the previous table without its filter, again at F0.
TEST_F(DBDocTest, RequeryFallsBackToWhatOpenedLast)
{
    struct Case {
        const char* what;
        const char* table;
        const char* filter;
        const char* sortKey;
        BOOL result;
        const char* tableAfter;
        const char* filterAfter;
        bool keysKept;
        const char* firstRow;
    };
    // The previous successful query was People filtered to F3 and later rows.
    const Case cases[] = {
        {"good filter and key", "People", "([First] >= 'F5')", "Last", TRUE, "People", "([First] >= 'F5')", true, "F5"},
        {"bad filter: the previous filter", "People", "([Nope] = 1)", "", TRUE, "People", "([First] >= 'F3')", false,
         "F3"},
        {"bad filter and key: neither", "People", "([Nope] = 1", "Nope", TRUE, "People", "", false, "F0"},
        {"bad table: back to the previous table", "Nothing", "", "", FALSE, "People", "", false, "F0"},
        {"bad table and key: the previous table", "Nothing", "", "Nope", FALSE, "People", "", false, "F0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own document, because a Requery that succeeds becomes what the next
        // one falls back to.
        auto doc = OpenDoc(QStringLiteral("People"));
        doc->SetFilter(QStringLiteral("([First] >= 'F3')"));
        ASSERT_TRUE(doc->Requery());
        doc->SetTable(QString::fromUtf8(c.table));
        doc->SetFilter(QString::fromUtf8(c.filter));
        doc->m_sortKeys[0] = QString::fromUtf8(c.sortKey);
        // A direction goes with each key and is 0 where there is none. The value 1 is the
        // descending order, as SortsByColumn shows.
        doc->m_sortDirections[0] = doc->m_sortKeys[0].isEmpty() ? 0 : -1;
        EXPECT_EQ(doc->Requery(), c.result);
        EXPECT_EQ(doc->GetTable(), QString::fromUtf8(c.tableAfter));
        EXPECT_EQ(doc->GetFilter(), QString::fromUtf8(c.filterAfter));
        EXPECT_EQ(!doc->m_sortKeys[0].isEmpty(), c.keysKept);
        // Even the cases that return FALSE leave a recordset open, so the result alone does not
        // say whether there are rows to read.
        EXPECT_TRUE(doc->GetCtl()->IsRecordsetOpen());
        EXPECT_EQ(First(*doc), QString::fromUtf8(c.firstRow));
    }
    // Without a previous table there is nothing to fall back to.
    CDBDoc fresh;
    ASSERT_TRUE(fresh.OpenFile(m_path, TRUE));
    fresh.SetTable(QStringLiteral("Nothing"));
    // With no earlier success the failure leaves the control closed, unlike the cases above.
    EXPECT_FALSE(fresh.Requery());
    EXPECT_FALSE(fresh.GetCtl()->IsRecordsetOpen());
}

TEST_F(DBDocTest, SortsByColumn)
{
    auto doc = OpenDoc(QStringLiteral("People"));
    // TRUE asks for descending order, so the last name, F9, comes first and the direction is
    // stored as 1.
    ASSERT_TRUE(doc->SortByColumn(0, TRUE));
    EXPECT_EQ(First(*doc), QStringLiteral("F9"));
    EXPECT_EQ(doc->m_sortDirections[0], 1);
    // A column that does not exist returns FALSE and also empties the first sort key; the sort by
    // First from the call before is not kept.
    EXPECT_FALSE(doc->SortByColumn(40, FALSE));
    EXPECT_TRUE(doc->m_sortKeys[0].isEmpty());
}

TEST_F(DBDocTest, PrefixSearchWrapsAndStaysWhenNothingMatches)
{
    // The changed rows are F1, F6, F2 and F4, at positions 2, 7, 3 and 5. The other names in Last
    // still begin with L. The changes are made before the document opens the table, so its
    // recordset reads them.
    Sql(m_path, QStringLiteral("UPDATE People SET Last = 'Adams' WHERE First = 'F1';"
                               "UPDATE People SET Last = 'Abbott' WHERE First = 'F6';"
                               "UPDATE People SET Last = '' WHERE First = 'F2';"
                               "UPDATE People SET Last = 'Zed' WHERE First = 'F4';"));
    auto doc = OpenDoc(QStringLiteral("People"));
    CDBCtl* ctl = doc->GetCtl();
    const QString last = QStringLiteral("Last");
    struct Step {
        int from;
        const char* pattern;  // null: the search for none of the prefixes L and A
        int to;
    };
    // The search starts after the current row and goes round once. A% from 2 finds 7, and from 7
    // it wraps to 2; Q% finds nothing and stays at 5. The search for other prefixes goes from 1 to
    // Zed at 5, passing the empty name at 3, so an empty value does not count as another letter.
    // From 5 it comes back to 5.
    const Step steps[] = {
        {1, "A%", 2},  {2, "A%", 7},    {7, "A%", 2},     {10, "A%", 2}, {5, "Q%", 5},
        {10, "L%", 1}, {1, nullptr, 5}, {5, nullptr, 5},  {9, "Z%", 5},
    };
    for (const Step& s : steps) {
        // Every step sets its own start, so the steps do not depend on one another's result.
        ASSERT_TRUE(ctl->MoveToPosition(s.from));
        if (s.pattern)
            doc->FindNextByPrefix(last, QString::fromUtf8(s.pattern));
        else
            doc->FindNextByOtherPrefix(last, {QStringLiteral("L"), QStringLiteral("A")});
        EXPECT_EQ(ctl->GetPosition(), s.to) << s.from << " " << (s.pattern ? s.pattern : "other");
    }
    // An empty table: nothing happens.
    auto empty = OpenDoc(QStringLiteral("Empty"));
    // With no current row the search must return without moving or failing, and the control stays
    // at the end.
    empty->FindNextByPrefix(QStringLiteral("First"), QStringLiteral("A%"));
    EXPECT_TRUE(empty->GetCtl()->IsEOF());
}

TEST_F(DBDocTest, DataChangedIsSentOrPostedToTheLinksWindow)
{
    RecordingFrame frame;
    auto doc = OpenDoc(QStringLiteral("People"));
    doc->PostUpdate();
    doc->RefreshViews();
    // Without a merge link or window nothing goes anywhere.
    QCoreApplication::sendPostedEvents();
    // The queue is emptied before the link is set up, so anything posted early would show here and
    // not be counted with the messages below.
    EXPECT_TRUE(frame.received.isEmpty());

    CDBMergeList list;
    list.SetFromDocument(doc.get());
    // The link learns its document through the merge list and its receiver through
    // SetNotifyWindow; both are needed before changes are delivered.
    ASSERT_TRUE(m_link.SetMergeList(list));
    m_link.SetNotifyWindow(&frame);
    doc->PostUpdate();
    doc->PostUpdate();
    doc->RefreshViews();
    // RefreshViews delivers at once, while the two PostUpdate calls before it are still waiting in
    // the queue. They arrive later as two separate messages and are not merged into one.
    EXPECT_EQ(frame.received, QStringList{QStringLiteral("0:People")});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame.received, (QStringList{QStringLiteral("0:People"), QStringLiteral("1:People"),
                                           QStringLiteral("1:People")}));
    // A move of the recordset is a different current row.
    frame.received.clear();
    // Moving the recordset through the control notifies the window directly, with no call on the
    // document and no event processing.
    doc->GetCtl()->MoveNext();
    EXPECT_EQ(frame.received, QStringList{QStringLiteral("0:People")});

    // A posted message whose document is gone when it arrives is dropped.
    frame.received.clear();
    doc->PostUpdate();
    // The document is destroyed between posting and delivery. The link drops its pointer at that
    // moment, so the late message has no document to refer to and the window receives nothing.
    doc.reset();
    EXPECT_EQ(m_link.GetDocument(), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(frame.received.isEmpty());
}

TEST_F(DBDocTest, OpensFilesByExtension)
{
    CDBDoc doc;
    // A name without an extension is reported with a message, but a missing file with a known
    // extension only returns FALSE; callers that want to tell the user about it must do so
    // themselves.
    EXPECT_FALSE(doc.OpenFile(m_dir.filePath(QStringLiteral("noextension")), TRUE));
    EXPECT_EQ(m_messages.ids(), std::vector<UINT>{17692});
    m_messages.messages.clear();
    EXPECT_FALSE(doc.OpenFile(m_dir.filePath(QStringLiteral("missing.csv")), TRUE));
    EXPECT_TRUE(m_messages.messages.empty());

    const QString csv = m_dir.filePath(QStringLiteral("Contacts.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("First,City\nAnn,Leeds\n");
    // The file is closed first so that its text is on disk when the document opens it.
    file.close();
    ASSERT_TRUE(doc.OpenFile(csv, TRUE));
    // For a text file the table is set by opening it and has the file's own name.
    EXPECT_EQ(doc.GetTable(), QStringLiteral("Contacts.csv"));
    // The table name of a text file is compared without regard to case, but a # in place of the
    // dot is not accepted. In a database file, further down, the case must match: People is found
    // and people is not.
    EXPECT_EQ(doc.GetTableKind(QStringLiteral("contacts.CSV")), 1);
    EXPECT_EQ(doc.GetTableKind(QStringLiteral("Contacts#csv")), 0);
    EXPECT_FALSE(doc.IsDatabaseFile());
    QString name;
    EXPECT_TRUE(doc.GetSourceFileName(name));
    EXPECT_EQ(name, QStringLiteral("Contacts.csv"));

    // The same document can be opened on another file; the answers about kind and tables then
    // follow the new one.
    ASSERT_TRUE(doc.OpenFile(m_path, TRUE));
    EXPECT_TRUE(doc.IsDatabaseFile());
    EXPECT_EQ(doc.GetTableKind(QStringLiteral("People")), 1);
    EXPECT_EQ(doc.GetTableKind(QStringLiteral("people")), 0);
    // The filter index comes from the name alone, without a document; -1 means the file is not one
    // of the import types.
    EXPECT_EQ(CDBDoc::GetImportFilterIndex(csv), 3);
    EXPECT_EQ(CDBDoc::GetImportFilterIndex(m_path), -1);

    EXPECT_TRUE(CDBDoc::IsWritableDatabaseFile(m_path));
    EXPECT_FALSE(CDBDoc::IsWritableDatabaseFile(csv));
    EXPECT_FALSE(CDBDoc::IsWritableDatabaseFile(m_dir.filePath(QStringLiteral("missing.idx"))));
    // Writability is judged from the file itself as well as its type: the same path was accepted a
    // moment ago and is refused once it is read-only.
    QFile::setPermissions(m_path, QFile::ReadOwner);
    EXPECT_FALSE(CDBDoc::IsWritableDatabaseFile(m_path));

    // The engine counts as recent; the drag format is registered once for every document.
    EXPECT_TRUE(doc.IsJetRecent());
    CDBDoc second;
    EXPECT_NE(doc.GetClipboardFormat(), 0u);
    // The format is shared between documents, while the handle differs, so the handle is what
    // tells documents apart.
    EXPECT_EQ(second.GetClipboardFormat(), doc.GetClipboardFormat());
    EXPECT_NE(second.GetHandle(), doc.GetHandle());
}

TEST_F(DBDocTest, RecordsAFieldEditForUndo)
{
    auto doc = std::make_unique<CDBDoc>();
    // FALSE opens the file for writing; the edits below would not be possible on the read-only
    // documents of the other tests.
    ASSERT_TRUE(doc->OpenFile(m_path, FALSE));
    doc->SetTable(QStringLiteral("People"));
    ASSERT_TRUE(doc->Requery());
    ASSERT_TRUE(doc->GetCtl()->MoveToPosition(3));
    // Writing a field through the control fills the document's undo data: the field name, the
    // value before the change and the row. Position 3 is F2, whose city was City2.
    ASSERT_TRUE(doc->GetCtl()->SetFieldValueByName(QStringLiteral("City"), LxVariant::Str(QStringLiteral("Hull"))));
    EXPECT_EQ(doc->GetUndoFieldName(), QStringLiteral("City"));
    EXPECT_EQ(doc->GetUndoValue().StringValue(), QStringLiteral("City2"));
    EXPECT_FALSE(doc->GetUndoRow().IsEmpty());
    doc->ClearUndo();
    EXPECT_TRUE(doc->GetUndoRow().IsEmpty());
    EXPECT_TRUE(doc->GetUndoFieldName().isEmpty());
    ASSERT_TRUE(doc->GetCtl()->SetFieldValueByName(QStringLiteral("City"), LxVariant::Str(QStringLiteral("Ely"))));
    // Requery clears the undo data by itself; no ClearUndo comes between this edit and the check.
    ASSERT_TRUE(doc->Requery());
    EXPECT_TRUE(doc->GetUndoRow().IsEmpty());
}

TEST_F(DBDocTest, ReadsTheJoinControlTable)
{
    // Each control row pairs a table with the table that holds its joined fields. The TYPE value
    // carries two things: 65537 is 0x10001, whose low word 1 becomes joined and whose high word 1
    // becomes removeEmptyLine, while 2 gives joined 2 only. The surplus column Extra must not
    // disturb the reading.
    Sql(m_path, QStringLiteral("CREATE TABLE \"~#Jointctrl\" (TABLENAME VARWCHAR(64), JOINTTABLENAME VARWCHAR(64));"
                               "INSERT INTO \"~#Jointctrl\" VALUES ('People', 'NameJoints');"
                               "INSERT INTO \"~#Jointctrl\" VALUES ('Parts', 'NoJoints');"
                               "CREATE TABLE NameJoints (TYPE INTEGER, ID INTEGER, NAME VARWCHAR(255), Extra TEXT);"
                               "INSERT INTO NameJoints VALUES (65537, 1, '[First] [Last]', 'x');"
                               "INSERT INTO NameJoints VALUES (2, 2, '[City]', NULL);"
                               "INSERT INTO NameJoints VALUES (3, 3, NULL, NULL);"
                               "CREATE TABLE NoJoints (TYPE INTEGER, ID INTEGER, NAME VARWCHAR(255));"));
    CDBDoc doc;
    ASSERT_TRUE(doc.OpenFile(m_path, TRUE));
    CDBJoint joint;
    // The path given here is only stored with each table and is not opened, so a made-up one will
    // do. FindTable later needs both this path and the table name to match.
    ASSERT_TRUE(doc.GetCtl()->ReadJoinControl(joint, QStringLiteral("/the/path")));
    // The joint starts with empty at 1, and a completed read sets it to 0 even when it found
    // nothing. The flag therefore means that no reading was completed, not that there are no
    // tables.
    EXPECT_EQ(joint.empty, 0);
    ASSERT_EQ(joint.tables.size(), 2u);
    const CDBJointCtl& names = *joint.tables[0];
    EXPECT_EQ(names.tableName, QStringLiteral("People"));
    EXPECT_EQ(names.jointTable, QStringLiteral("NameJoints"));
    EXPECT_EQ(names.filePath, QStringLiteral("/the/path"));
    ASSERT_EQ(names.fields.size(), 3u);
    EXPECT_EQ(names.fields[0]->templateText, QStringLiteral("[First] [Last]"));
    EXPECT_EQ(names.fields[0]->joined, 1);
    EXPECT_EQ(names.fields[0]->removeEmptyLine, 1);
    EXPECT_EQ(names.fields[1]->joined, 2);
    // A NULL template becomes an empty text and its field is still kept, so the list has one entry
    // per row.
    EXPECT_EQ(names.fields[2]->templateText, QString());
    // A joint table without rows still gives its table an entry, with no fields in it.
    EXPECT_TRUE(joint.tables[1]->fields.empty());
    EXPECT_EQ(joint.FindTable(QStringLiteral("/the/path"), QStringLiteral("People")), &names);
    EXPECT_EQ(joint.FindTable(QStringLiteral("/other"), QStringLiteral("People")), nullptr);
    EXPECT_FALSE(doc.GetCtl()->IsRecordsetOpen());

    // Not while a table is open.
    doc.SetTable(QStringLiteral("People"));
    ASSERT_TRUE(doc.Requery());
    CDBJoint none;
    // The call is refused before it touches the joint, so empty stays 1.
    EXPECT_FALSE(doc.GetCtl()->ReadJoinControl(none, m_path));
    EXPECT_EQ(none.empty, 1);

    // A row naming a joint table that does not exist: FALSE, the tables before it stay.
    Sql(m_path, QStringLiteral("INSERT INTO \"~#Jointctrl\" VALUES ('Empty', 'Gone');"));
    // Opening the file again closes the table left open above; otherwise the read would be refused
    // for that reason and not for the missing joint table.
    ASSERT_TRUE(doc.OpenFile(m_path, TRUE));
    CDBJoint partial;
    EXPECT_FALSE(doc.GetCtl()->ReadJoinControl(partial, m_path));
    EXPECT_EQ(partial.tables.size(), 2u);

    // A database without one: TRUE, nothing added, no longer empty.
    Sql(m_path, QStringLiteral("DROP TABLE \"~#Jointctrl\";"));
    ASSERT_TRUE(doc.OpenFile(m_path, TRUE));
    CDBJoint plain;
    EXPECT_TRUE(doc.GetCtl()->ReadJoinControl(plain, m_path));
    EXPECT_TRUE(plain.tables.empty());
    EXPECT_EQ(plain.empty, 0);
}

TEST_F(DBDocTest, AnOldLinkToAnAccessFileTakesItsJoinedFields)
{
    using C = JetFileWriter::Column;
    // The Access file is built in memory and written out, so the test needs no stored sample. It
    // holds one contact, the control table and a joint table with a single template.
    JetFileWriter w;
    w.AddTable(QStringLiteral("Contacts"), {C{"First", JetFileWriter::Text, 50}, C{"Last", JetFileWriter::Text, 50}},
               {{LxVariant::Str(QStringLiteral("Ann")), LxVariant::Str(QStringLiteral("Lee"))}});
    w.AddTable(QStringLiteral("~#Jointctrl"),
               {C{"TABLENAME", JetFileWriter::Text, 64}, C{"JOINTTABLENAME", JetFileWriter::Text, 64}},
               {{LxVariant::Str(QStringLiteral("Contacts")), LxVariant::Str(QStringLiteral("Joint1"))}});
    w.AddTable(QStringLiteral("Joint1"),
               {C{"TYPE", JetFileWriter::Long}, C{"ID", JetFileWriter::Long}, C{"NAME", JetFileWriter::Text, 255}},
               {{LxVariant::I4(65537), LxVariant::I4(1), LxVariant::Str(QStringLiteral("[Last], [First]"))}});
    const QString path = m_dir.filePath(QStringLiteral("old.mdb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(w.Build());
    file.close();

    // The link version is set before opening, since the join tables are taken over while the link
    // opens the file.
    m_link.SetLinkVersion(1);
    ASSERT_TRUE(Open(path, QStringLiteral("Contacts")));
    ASSERT_EQ(m_link.GetJoint().tables.size(), 1u);
    EXPECT_EQ(m_link.GetJoint().tables[0]->filePath, path);
    EXPECT_TRUE(m_doc->GetCtl()->IsReadOnly());
    CDBMergeField field;
    // A joined field carries its template text as its name, and that text is what ties it to the
    // entry read from the joint table.
    field.joined = 1;
    field.fieldName = QStringLiteral("[Last], [First]");
    CDBMergeField* added = m_link.AddMergeField(&field);
    m_link.AttachJoinedFields();
    // The pointer returned by AddMergeField is the link's own field, and the one that gets
    // attached; the local field is not looked at again. For the row Ann Lee the template "[Last],
    // [First]" then gives "Lee, Ann".
    ASSERT_NE(added->jointField, nullptr);
    EXPECT_EQ(m_link.GetMergeFieldText(added, 0), QStringLiteral("Lee, Ann"));
}

} // namespace
