// cnres-dump: lists what the resource library holds, so that a person can review it.
//
//   cnres-dump [--dir FOLDER] [--strings] [--menus] [--accelerators] [--dialogs]
//              [--pictures] [--version] [--all]
//
// Without a section option it lists the string table, one "number<TAB>text" line per string
// with line feeds, tabs and backslashes written as \n, \t and \\. The library is loaded from
// FOLDER, else from the folder of this program.
#include "platform/LxAcceleratorTable.h"
#include "platform/LxDialogTemplate.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxVersionInfo.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>

namespace {

// Keeps each record on one output line and its tab-separated columns intact. The backslash is
// escaped too, so a real line feed (\n) can be told from a backslash followed by an n (\\n).
QString Escape(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

// The text is an argument of %s and not the format itself, so a percent sign in a resource string
// prints as it is.
void Print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

void DumpStrings(const LxResourceLibrary& lib)
{
    for (UINT id : lib.StringIds()) {
        QString text;
        lib.String(id, &text);
        // The text is filled in last, so a %1 or %2 inside it is not taken for a place to fill.
        Print(QStringLiteral("%1\t%2").arg(id).arg(Escape(text)));
    }
}

// Walks the item tree depth first, so a popup's entries follow its line directly, indented two
// spaces more: depth 1 gives two spaces, depth 2 four. A popup prints its text in brackets and no
// id.
void DumpMenuItems(const std::vector<LxMenuTemplate::Item>& items, int depth)
{
    const QString indent(depth * 2, u' ');
    for (const LxMenuTemplate::Item& item : items) {
        if (item.IsSeparator())
            Print(indent + QStringLiteral("----"));
        else if (item.IsPopup())
            Print(indent + QStringLiteral("[%1]").arg(Escape(item.text)));
        else
            Print(indent + QStringLiteral("%1\t%2").arg(item.id).arg(Escape(item.text)));
        if (item.IsPopup())
            DumpMenuItems(item.items, depth + 1);
    }
}

void DumpMenus(const LxResourceLibrary& lib)
{
    // Tries every id from 1 to 65535 and skips those for which Menu() returns false, so menus come
    // out in ascending order. The counter must be wider than 16 bits to reach 0x10000 and end the
    // loop.
    for (UINT id = 1; id < 0x10000; ++id) {
        LxMenuTemplate menu;
        if (!lib.Menu(id, &menu))
            continue;
        Print(QStringLiteral("menu %1").arg(id));
        DumpMenuItems(menu.items, 1);
    }
}

// Falls back to the raw code when the key sequence has no text. The code gets at least two hex
// digits: 9 gives "key 0x09".
QString KeyName(const LxAcceleratorTable::Entry& e)
{
    const QString keys = LxAcceleratorTable::KeySequence(e).toString();
    if (!keys.isEmpty())
        return keys;
    return QStringLiteral("key 0x%1").arg(e.key, 2, 16, QLatin1Char('0'));
}

void DumpAccelerators(const LxResourceLibrary& lib)
{
    for (UINT id = 1; id < 0x10000; ++id) {
        LxAcceleratorTable table;
        if (!lib.Accelerators(id, &table))
            continue;
        Print(QStringLiteral("accelerators %1").arg(id));
        // FVIRTKEY marks the key as a virtual-key code; without it the key is a character code,
        // and the line says so.
        for (const LxAcceleratorTable::Entry& e : table.entries)
            Print(QStringLiteral("  %1\t%2%3").arg(e.command).arg(KeyName(e),
                                                                  (e.flags & FVIRTKEY) ? QString() : QStringLiteral(" (character)")));
    }
}

// Finds the printed name by position, so the table must keep the order of LxControlKind: value 0
// gives "?", 17 gives "custom".
const char* KindName(LxControlKind kind)
{
    static const char* const names[] = {"?",        "static",      "group",    "button",  "default button", "check box",
                                        "radio",    "edit",        "combo",    "list",    "tree",           "list view",
                                        "progress", "spin",        "picture",  "owner-drawn", "etched line", "custom"};
    // As a size_t a negative kind becomes a huge index, so the single upper bound check turns
    // every value outside the table into "?".
    const auto k = size_t(kind);
    return k < sizeof(names) / sizeof(names[0]) ? names[k] : "?";
}

void DumpDialogs(const LxResourceLibrary& lib)
{
    for (UINT id = 1; id < 0x10000; ++id) {
        LxDialogTemplate dlg;
        if (!lib.Dialog(id, &dlg))
            continue;
        Print(QStringLiteral("dialog %1 \"%2\" %3x%4 style 0x%5")
                  .arg(id)
                  .arg(Escape(dlg.title))
                  .arg(dlg.rect.Width())
                  .arg(dlg.rect.Height())
                  .arg(dlg.style, 0, 16));
        for (const LxDialogTemplate::Control& c : dlg.controls) {
            // 0xFFFF is -1 in 16 bits, the usual id of controls that need none, and prints as a
            // dash.
            QString line = QStringLiteral("  %1\t%2").arg(c.id == 0xFFFF ? QStringLiteral("-") : QString::number(c.id),
                                                         QLatin1String(KindName(c.kind)));
            if (!c.text.isEmpty())
                line += QStringLiteral(" \"%1\"").arg(Escape(c.text));
            if (!c.className.isEmpty())
                line += QStringLiteral(" class %1").arg(c.className);
            if (c.imageId)
                line += QStringLiteral(" image %1").arg(c.imageId);
            if (c.style)
                line += QStringLiteral(" style 0x%1").arg(c.style, 0, 16);
            Print(line);
        }
    }
}

// Lists bitmaps, then icons, then cursors. Bitmap ids come from the library's own list, while
// icons and cursors are found by trying each id from 1 to 65535.
void DumpPictures(const LxResourceLibrary& lib)
{
    for (UINT id : lib.BitmapIds()) {
        int bpp = 0, cw = 0, ch = 0;
        COLORREF mask = 0;
        lib.BitmapFormat(id, &bpp, &cw, &ch, &mask);
        const QImage image = lib.Bitmap(id);
        QString line = QStringLiteral("bitmap %1\t%2x%3x%4, cells %5x%6")
                           .arg(id)
                           .arg(image.width())
                           .arg(image.height())
                           .arg(bpp)
                           .arg(cw)
                           .arg(ch);
        // CLR_INVALID means there is no mask colour. A COLORREF keeps red in its low byte, so pure
        // red prints as 0x0000ff.
        if (mask != CLR_INVALID)
            line += QStringLiteral(", mask 0x%1").arg(mask, 6, 16, QLatin1Char('0'));
        Print(line);
    }
    for (UINT id = 1; id < 0x10000; ++id) {
        const QList<QImage> images = lib.IconImages(id);
        if (images.isEmpty())
            continue;
        QStringList sizes;
        for (const QImage& image : images)
            sizes << QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
        Print(QStringLiteral("icon %1\t%2").arg(id).arg(sizes.join(QStringLiteral(", "))));
    }
    for (UINT id = 1; id < 0x10000; ++id) {
        QPoint hot;
        const QImage image = lib.CursorImage(id, &hot);
        if (!image.isNull())
            Print(QStringLiteral("cursor %1\t%2x%3, hot spot %4,%5")
                      .arg(id)
                      .arg(image.width())
                      .arg(image.height())
                      .arg(hot.x())
                      .arg(hot.y()));
    }
}

void DumpVersion(const LxResourceLibrary& lib)
{
    const LxVersionInfo v = lib.VersionInfo();
    Print(QStringLiteral("version %1.%2.%3.%4, language 0x%5, code page %6")
              .arg(v.fileVersion[0])
              .arg(v.fileVersion[1])
              .arg(v.fileVersion[2])
              .arg(v.fileVersion[3])
              .arg(v.language, 4, 16, QLatin1Char('0'))
              .arg(v.codePage));
    // Both places are filled in one call, so a percent sign and digit in the key cannot draw in
    // the value.
    for (const auto& [key, value] : v.strings)
        Print(QStringLiteral("  %1\t%2").arg(key, value));
}

} // namespace

// Checks the whole command line before loading, so a wrong option prints no section. Exit code 2
// stands for a bad command line, 1 for a library that fails to load. Sections come out in the
// fixed order below, once each, whatever the order or repetition of the options.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder;
    const int dir = int(args.indexOf(QStringLiteral("--dir")));
    if (dir >= 0) {
        if (dir + 1 >= args.size()) {
            std::fprintf(stderr, "cnres-dump: --dir needs a folder\n");
            return 2;
        }
        folder = args[dir + 1];
        // The option and its folder leave the list here, so the check below sees only section
        // options; a second --dir is refused as unknown.
        args.remove(dir, 2);
    }
    const QStringList known = {QStringLiteral("--strings"), QStringLiteral("--menus"), QStringLiteral("--accelerators"),
                               QStringLiteral("--dialogs"), QStringLiteral("--pictures"), QStringLiteral("--version"),
                               QStringLiteral("--all")};
    for (const QString& a : args)
        if (!known.contains(a)) {
            std::fprintf(stderr, "cnres-dump: unknown option %s\n", qPrintable(a));
            return 2;
        }
    if (args.isEmpty())
        args << QStringLiteral("--strings");
    const bool all = args.contains(QStringLiteral("--all"));

    LxResourceLibrary lib;
    // An empty folder, whether --dir was left out or given an empty name, selects the program's
    // own folder.
    if (!(folder.isEmpty() ? lib.LoadFromProgramFolder() : lib.Load(folder))) {
        std::fprintf(stderr, "cnres-dump: %s\n", qPrintable(lib.ErrorString()));
        return 1;
    }
    if (all || args.contains(QStringLiteral("--strings")))
        DumpStrings(lib);
    if (all || args.contains(QStringLiteral("--menus")))
        DumpMenus(lib);
    if (all || args.contains(QStringLiteral("--accelerators")))
        DumpAccelerators(lib);
    if (all || args.contains(QStringLiteral("--dialogs")))
        DumpDialogs(lib);
    if (all || args.contains(QStringLiteral("--pictures")))
        DumpPictures(lib);
    if (all || args.contains(QStringLiteral("--version")))
        DumpVersion(lib);
    return 0;
}
