// Menus, accelerator tables, dialog templates and the version block of the resource library.
#include "common/TestResourceLibrary.h"
#include "platform/LxAcceleratorTable.h"
#include "platform/LxDialogTemplate.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxVersionInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

// Checks the menus, accelerator tables, dialog templates and version block of the resource library
// against the numbers, orders and styles listed here. Fixture tests start with a loaded library
// and have LxResources fill a template object, which they then search or walk. Pop-ups are
// flattened to lists of numbers so that a whole menu compares at once, and a recursive walk
// gathers access letters used twice within one menu. The helper that finds an access letter has
// its own test, which needs no library.
class Templates : public ::testing::Test {
protected:
    // The assertion is fatal, so a library that failed to load is reported once, with its error
    // text, and the body does not run.
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << qPrintable(m_lib.Library().ErrorString()); }
    TestResourceLibrary m_lib;
};

// A pop-up's items as numbers, 0 for a separator and -1 for a nested pop-up.
std::vector<long> Ids(const LxMenuTemplate::Item& popup)
{
    std::vector<long> ids;
    // Only one level is listed. A nested pop-up shows as -1 in its place, and its own items need
    // another call, as the grid menu's test does.
    for (const LxMenuTemplate::Item& item : popup.items)
        ids.push_back(item.IsSeparator() ? 0 : item.IsPopup() ? -1 : long(item.id));
    return ids;
}

TEST_F(Templates, MainMenuHoldsItsPopupsAndCommands)
{
    LxMenuTemplate menu;
    ASSERT_TRUE(LxResources::LoadMenu(128, menu));
    std::vector<QString> titles;
    for (const LxMenuTemplate::Item& item : menu.items) {
        // Each entry of the menu bar must open a pop-up; a plain command at this level fails here.
        EXPECT_TRUE(item.IsPopup());
        titles.push_back(item.text);
    }
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Edit", "&Mark", "&View", "&Layout", "&Tools", "&Help"}));
    for (UINT command : {40200u, 40201u, 40202u, 40400u, 40401u, 40402u, 40203u, 40204u, 40403u, 40404u, 40405u,
                         40406u, 40407u, 41003u, 57606u, 57607u, 57665u, 57643u, 57635u, 57634u, 57637u, 57642u,
                         41010u, 40135u, 40136u, 40137u, 40138u, 40139u, 40415u, 32792u, 40420u, 40107u, 33016u,
                         41041u, 33326u, 41030u, 41031u, 40104u, 40100u, 40103u, 40101u, 40102u, 40109u, 40125u,
                         40126u, 41040u, 57667u, 33501u, 57664u})
        EXPECT_NE(menu.FindCommand(command), nullptr) << command;
    // A number outside the menu must give null and not the nearest command; 33501, one below it,
    // is in the list above.
    EXPECT_EQ(menu.FindCommand(33502), nullptr);
    // The seven titles have the places 0 to 6, so 7 is the first place past the end.
    EXPECT_EQ(menu.Popup(7), nullptr);
}

TEST_F(Templates, PopupMenusListTheirItemsInOrder)
{
    // The numbers are compared in order, separators included, so moving an item fails as surely as
    // removing it. A null title means that the title is not compared.
    const struct {
        UINT menu;
        int popup;
        const char* title;
        std::vector<long> ids;
    } cases[] = {
        {204, 0, nullptr, {40129, 40201, 40130, 0, 57635, 57634, 57637, 0, 57642, 41010, -1, 0, 40110, 40111, 0, -1}},
        {207, 0, "&Montage", {36320, -1, -1, 36321}},
        {207, 1, "&New", {57600, 32806, 32800}},
        {207, 2, "&Effects", {36211, 36212, 36213, 36214, 36215, 36216, 36217}},
        {207, 3, "&Layout Tree", {36218, 0, 41041}},
        {220, 0, "#ImportImg", {40306, 40307, 0, 40210}},
        {222, 0, "#LabelType", {41002, 0, 34100}},
        {223, 0, "#PopupImg", {40210, 40211}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        LxMenuTemplate menu;
        ASSERT_TRUE(LxResources::LoadMenu(c.menu, menu));
        const LxMenuTemplate::Item* popup = menu.Popup(c.popup);
        // Fatal, since the pop-up is read through this pointer from here on.
        ASSERT_NE(popup, nullptr);
        if (c.title) {
            EXPECT_EQ(popup->text, QLatin1String(c.title));
        }
        EXPECT_EQ(Ids(*popup), c.ids);
    }

    // The grid menu's nested pop-ups: marks and the five books.
    LxMenuTemplate grid;
    ASSERT_TRUE(LxResources::LoadMenu(204, grid));
    // Place 10 is the first -1 in the list for menu 204 above, counting its separators; the last
    // item is the other -1. Adding an item before it moves this index.
    EXPECT_EQ(Ids(grid.Popup(0)->items[10]), (std::vector<long>{40135, 40136, 40137, 0, 40138, 40139}));
    EXPECT_EQ(Ids(grid.Popup(0)->items.back()), (std::vector<long>{40403, 40404, 40405, 40406, 40407}));
    LxMenuTemplate photo;
    ASSERT_TRUE(LxResources::LoadMenu(223, photo));
    EXPECT_EQ(photo.Popup(0)->items[0].text, QStringLiteral("&Adjust..."));
    EXPECT_EQ(photo.Popup(0)->items[1].text, QStringLiteral("&Delete"));
}

TEST_F(Templates, MenusTheLibraryLacksAreNotLoaded)
{
    LxMenuTemplate menu;
    // Set beforehand to show that a failed load clears the object and does not leave the caller
    // with an old menu.
    menu.id = 99;
    EXPECT_FALSE(LxResources::LoadMenu(200, menu)); // the layout view's menu is not delivered
    EXPECT_EQ(menu.id, 0u);
    EXPECT_TRUE(menu.items.empty());
}

// The letter after the single "&" of an item's text, lower case; null without one.
QChar AccessLetter(const QString& text)
{
    // Stopping one short of the end keeps text[i + 1] inside the text. An ampersand in the last
    // place therefore counts for nothing, and an empty text never enters the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        // Together with the loop's own step this passes both ampersands. Without it the second one
        // of "A && B" would be taken for a marker and the blank after it for the letter.
        ++i;  // "&&" is an ampersand shown as it is
    }
    return QChar();
}

// The items of one menu that share an access letter, as "letter: first, second".
void CollectCollisions(const std::vector<LxMenuTemplate::Item>& items, const QString& where, QStringList& out)
{
    // A fresh map for each call keeps the letters of one menu apart from those of its nested
    // pop-ups, which may use the same letters again.
    std::map<QChar, QString> seen;
    for (const LxMenuTemplate::Item& item : items) {
        // The nested items are examined on their own, with the title added to the path. The
        // pop-up's title then goes on to be compared with its neighbours, as it sits in the same
        // menu as they do.
        if (item.IsPopup())
            CollectCollisions(item.items, where + u'/' + item.text, out);
        const QChar letter = AccessLetter(item.text);
        if (letter.isNull())
            continue;
        // emplace keeps the entry already there, so a third item with the same letter is again
        // reported against the first. "&Save" followed by "&Sort" would be listed as "s: &Save,
        // &Sort".
        const auto [at, added] = seen.emplace(letter, item.text);
        if (!added)
            out << QStringLiteral("%1 %2: %3, %4").arg(where, letter, at->second, item.text);
    }
}

TEST(AccessLetter, IsTheLetterAfterASingleAmpersand)
{
    // A null QChar stands for a text without an access letter. The cases cover a doubled ampersand
    // before a real marker, one at the very end, and a shortcut text after a tab.
    const std::pair<const char*, QChar> cases[] = {{"E&xit", u'x'},          {"&File", u'f'},
                                                   {"Fish && &Chips", u'c'}, {"A && B", QChar()},
                                                   {"None", QChar()},        {"&Print...\tCtrl+P", u'p'},
                                                   {"Trailing&", QChar()}};
    for (const auto& [text, letter] : cases)
        EXPECT_EQ(AccessLetter(QString::fromUtf8(text)), letter) << text;
}

// Alt and a letter must reach one item: two items of a menu with one letter make the key
// choose whichever comes first.
TEST_F(Templates, EveryMenuGivesEachItemItsOwnAccessLetter)
{
    const QList<UINT> ids = m_lib.Library().MenuIds();
    // With no menus the loop would check nothing and the test would pass, so an empty list is a
    // failure.
    ASSERT_FALSE(ids.isEmpty());
    // Collisions are gathered over all menus and reported together, so one run shows every letter
    // to be changed.
    QStringList collisions;
    for (UINT id : ids) {
        LxMenuTemplate menu;
        ASSERT_TRUE(LxResources::LoadMenu(id, menu)) << id;
        // In menu 128 the walk starts at the titles and reaches the pop-ups by recursion. For the
        // others it starts inside each pop-up, so two titles there may share a letter.
        if (id == 128) {
            // The menu bar's titles share one row of keys; a menu of pop-ups has no such row.
            CollectCollisions(menu.items, QString::number(id), collisions);
            continue;
        }
        for (const LxMenuTemplate::Item& popup : menu.items)
            CollectCollisions(popup.items, QString::number(id) + u'/' + popup.text, collisions);
    }
    EXPECT_TRUE(collisions.isEmpty()) << qPrintable(collisions.join(u'\n'));
    // Exit keeps its letter.
    LxMenuTemplate main;
    // The walk above only finds letters used twice; it would accept Exit with any free letter, so
    // that one is checked by itself.
    ASSERT_TRUE(LxResources::LoadMenu(128, main));
    ASSERT_NE(main.FindCommand(57665), nullptr);
    EXPECT_EQ(AccessLetter(main.FindCommand(57665)->text), u'x');
}

TEST_F(Templates, AcceleratorTables)
{
    LxAcceleratorTable main;
    ASSERT_TRUE(LxResources::LoadAccelerators(128, main));
    // Keyed by command, so of several entries for one command the last would remain. The count
    // below is taken from the entries themselves and not from this map.
    std::map<UINT, QKeySequence> keys;
    for (const LxAcceleratorTable::Entry& e : main.entries)
        keys[e.command] = LxAcceleratorTable::KeySequence(e);
    EXPECT_EQ(main.entries.size(), 19u);
    // A command missing from the table yields an empty key sequence through operator[], which then
    // fails the comparison.
    EXPECT_EQ(keys[57669], QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_EQ(keys[57667], QKeySequence(Qt::Key_F1));
    EXPECT_EQ(keys[40200], QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(keys[40137], QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(keys[41041], QKeySequence(Qt::Key_F5));
    // The keypad modifier is part of the expected sequence: plus and asterisk here are the keys of
    // the number pad, not those of the main block.
    EXPECT_EQ(keys[33371], QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    EXPECT_EQ(keys[33370], QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Asterisk)));
    EXPECT_EQ(keys[40102], QKeySequence(Qt::ALT | Qt::Key_PageDown));
    EXPECT_EQ(keys[40101], QKeySequence(Qt::ALT | Qt::Key_PageUp));

    // The tool keys: characters in both cases, Backspace and Tab as virtual keys.
    LxAcceleratorTable tools;
    ASSERT_TRUE(LxResources::LoadAccelerators(152, tools));
    // Keyed by flags and key this time, because several keys choose the same command: 'C' and 'e'
    // both lead to 34023.
    std::map<std::pair<WORD, WORD>, UINT> byKey;
    for (const LxAcceleratorTable::Entry& e : tools.entries)
        byKey[{e.flags, e.key}] = e.command;
    // Flags of 0 mean that the entry holds a character, so 'C' and 'c' are different entries. With
    // FVIRTKEY the key is a virtual key code, and Shift is a flag of its own: it alone separates
    // 33360 from 33361 on Tab.
    const std::tuple<WORD, WORD, UINT> cases[] = {
        {0, '+', 33350}, {0, '-', 33353}, {0, 'C', 34023}, {0, 'e', 34023}, {0, 'f', 34026},
        {0, 'G', 33012}, {0, 'l', 34020}, {0, 'N', 34022}, {0, 'o', 34025}, {0, 'P', 34024},
        {0, 'r', 34021}, {0, 'S', 34001}, {0, 't', 34010}, {0, 'V', 34011}, {FVIRTKEY, VK_BACK, 57632},
        {FVIRTKEY, VK_TAB, 33360}, {FVIRTKEY | FSHIFT, VK_TAB, 33361}};
    // A pair that is not in the table is created with command 0, so a missing key shows up as a
    // wrong command.
    for (const auto& [flags, key, command] : cases)
        EXPECT_EQ(byKey[std::make_pair(flags, key)], command) << key;
    // Twelve letters in two cases make 24; plus, minus and the three virtual keys bring it to 29.
    // The list above names one case of each letter, and this count accounts for the other.
    EXPECT_EQ(tools.entries.size(), 29u);

    LxAcceleratorTable preview;
    ASSERT_TRUE(LxResources::LoadAccelerators(30997, preview));
    // Fatal because the entry at place 2 is read next.
    ASSERT_EQ(preview.entries.size(), 3u);
    EXPECT_EQ(LxAcceleratorTable::KeySequence(preview.entries[2]), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(preview.entries[2].command, 58112u);
}

// One dialog and the controls that must be found in it. The list need not be complete: controls of
// the template that are not named here are not compared by kind, though their numbers must still
// be unique.
struct DialogCase {
    UINT id;
    const char* title; // null: no title
    std::vector<std::pair<UINT, LxControlKind>> controls;
};

TEST_F(Templates, DialogsHoldTheirControls)
{
    using K = LxControlKind;
    const DialogCase cases[] = {
        {100, nullptr, {{2008, K::Picture}, {2004, K::Static}, {2005, K::Static}, {2007, K::Static}, {1, K::DefPushButton}}},
        {128, nullptr, {{0xFFFF, K::Static}}},
        {362, "Zoom", {{2301, K::ListBox}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {371, nullptr, {{3482, K::Picture}, {3481, K::Static}, {3480, K::CheckBox}, {1, K::DefPushButton}}},
        {372, nullptr, {{3490, K::Static}, {3491, K::ProgressBar}, {2, K::PushButton}}},
        {377, "Apply Layout Style", {{3159, K::TreeView}, {3151, K::ListBox}, {3153, K::Static}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {480, "Select Displayed Contact Fields", {{3770, K::ListBox}, {3847, K::PushButton}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {481, "Contact", {{3820, K::Edit}, {3821, K::Edit}, {3822, K::Edit}, {3823, K::Edit}, {3824, K::Edit}, {3825, K::Edit},
                          {3826, K::Edit}, {3827, K::Edit}, {3828, K::Edit}, {3829, K::Edit}, {3830, K::Edit}, {3831, K::Edit},
                          {3832, K::Edit}, {3833, K::Edit}, {3834, K::Edit}, {3835, K::Edit}, {3836, K::Edit}, {3837, K::Edit},
                          {3838, K::Edit}, {3839, K::Edit}, {3840, K::Edit}, {3841, K::Edit}, {3842, K::Edit}, {3843, K::Edit},
                          {3844, K::Edit}, {3845, K::Edit}, {3846, K::Edit}, {3810, K::GroupBox}, {3811, K::GroupBox},
                          {3812, K::GroupBox}, {1006, K::OwnerDrawStatic}}},
        {482, "Take Photo", {{1007, K::OwnerDrawStatic}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {483, "Check Photo", {{1008, K::OwnerDrawStatic}, {1, K::DefPushButton}, {2, K::PushButton}, {3848, K::PushButton}}},
        {484, "New", {{3850, K::Picture}, {3851, K::RadioButton}, {3854, K::Picture}, {3855, K::RadioButton}, {3856, K::Picture},
                      {3857, K::RadioButton}, {3858, K::CheckBox}, {3859, K::PushButton}, {3860, K::Static}}},
        {485, "User Information", {{3870, K::Edit}, {3873, K::Edit}, {3872, K::PushButton}, {3871, K::OwnerDrawStatic}, {3874, K::PushButton}}},
        {486, "Printer Setup", {{12712, K::ComboBox}, {12713, K::PushButton}, {12730, K::PushButton}}},
        {1000, "Options", {{1001, K::Edit}, {1002, K::PushButton}, {1003, K::ComboBox}, {1004, K::CheckBox}, {1005, K::CheckBox}}},
        {5105, nullptr, {{5501, K::ProgressBar}, {5502, K::Static}, {5503, K::Static}}},
        {5106, "Select %s", {{5310, K::Static}, {5311, K::ListBox}, {5227, K::Picture}, {5228, K::Picture}, {5230, K::Picture}, {5231, K::Picture}}},
        {9008, nullptr, {{9216, K::Custom}}},
        {12003, "Print", {{12010, K::GroupBox}, {12011, K::Static}, {12013, K::Static}, {12014, K::PushButton}, {12025, K::ComboBox},
                          {12018, K::ListBox}, {12080, K::Picture}, {12030, K::GroupBox}, {12031, K::Edit}, {12032, K::Spin},
                          {12035, K::GroupBox}, {12036, K::CheckBox}, {12037, K::Edit}, {12038, K::Spin}, {12039, K::CheckBox},
                          {12040, K::CheckBox}, {12045, K::GroupBox}, {12046, K::Edit}, {12047, K::Edit}, {12050, K::GroupBox},
                          {12051, K::RadioButton}, {12052, K::RadioButton}, {12053, K::RadioButton}, {12054, K::RadioButton},
                          {12055, K::Edit}, {12056, K::Edit}, {12057, K::Static}, {12058, K::Static}, {12016, K::PushButton}}},
        {12004, "Print", {{12010, K::GroupBox}, {12011, K::Static}, {12013, K::Static}, {12014, K::PushButton}, {12020, K::GroupBox},
                          {12021, K::RadioButton}, {12022, K::RadioButton}, {12026, K::RadioButton}, {12023, K::Picture},
                          {12024, K::Picture}, {12027, K::Picture}, {12070, K::GroupBox}, {12066, K::Static}, {12065, K::ComboBox},
                          {12016, K::PushButton}}},
        {12850, nullptr, {{201, K::Static}, {202, K::Static}, {203, K::Static}, {12851, K::Static}, {12852, K::Static},
                          {12853, K::Static}, {12854, K::ProgressBar}, {2, K::PushButton}}},
        {17100, "Find", {{17215, K::Edit}, {17210, K::CheckBox}, {17212, K::CheckBox}, {17213, K::CheckBox}, {17214, K::CheckBox},
                         {17218, K::PushButton}, {17216, K::PushButton}, {17217, K::DefPushButton}, {17219, K::Static},
                         {17220, K::GroupBox}, {2, K::PushButton}}},
        {17101, "Sort", {{17230, K::ComboBox}, {17231, K::ComboBox}, {17232, K::ComboBox}, {17233, K::RadioButton},
                         {17234, K::RadioButton}, {17235, K::RadioButton}, {17236, K::RadioButton}, {17237, K::RadioButton},
                         {17238, K::RadioButton}, {17239, K::GroupBox}, {17240, K::GroupBox}, {17241, K::GroupBox}}},
        {17102, nullptr, {{17250, K::Edit}, {17251, K::CheckBox}, {17252, K::Static}, {17253, K::Static}}},
        {17103, "Database Password", {{17260, K::Edit}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {17106, "Stop Signal Replacement", {{17290, K::ComboBox}, {17293, K::ListView}, {17294, K::CheckBox}}},
        {17120, "Filter", {{17323, K::ComboBox}, {17321, K::Edit}, {17322, K::ComboBox}}},
        {17121, "Enter Parameter Value", {{17324, K::Edit}, {17325, K::Static}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {17123, "New Record", {{17324, K::Edit}, {17327, K::Static}, {1, K::DefPushButton}, {2, K::PushButton}}},
        {17124, "Fields to Import", {{17331, K::ListView}, {1, K::DefPushButton}, {2, K::PushButton}}},
    };
    // Collects the dialogs covered, so that the count at the end notices a row that was dropped or
    // entered twice.
    std::set<UINT> ids;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.id);
        ids.insert(c.id);
        // Made anew for each dialog, so nothing of the one before can satisfy a check.
        LxDialogTemplate dlg;
        ASSERT_TRUE(LxResources::LoadDialog(c.id, dlg));
        // QString treats null and empty as equal, so a dialog without a title passes whether its
        // title was never set or is blank.
        EXPECT_EQ(dlg.title, c.title ? QString::fromUtf8(c.title) : QString());
        EXPECT_GT(dlg.rect.Width(), 0);
        for (const auto& [control, kind] : c.controls) {
            const LxDialogTemplate::Control* found = dlg.Find(control);
            // Fatal, since kind and rectangle are read through the pointer; the first missing
            // control ends the test.
            ASSERT_NE(found, nullptr) << control;
            EXPECT_EQ(found->kind, kind) << control;
            // Every control lies inside the dialog; a combo box's height includes its list,
            // which drops down over the dialog's edge.
            const LONG bottom = kind == K::ComboBox ? found->rect.top + 12 : found->rect.bottom;
            // Control positions count from the dialog's own corner, so they are held against its
            // width and height and not against its right and bottom edges. For a combo box only 12
            // units below its top are counted.
            EXPECT_TRUE(found->rect.left >= 0 && found->rect.top >= 0 && found->rect.right <= dlg.rect.Width() &&
                        bottom <= dlg.rect.Height())
                << control;
        }
        // No two addressed controls share a number.
        std::set<UINT> seen;
        // 0xFFFF is the number of controls that are never addressed and may occur many times. The
        // loop covers all controls of the template, not just those listed above.
        for (const LxDialogTemplate::Control& control : dlg.controls)
            if (control.id != 0xFFFF) {
                // insert reports false when the number is already in the set. With a number used
                // twice, a search by number could reach only one of the two controls.
                EXPECT_TRUE(seen.insert(control.id).second) << control.id;
            }
    }
    // One for each row of the table; a dialog added there raises this number.
    EXPECT_EQ(ids.size(), 29u);
}

TEST_F(Templates, DialogDetailsTheCodeReliesOn)
{
    // The same object is loaded again and again below, so each successful load must replace what
    // the previous dialog left in it.
    LxDialogTemplate dlg;
    ASSERT_TRUE(LxResources::LoadDialog(9008, dlg));
    // The class name of this custom control is compared letter for letter, braces included, since
    // it is text that other code has to match.
    EXPECT_EQ(dlg.Find(9216)->className, QStringLiteral("{2702FBCA-F0EB-4104-B34B-72653671DD26}"));
    EXPECT_TRUE(dlg.style & LxDialogStyle::Child);
    EXPECT_TRUE(dlg.style & LxDialogStyle::Invisible);
    EXPECT_EQ(dlg.rect, LxRect(0, 0, 90, 93));

    ASSERT_TRUE(LxResources::LoadDialog(12004, dlg));
    // The images 11220 to 11222 are icon groups of the same library, each with one 32 by 32 image;
    // renumbering them there means changing the dialog too.
    EXPECT_EQ(dlg.Find(12023)->imageId, 11220u);
    EXPECT_EQ(dlg.Find(12024)->imageId, 11221u);
    EXPECT_EQ(dlg.Find(12027)->imageId, 11222u);
    EXPECT_EQ(dlg.Find(1)->text, QStringLiteral("Print"));

    ASSERT_TRUE(LxResources::LoadDialog(100, dlg));
    // 500 is a bitmap, 340 by 140 pixels, and not an icon.
    EXPECT_EQ(dlg.Find(2008)->imageId, 500u);

    ASSERT_TRUE(LxResources::LoadDialog(481, dlg));
    EXPECT_TRUE(dlg.Find(3825)->Has(LxControlStyle::MultiLine | LxControlStyle::WantReturn));
    EXPECT_TRUE(dlg.Find(3839)->Has(LxControlStyle::MultiLine | LxControlStyle::WantReturn | LxControlStyle::VScroll));
    // These three edit fields are part of the contact dialog and can be found by number, but must
    // start out hidden.
    for (UINT hidden : {3844u, 3845u, 3846u})
        EXPECT_TRUE(dlg.Find(hidden)->Has(LxControlStyle::Hidden)) << hidden;

    ASSERT_TRUE(LxResources::LoadDialog(480, dlg));
    EXPECT_TRUE(dlg.Find(3770)->Has(LxControlStyle::CheckList));
    ASSERT_TRUE(LxResources::LoadDialog(485, dlg));
    EXPECT_TRUE(dlg.Find(3873)->Has(LxControlStyle::ReadOnly));
    EXPECT_TRUE(dlg.Find(3870)->Has(LxControlStyle::MultiLine | LxControlStyle::WantReturn));

    ASSERT_TRUE(LxResources::LoadDialog(17103, dlg));
    EXPECT_TRUE(dlg.Find(17260)->Has(LxControlStyle::Password));
    ASSERT_TRUE(LxResources::LoadDialog(17102, dlg));
    EXPECT_TRUE(dlg.style & LxDialogStyle::Child);

    // Templates the program asks for but the library does not hold.
    for (UINT absent : {12000u, 12001u, 12002u}) {
        // Given a value first, so that the check for 0 proves the failed load cleared the object.
        // The controls still held from the last dialog serve the same purpose.
        dlg.id = 1;
        EXPECT_FALSE(LxResources::LoadDialog(absent, dlg)) << absent;
        EXPECT_TRUE(dlg.controls.empty());
        EXPECT_EQ(dlg.id, 0u);
    }
}

TEST_F(Templates, VersionBlockNamesTheEnglishInterface)
{
    const LxVersionInfo v = LxResources::VersionInfo();
    ASSERT_TRUE(v.IsValid());
    // 2057 is 0x0809, British English, the same language that string 17730 names as its LANGID.
    EXPECT_EQ(v.language, 2057);
    // 1200 is the code page number of UTF-16.
    EXPECT_EQ(v.codePage, 1200);
    // The four parts are copied into vectors because EXPECT_EQ on plain arrays would compare their
    // addresses and not their contents.
    EXPECT_EQ(std::vector<WORD>(v.fileVersion, v.fileVersion + 4), (std::vector<WORD>{1, 2, 0, 1}));
    EXPECT_EQ(std::vector<WORD>(v.productVersion, v.productVersion + 4), (std::vector<WORD>{1, 2, 0, 1}));
    EXPECT_EQ(v.Value(QStringLiteral("CompanyName")), QStringLiteral("Quenral Industries, Ltd."));
    EXPECT_EQ(v.Value(QStringLiteral("FileDescription")), QStringLiteral("Lumarix Address Book Resource"));
    // The text form is kept apart from the numbers: 1, 2, 0, 1 above is written "1.2.001" here, so
    // a new version has to be entered in both forms.
    EXPECT_EQ(v.Value(QStringLiteral("FileVersion")), QStringLiteral("1.2.001"));
    EXPECT_EQ(v.Value(QStringLiteral("InternalName")), QStringLiteral("CnRes"));
    EXPECT_EQ(v.Value(QStringLiteral("ProductName")), QStringLiteral("Lumarix Address Book"));
    EXPECT_EQ(v.Value(QStringLiteral("ProductVersion")), QStringLiteral("1.2.001"));
    // A name without a value must read as an empty text.
    EXPECT_TRUE(v.Value(QStringLiteral("LegalCopyright")).isEmpty());
}

} // namespace
