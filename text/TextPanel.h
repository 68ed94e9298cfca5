// The defaults panel of text objects: alignment, frame-control options, spacing, pen and brush
// that new text objects take, and the line breaker's two process-wide sets of characters that
// may not begin ("Top Prohibition") or end ("End Prohibition") a line.
#pragma once

#include "text/FontPanel.h"
#include "text/TextStatus.h"

#include <QString>

// The frame-control options of one frame mode.
struct TextModeOption {
    int shrink = 0;
    int autoLF = 0;
    int fontAspect = 0;
    int avoidImage = 0;
    int clipFrame = 0;
};

class CTextPanel : public CFontPanel {
    DECLARE_SERIAL(CTextPanel)
public:
    static constexpr int kModeCount = 5;

    CTextPanel();
    ~CTextPanel() override;

    void LoadProfile() override;
    void SaveProfile() override;
    void CopyFrom(const CLxPanel* source) override;
    UINT GetSupportedMask(UINT mask) const override;

    static BOOL IsTopProhibited(WCHAR ch);
    static BOOL IsEndProhibited(WCHAR ch);
    static const QString& TopProhibition();
    static const QString& EndProhibition();
    // Forgets both sets so that the next load reads them again (tests).
    static void ResetProhibitions();

    CTextStatus status;
    TextModeOption modeOptions[kModeCount];
    int spareMode = 3;
    int spareA = 0;
    int spareB = 0;
    int aspectNormal = 0;
    int adjustFrame = 0;
    int avoidImages = 0;
    int orientation = 0;
    int horizontalAlignment = 0;
    int verticalAlignment = 1;
    int inLineAlignment = 0;
    int spareC = 0;
    int charPitch = 0;
    int linePitch = 0;
};
