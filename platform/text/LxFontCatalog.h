// The installed fonts as the text engine's font enumeration sees them: faces with family
// (face) name, full and style names, weight on the 100..900 scale, italic, scalability and
// the character sets each face supports (emulated from fontconfig's language coverage).
// Names are the ones of the interface language (Japanese names on code page 932, ...).
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One installed style of one face.
struct LxFontFace {
    QString face;         // the face name a font record holds
    QStringList otherNames;  // the face's names in other languages
    QString fullName;
    QString styleName;
    LONG weight = FW_NORMAL;
    bool italic = false;
    bool scalable = true;
    bool fixedPitch = false;
    DWORD fontType = TRUETYPE_FONTTYPE;
    QString file;
    int index = 0;
    std::vector<BYTE> charsets;  // in enumeration order
};

class LxFontCatalog {
public:
    // Every installed style, sorted by face name, then weight, then upright before italic.
    static const std::vector<LxFontFace>& Faces();
    // Forgets the list so that the next call reads the installed fonts again.
    static void Refresh();
    // Has fontconfig read its configuration and font caches on a thread of its own, so that a
    // program starting does so while it makes its application; AwaitConfig waits for it. The
    // thread that starts the reading awaits it, before its first use of fonts.
    static void ReadConfigAhead();
    static void AwaitConfig();
    // Reads the list (Faces) on a thread of its own, so that a program starting has it made
    // when it first looks at the installed fonts; every use of the list, and every change to
    // it, waits for the thread, and so does AwaitList, for a program that ends before its
    // first look. Called once the fonts the program adds are added: adding one reads the list
    // again.
    static void ReadListAhead();
    static void AwaitList();
    // Changes whenever the list is read again (a refresh, a new interface code page, a font
    // file added or removed).
    static int Generation();

    // Adds a font file for this process only (fontconfig's application fonts). With an alias,
    // FindFace and StylesOf find the file's face under that name too. False when the file is
    // missing or holds no font; adding a file again only changes its alias.
    static bool AddFontFile(const QString& path, const QString& alias = {});
    // Removes a file that AddFontFile added; false when it was not added.
    static bool RemoveFontFile(const QString& path);

    // Font enumeration. With an empty lfFaceName, one font per face and character set (the
    // face's most regular style); with a face, every style of that face per character set.
    // lfCharSet DEFAULT_CHARSET asks for every character set, any other value for that one.
    // The callback returns 0 to stop; the result is the callback's last answer (1 when it
    // was not called).
    using EnumProc = std::function<int(const ENUMLOGFONTEXW& font, DWORD fontType)>;
    static int EnumFontFamilies(const LOGFONTW& filter, const EnumProc& proc);

    // The installed face name that `face` names: equal ignoring case, or the first 31
    // characters of a longer name (font records hold at most 31). Empty when not installed.
    static QString FindFace(QStringView face);
    // The styles of an installed face.
    static std::vector<const LxFontFace*> StylesOf(QStringView face);
    // The style that `file` and `index` hold, or null.
    static const LxFontFace* FaceOfFile(const QString& file, int index);

    // The name the enumeration gives the script of a character set ("Western", "Japanese" ...).
    static QString ScriptName(BYTE charset);
    // The fontconfig language that stands for a character set; null for none.
    static const char* LanguageOf(BYTE charset);
};
