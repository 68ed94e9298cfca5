// Shared pieces of the layout tree tests: user and shared layout-style folders of their own,
// a layout document whose merge link counts as attached, a layout-style shell that records
// what it applies, and small layout files.
#pragma once

#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestResourceLibrary.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxDocShell.h"
#include "layout/LxLayoutStyleApplier.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjCodes.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "printer/ModelInfo.h"
#include "text/TextObj.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace treetest {

inline const QString kRegistryKey = QStringLiteral("Quenral Industries, Ltd.");
inline const QString kProfile = QStringLiteral("Lumarix Address Book\\1.2");
inline const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// A merge link attached to a contact database as far as the tree asks.
class AttachedLink : public LxMergeLink {
public:
    LxMergeField* GetMergeField(int) override { return nullptr; }
    int IndexOfMergeField(const LxMergeField*) override { return -1; }
    LxMergeField* FindMergeField(const QString&) override { return nullptr; }
    QString GetMergeFieldText(LxMergeField*, int) override { return {}; }
    QString GetFieldName(int) override { return {}; }
    bool HasDatabaseDocument() const override { return attached; }
    bool attached = true;
};

// Records the layout styles applied; `fail` makes every application fail.
class RecordingShell : public LxDocShell {
public:
    class Style : public LxLayoutStyleApplier {
    public:
        explicit Style(RecordingShell* shell) : m_shell(shell) {}
        BOOL LoadTemplate(const QString& path) override { return QFileInfo(path).isFile(); }
        BOOL Apply(CLxDoc*, const QString& path, int mode) override
        {
            if (m_shell->fail)
                return FALSE;
            m_shell->applied << path;
            m_shell->modes.push_back(mode);
            return TRUE;
        }

    private:
        RecordingShell* m_shell;
    };
    RecordingShell() : m_previous(LxDocShell::Install(this)) {}
    ~RecordingShell() override { LxDocShell::Install(m_previous); }
    std::unique_ptr<LxLayoutStyleApplier> CreateLayoutStyle() override { return std::make_unique<Style>(this); }

    QStringList applied;
    std::vector<int> modes;
    bool fail = false;

private:
    LxDocShell* m_previous;
};

// A small layout file: text objects for the contact fields of the ids, saved as a layout
// package. Each holds its field's name already, typed, so that its thumbnail looks the same
// whether or not the text is replaced by the field caption.
inline bool WriteLayout(const QString& path, const std::vector<int>& fields = {1, 4})
{
    CLxDoc doc;
    if (!doc.InitNewDocument(FALSE))
        return false;
    CLayoutPage* page = doc.GetCurrentPage();
    int top = 120;
    for (int id : fields) {
        auto* text = new CTextObj(RECT(120, top, 700, top + 160));
        text->m_nLock = 0;
        text->m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::AddressBook, LxTemplateMerge::Field, id);
        text->fontInfo.SetFaceName(u"Liberation Sans");
        text->fontInfo.logFont.lfWeight = FW_NORMAL;
        text->fontInfo.SetSize(120);
        text->fontInfo.Resolve();
        WCHAR previous = 0xFFFF;
        for (QChar c : text->GetTemplateMergeName()) {
            text->InsertChar(c.unicode(), nullptr, previous);
            previous = c.unicode();
        }
        text->RecalcLayout(TRUE, TRUE, 0);
        page->objects.AddTail(text);
        text->SetDocument(&doc);
        top += 200;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return doc.SaveLbx(path, FALSE);
}

// Settings, resources and two layout-style folders of the test's own: the user's (kind 4)
// and the shared one (kind 8), registered for the printer a new sheet starts with. Without
// `ownShared` the shared folder is the one beside the program, where the build puts the
// shipped styles.
class StyleFolders {
public:
    explicit StyleFolders(bool ownShared = true)
    {
        UsePrinterModels();
        LxProfile::Instance().SetRegistryKey(kRegistryKey);
        LxProfile::Instance().SetProfileName(kProfile);
        CLayoutSheet sheet;
        const _MODEL_INFO* model = sheet.GetModelInfo();
        const QString value = QStringLiteral("%1").arg(model ? model->modelCode : 0, 4, 16, QLatin1Char('0')).toUpper();
        QDir().mkpath(User());
        QDir().mkpath(Shared());
        const QString key = kAppKey + QStringLiteral("\\Path\\LayoutStyle");
        LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, key, value, User());
        if (ownShared)
            LxRegistry::Instance().WriteString(HKEY_LOCAL_MACHINE, key, value, Shared());
    }
    QString User() const { return m_dir.path() + QStringLiteral("/user"); }
    QString Shared() const { return m_dir.path() + QStringLiteral("/shared"); }
    QString Outside() const { return m_dir.path() + QStringLiteral("/outside"); }
    QString Root() const { return m_dir.path(); }

private:
    SettingsSandbox m_settings;
    TestResourceLibrary m_resources;
    QTemporaryDir m_dir;
};

}  // namespace treetest
