// The background-theme catalogue the sheet and view tests share, and what they read off a menu.
#pragma once

#include "PageTestSupport.h"

#include "layout/LayoutSheet.h"
#include "platform/LxBkgrThemeLibrary.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>

// Sets 3 and 4 both hold a card (11: kind 5 with the flags 0x1000 and 0x2000, made for one
// media) and a tag (12); theme 12 suits media 261.
inline bool UseTestThemes(const QString& folder)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("themes.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ini.write("[Set3]\nThemes=11,12\nMedia=261:12\n"
              "[Set4]\nThemes=11,12\nMedia=261:12\n"
              "[Theme11]\nName=Card\nInsideRect=10,20,1610,820\nFlags=0x3025\n"
              "[Theme12]\nName=Tag\nInsideRect=0,0,1800,900\nFlags=0x10\n");
    ini.close();
    BkgrTheme_SetFolder(folder);
    return true;
}

// The texts of a menu's items, a checked one marked with " *".
inline QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        texts << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    return texts;
}

// A page on the tape printer, with the test themes.
class ThemedTapePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(UseTestThemes(m_dir.path()));
        UsePrinter(doc->Page(), kTapePrinter);
        sheet = doc->GetCurrentSheet();
    }
    void TearDown() override
    {
        BkgrTheme_SetFolder(QString());
        CLayoutSheet::GetSettings().bkgrTheme = 0;
        PageTest::TearDown();
    }

    QTemporaryDir m_dir;
    CLayoutSheet* sheet = nullptr;
};
