// The text object's content as a whole: setting and reading its text, typed and appended
// text, and turning an object of embedded pictures into image objects.
#include "text/TextObj.h"

#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjList.h"
#include "platform/Object.h"

#include <algorithm>

namespace {

constexpr WCHAR kLF = 10;
constexpr WCHAR kNoPrevious = 0xFFFF;

bool IsMultiByteScriptChar(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsComplexScriptChar(char16_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x0590 && c <= 0x05FF);
}

// A character that never changes the font, starts a run or needs a sequence check.
bool IsPlainChar(char16_t c)
{
    // Below the first complex script every character but these three is plain.
    if (c < 0x0590)
        return c != CLxString::kCR && c != 0 && c != CLxString::kObjectChar;
    return c != CLxString::kCR && c != 0 && c != CLxString::kObjectChar && !(c >= 0x0E00 && c <= 0x0E7F) &&
           !IsMultiByteScriptChar(c) && !IsComplexScriptChar(c);
}

// Typed and set text keep one CR per line end and no tabs.
QString NormalizeTyped(const QString& chars)
{
    // Only tabs and line feeds are replaced: text without them is taken as it is.
    if (std::none_of(chars.cbegin(), chars.cend(), [](QChar c) { return c == QChar(u'\t') || c == QChar(kLF); }))
        return chars;
    QString s = chars;
    s.replace(QChar(u'\t'), QChar(u' '));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\r"));
    s.replace(QChar(kLF), QChar(CLxString::kCR));
    return s;
}

}  // namespace

int CTextObj::AppendTextOf(const CTextObj* other)
{
    if (!other)
        return 0;
    const int savedCaret = caret;
    caret = selStart = selEnd = length;
    if (!(m_nLock & LxLock::User)) {
        WCHAR separator = 0;
        if (joinWithLineFeed)
            separator = kLF;
        else if (!nullBlock && !other->combinedChars)
            separator = u' ';
        WCHAR previous = kNoPrevious;
        if (separator) {
            InsertChar(separator, nullptr, previous);
            previous = separator;
        }
        for (const auto& run : other->runs) {
            fontInfo = run->fontInfo;
            for (int i = 0; i < run->GetSize(); ++i) {
                const WCHAR ch = run->GetAt(i);
                CLxObj* embedded = nullptr;
                if (ch == CLxString::kObjectChar && run->GetEmbeddedObject())
                    embedded = run->GetEmbeddedObject()->Clone().release();
                caret = selStart = selEnd = length;
                InsertChar(ch, embedded, previous);
                previous = ch;
            }
        }
    }
    caret = std::clamp(savedCaret, 0, length);
    selStart = selEnd = caret;
    RecalcLayout(TRUE, TRUE, 0);
    if ((m_nLinkStatus & LxLink::Parent) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
    nullBlock = 0;
    return other->length;
}

void CTextObj::RestoreFreeFrame()
{
    if (control != FREE)
        return;
    RECT frame = textRect;
    const int margin = GetPenMargin();
    frame.InflateRect(margin, margin);
    m_rect = frame;
}

void CTextObj::InsertTypedText(const QString& chars)
{
    if (m_nLock & LxLock::User)
        return;
    const CLxFontInfo remembered = fontInfo;
    InsertTypedChars(NormalizeTyped(chars));
    fontInfo = remembered;
    if ((m_nLinkStatus & LxLink::Parent) && m_pDocument) {
        RecalcLayout(TRUE, TRUE, 0);
        m_pDocument->UpdateLinkedObjects(this);
    }
}

bool CTextObj::InsertPlainRun(const QString& normalized)
{
    const qsizetype n = normalized.size();
    if (!runs.empty() || length != 0 || !text.isEmpty() || n == 0 ||
        !std::all_of(normalized.cbegin(), normalized.cend(), [](QChar c) { return IsPlainChar(c.unicode()); }))
        return false;
    std::unique_ptr<CLxString> run = NewEmptyRun();
    run->InsertChars(0, normalized);
    runs.push_back(std::move(run));
    text = normalized;
    for (int k = 0; k < int(n) && !numAreas.empty(); ++k)
        ShiftNumberingAreas(k);
    nullBlock = 0;
    length = int(n);
    caret = selStart = selEnd = length;
    return true;
}

void CTextObj::InsertTypedChars(const QString& normalized)
{
    if (InsertPlainRun(normalized))
        return;
    const qsizetype n = normalized.size();
    WCHAR previous = kNoPrevious;
    // The character before the caret lies in a run of the current font that a plain
    // character would only be appended to (as InsertChar would do, one at a time).
    bool appendable = false;
    for (qsizetype i = 0; i < n;) {
        const char16_t u = normalized[i].unicode();
        if (appendable && IsPlainChar(u)) {
            qsizetype end = i + 1;
            while (end < n && IsPlainChar(normalized[end].unicode()))
                ++end;
            const int count = int(end - i);
            const int r = FindRun(caret - 1);
            CLxString* run = runs[size_t(r)].get();
            run->InsertChars(caret - GetRunStart(r), reinterpret_cast<const WCHAR*>(normalized.utf16() + i), count);
            text.insert(caret, normalized.mid(i, count));
            for (int k = 0; k < count && !numAreas.empty(); ++k)
                ShiftNumberingAreas(caret + k);
            length += count;
            caret += count;
            selStart = selEnd = caret;
            previous = normalized[end - 1].unicode();
            i = end;
            continue;
        }
        if (IsMultiByteScriptChar(u))
            SwitchToMultiByteFont();
        else if (IsComplexScriptChar(u))
            SwitchToComplexFont();
        if (InsertChar(u, nullptr, previous))
            appendable = u != CLxString::kCR && u != 0;
        previous = u;
        ++i;
    }
}

void CTextObj::GetText(QString& out) const
{
    out.clear();
    if (nullBlock)
        return;
    for (const auto& run : runs) {
        if (run->GetEmbeddedObject()) {
            QString part;
            run->GetText(part);
            out += part;
            continue;
        }
        const QString& s = run->GetString();
        for (qsizetype i = 0; i < s.size(); ++i) {
            out += s[i];
            if (s[i] == QChar(CLxString::kCR)) {
                const bool lfFollows = i + 1 < s.size() && s[i + 1] == QChar(kLF);
                if (!lfFollows)
                    out += QChar(kLF);
            }
        }
    }
}

BOOL CTextObj::GetFlatText(QString& out) const
{
    out.clear();
    if (nullBlock)
        return FALSE;
    for (const auto& run : runs) {
        CLxObj* embedded = run->GetEmbeddedObject();
        if (!embedded) {
            out += run->GetString();
            continue;
        }
        if (auto* inner = dynamic_cast<const CTextObj*>(embedded)) {
            QString part;
            inner->GetFlatText(part);
            out += part;
        } else {
            out += QChar(CLxString::kObjectChar);
        }
    }
    return out.isEmpty() ? FALSE : TRUE;
}

void CTextObj::SetText(const QString& chars, int keepSelection)
{
    if (m_nLock & LxLock::User)
        return;
    // Without a merge field the text is the user's own, no longer automatic content.
    if (!m_pMergeField)
        m_byMark = 0;
    const CLxFontInfo saved = fontInfo;
    if (!keepSelection) {
        selStart = 0;
        selEnd = length;
        caret = 0;
    }
    DeleteSelection();
    const bool wasEmpty = runs.empty() && length == 0;
    const QString normalized = NormalizeTyped(chars);
    const bool plainRun = InsertPlainRun(normalized);
    if (!plainRun)
        InsertTypedChars(normalized);
    fontInfo = saved;
    // Into an empty object, no text or one run made in the current font: applying the font would
    // change nothing, and the layout below itemises the same runs again (cutting them at the
    // same items after joining any cuts of a first pass), so one pass is enough.
    const bool settled = plainRun ? fontInfo.size >= 0 : wasEmpty && runs.empty();
    if (!settled) {
        Itemize();
        ApplyStyleToRange(kFontStyleGroup, 0, nullptr);
    }
    const int savedAutoLen = autoLenActive;
    autoLenActive = 1;
    RecalcLayout(TRUE, TRUE, 0);
    autoLenActive = savedAutoLen;
    if ((m_nLinkStatus & LxLink::Parent) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
    layoutPending = 0;
}

int CTextObj::Ungroup(CLxObjList* list)
{
    std::vector<CLxObj*> images;
    if (ExtractEmbeddedImages(images) <= 0)
        return 0;
    int at = list ? list->Find(this) : -1;
    for (CLxObj* image : images) {
        if (!list)
            image->Delete();
        else if (at < 0)
            list->AddTail(image);
        else
            list->InsertAt(++at, image);
    }
    return list ? 1 : 0;
}

int CTextObj::ExtractEmbeddedImages(std::vector<CLxObj*>& out)
{
    for (const auto& run : runs) {
        if (!run->GetEmbeddedObject() && run->HasVisibleChars())
            return -1;
    }
    // Image objects live beside this family: they are made by class name.
    const CRuntimeClass* imageClass = CRuntimeClass::FromName("CBitmapObj");
    int count = 0;
    for (const auto& run : runs) {
        CLxObj* embedded = run->GetEmbeddedObject();
        if (!embedded)
            continue;
        CLxObj* image = nullptr;
        if (imageClass && embedded->IsKindOf(imageClass)) {
            image = embedded->Clone().release();
        } else if (imageClass) {
            image = dynamic_cast<CLxObj*>(imageClass->CreateObject());
            if (image)
                image->CopyFrom(*embedded);
        }
        if (!image)
            continue;
        image->m_pParent = nullptr;
        out.push_back(image);
        ++count;
    }
    return count;
}
