// The fonts defaults panel: the default font of each script class (single-byte, double-byte,
// complex) and of imported text, kept in the settings profile and shared by every object that
// draws text. It also owns the process-wide list of installed faces and the style variants of
// a face that font records bind to.
#pragma once

#include "layout/LxPanel.h"
#include "text/FontStatus.h"
#include "text/LxFontInfo.h"

#include <vector>

class CFontPanel : public CLxPanel {
    DECLARE_SERIAL(CFontPanel)
public:
    CFontPanel();
    ~CFontPanel() override;

    void LoadProfile() override;
    void SaveProfile() override;
    UINT GetSupportedMask(UINT mask) const override;

    void EnumerateFonts();
    void LoadFontRecord(const QString& section, CLxFontInfo& record, BOOL singleByte);
    void GetDefaultFont(CLxFontInfo& out) const;
    void GetMultiByteFontInfo(CLxFontInfo& out) const;
    void StoreFont(const CLxFontInfo& record);

    // The style variants of a face, synthetic italic and bold ones added, regular first.
    static void BuildFaceVariants(const QString& face, std::vector<CLxFontInfo>& out, BYTE charsetHint);

    // Process-wide data the font records read. The installed faces' records carry names,
    // character sets and types; their glyph flag is not set.
    static const std::vector<CLxFontInfo>& InstalledFonts();
    static const std::vector<BYTE>& DbcsCharsets();
    static const CLxFontInfo& MultiByteFallback();
    static bool IsDbcsSystem();
    static int DbcsFontCount();
    // The application's complex-script switch.
    static bool ComplexScripts();

    int autoMode = 1;
    int minimumPoint = 50;
    CLxFontInfo importFont;
    int autoSize = 1;
    int autoStyle = 1;
    int autoFont = 1;
    std::vector<CLxFontInfo> variants;
    CLxFontInfo multiByteFont;
    CLxFontInfo singleByteFont;
    CLxFontInfo complexFont;
    int isSBFont = 1;
    CFontStatus status;
    BYTE defaultCharset = 0;
    COLORREF textColor = 0;

protected:
    void SaveFontRecord(const QString& section, const CLxFontInfo& record, bool withEffects);
};

// The process-wide fonts panel: created, loaded and added to the panel list on first use.
CFontPanel* GetFontPanel();
