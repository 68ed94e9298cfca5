// A layout linked to a data source keeps its merge link through both layout formats.
#include "MergeFixture.h"

#include "common/ToolRun.h"
#include "graphics/RectObj.h"
#include "layout/LxDoc.h"

#include <QRegularExpression>

namespace {

using LayoutLinkTest = MergeFixture;

TEST_F(LayoutLinkTest, TheLinkSurvivesConversionsThroughBothFormats)
{
    ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
    Plain(QStringLiteral("City"))->name = QStringLiteral("Town");
    Joined(QStringLiteral("[First] [Last]"))->name = QStringLiteral("Name");
    // The record number is set on the link as well as on the control; the dump is expected to show
    // currentRecord=3.
    m_link.SetCurrentRecord(3);
    ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(3));
    {
        CLxDoc layout;
        layout.InitNewDocument(FALSE);
        layout.SetMergeLink(&m_link);
        // One box for each merge field, the plain City first and the joined one second. The offset
        // of 500 keeps them apart: they span 100 to 400 and 600 to 900.
        for (int i = 0; i < 2; ++i) {
            auto* box = new CRectObj(RECT(100, 100 + 500 * i, 900, 400 + 500 * i));
            box->m_pMergeField = m_link.GetMergeField(i);
            ASSERT_TRUE(layout.AddObject(box, FALSE));
        }
        ASSERT_TRUE(layout.OnSaveDocument(m_dir.filePath(QStringLiteral("a.lbx"))));
        // The link belongs to the fixture and outlives this layout, so it is detached before the
        // layout is destroyed at the end of the block.
        layout.SetMergeLink(nullptr);
    }
    const auto path = [this](const char* name) { return m_dir.filePath(QString::fromLatin1(name)); };
    const auto lxdoc = [](const QStringList& args) { return RunTool(QStringLiteral(LXDOC_PATH), args); };
    // The file goes from lbx to lbl and back to lbx, so a loss in either direction shows in one of
    // the dumps.
    ASSERT_EQ(lxdoc({QStringLiteral("convert"), path("a.lbx"), path("b.lbl")}).exitCode, 0);
    ASSERT_EQ(lxdoc({QStringLiteral("convert"), path("b.lbl"), path("c.lbx")}).exitCode, 0);
    const ToolRun a = lxdoc({QStringLiteral("dump"), path("a.lbx")});
    const ToolRun b = lxdoc({QStringLiteral("dump"), path("b.lbl")});
    const ToolRun c = lxdoc({QStringLiteral("dump"), path("c.lbx")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    // The fields appear by column or template, not by the names Town and Name given above.
    const QString link = QStringLiteral("  mergeLink path=\"%1\" table=\"People\" currentRecord=3 header=1\n"
                                        "    field column=\"City\" joined=0\n"
                                        "    field column=\"[First] [Last]\" joined=1\n"
                                        "    joinedTable table=\"People\"\n"
                                        "      template \"[First] [Last]\" joined=1\n")
                             .arg(m_path);
    EXPECT_TRUE(a.out.contains(link)) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("mergeField=\"City\"")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("mergeField=\"[First] [Last]\"")));
    // The older format gives the summary the default title the first time; the rest is one.
    const auto body = [](QString dump) {
        // Removes the whole summary line with its line break, so the rest can be compared as one
        // text.
        return dump.remove(QRegularExpression(QStringLiteral("  summary [^\n]*\n"))).toStdString();
    };
    EXPECT_EQ(body(a.out), body(b.out));
    // By now the title has been filled in, so these two dumps have to match completely, summary
    // included.
    EXPECT_EQ(b.out.toStdString(), c.out.toStdString());
}

} // namespace
