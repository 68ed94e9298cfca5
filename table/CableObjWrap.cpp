// The repeated text of a cable wrap: the text of the first cell (the master) is copied into as
// many cells as fit along the label, and the copies are linked to it so that they follow it.
#include "table/CableObj.h"

#include "layout/LxDoc.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjList.h"
#include "platform/RuntimeClass.h"
#include "platform/text/LxFont.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptShape.h"
#include "table/TableCell.h"
#include "text/FontStatus.h"
#include "text/TextObj.h"
#include "text/TextStatus.h"

#include <algorithm>
#include <vector>

namespace {

// Between two copies along the wrap.
constexpr int kWrapGap = 8;
constexpr UINT kWrapTextGroup = 0x200, kWrapFontGroup = 0x100;
constexpr int kWrapStyleSelector = 3;

// The advance of one line of text in the font, in layout units.
int CableLineWidth(const LxFont& font, const QString& line)
{
    const int n = int(line.size());
    if (n == 0)
        return 0;
    // Shaping can give more glyphs than characters, so there is room for two per character and 16
    // more: 36 for a line of 10. If shaping fails, the line counts as 0 wide.
    const int maxGlyphs = 2 * n + 16;
    std::vector<WORD> glyphs(size_t(maxGlyphs), 0), clusters(size_t(n), 0);
    std::vector<SCRIPT_VISATTR> attrs(static_cast<size_t>(maxGlyphs));
    SCRIPT_ANALYSIS sa{};
    LxScriptCache cache;
    int count = 0;
    const auto* chars = reinterpret_cast<const WCHAR*>(line.utf16());
    HRESULT hr =
        LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, glyphs.data(), clusters.data(), attrs.data(), &count);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
        // The font has no glyphs for the script. SCRIPT_UNDEFINED switches script shaping off, so
        // the second try maps characters straight to glyphs and the line still gets a width.
        sa.eScript = SCRIPT_UNDEFINED;
        hr =
            LxScriptShape(font, &cache, chars, n, maxGlyphs, &sa, glyphs.data(), clusters.data(), attrs.data(), &count);
    }
    if (FAILED(hr) || count <= 0)
        return 0;
    std::vector<int> advances(size_t(count), 0);
    std::vector<GOFFSET> offsets(static_cast<size_t>(count));
    ABC abc{};
    LxScriptPlace(font, &cache, glyphs.data(), count, attrs.data(), &sa, advances.data(), offsets.data(), &abc);
    int width = 0;
    for (int advance : advances)
        width += advance;
    return width;
}

}  // namespace

// Gives the width of the widest line and the line count times the font height. On FALSE, which
// also covers a cell without a text object and a document without a view, size is left untouched.
BOOL CCableObj::MeasureCellText(SIZE& size, int column, int row) const
{
    if (!m_pDocument || !m_pDocument->GetLayoutView())
        return FALSE;
    const CTableCell* cell = GetCellAt(column, row);
    const auto* text = cell ? dynamic_cast<const CTextObj*>(cell->m_pContent.get()) : nullptr;
    if (!text)
        return FALSE;
    const LxFont font(text->fontInfo.logFont);
    TEXTMETRICW tm{};
    if (!font.IsValid() || !font.GetTextMetrics(&tm))
        return FALSE;
    QString chars;
    text->GetText(chars);
    // One line per CR, LF or CR LF, as the system's text drawing breaks them.
    int width = 0, lines = 1, start = 0;
    // The loop goes one step past the last character so that the final line, which has no break
    // after it, is measured too. For "AB", CR, LF, "C" it measures "AB" at index 2, skips the LF,
    // and measures "C" at index 5, giving two lines. A break at the very end adds an empty line.
    for (int i = 0; i <= int(chars.size()); ++i) {
        if (i < int(chars.size()) && chars[i] != u'\r' && chars[i] != u'\n')
            continue;
        width = std::max(width, CableLineWidth(font, chars.mid(start, i - start)));
        if (i < int(chars.size())) {
            ++lines;
            if (chars[i] == u'\r' && i + 1 < int(chars.size()) && chars[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    size.cx = width;
    size.cy = lines * tm.tmHeight;
    return TRUE;
}

// Divides the label's length by the height of one copy plus the gap. A text 240 high takes 248
// units, so a length of 2000 gives 8 before the limit kMaxRepeat is applied. An empty first cell
// gives 1.
int CCableObj::CountRepeats()
{
    const CTableCell* first = GetCellAt(1, 1);
    if (!first || !first->m_pContent)
        return 1;
    SIZE size{0, 0};
    int64_t unit = 0;
    if (MeasureCellText(size, 1, 1) && size.cy != 0) {
        unit = int64_t(size.cy) + kWrapGap;
    } else {
        // Used when the text cannot be measured or has no height: the font size stands in for the
        // line height. The product is formed in 64 bits, so a large size times many lines cannot
        // overflow.
        int lines = 1;
        if (const auto* text = dynamic_cast<const CTextObj*>(first->m_pContent.get())) {
            QString chars;
            text->GetText(chars);
            lines += int(chars.count(u'\r'));
        }
        const int fontSize = m_pCurrent ? m_pCurrent->GetFontSize() : m_wrap.GetFontSize();
        unit = int64_t(fontSize) * lines + kWrapGap;
    }
    // A negative font size gives no unit to divide by.
    if (unit <= 0)
        return 1;
    return int(std::clamp<int64_t>(GetLength(m_rect) / unit, 1, CCableWrapData::kMaxRepeat));
}

// The text is turned 270 degrees on from the label: a label angle of 0 gives 270, and 90 gives 0.
// Objects that are not text are left alone.
void CCableObj::PrepareWrapText(CLxObj* obj) const
{
    auto* text = dynamic_cast<CTextObj*>(obj);
    if (!text)
        return;
    text->vertical = CableType == GENERAL ? 1 : 0;
    text->Rotate(int((int64_t(m_nAngle) + 270) % 360));
}

// Clones the master, resets what the clone must not carry over and links it as a child. The caller
// gets the copy without a place in the label and has to set its parent, document and rectangle.
// Null comes back without a master or a document.
LxObjPtr CCableObj::MakeLinkedCopy(CLxObj* master)
{
    if (!master || !m_pDocument)
        return nullptr;
    LxObjPtr copy = master->Clone();
    if (LxMergeLink* link = m_pDocument->GetMergeLink())
        link->SetObjectField(copy.get(), nullptr);
    // Just these three lock bits are cleared; other locks stay as cloned.
    copy->m_nLock &= ~(LxLock::User | LxLock::Created | LxLock::NoPick);
    copy->m_nTemplateMerge = 0;
    copy->m_bTextSet = 0;
    // The class is looked up on the first call only, and the result is kept even if it is null.
    static const CRuntimeClass* const arranged = CRuntimeClass::FromName("CArrangeObj");
    if (arranged && copy->IsKindOf(arranged))
        copy->SetMergeField(nullptr, 0);
    // The master needs its link ID before the copy takes it over below. A master that is already a
    // parent keeps its ID, so that children linked earlier still match it.
    if (!(master->QueryLinkStatus(0) & LxLink::Parent))
        m_pDocument->AssignLinkID(master);
    copy->m_nLinkStatus = LxLink::Child;
    copy->m_nLinkID = master->m_nLinkID;
    QString text;
    master->GetText(text);
    copy->SetText(text, 0);
    return copy;
}

// Switches the repeat on or off for a cable wrap; other kinds are left unchanged. Switching on
// rebuilds the grid as one row with a column per copy and fills the cells after the first from the
// master. Switching off goes back to a single cell.
void CCableObj::SetWrapRepeat(BOOL repeat)
{
    if (CableType != CABLEWRAP)
        return;
    CTextStatus textStatus;
    textStatus.value = 1;
    textStatus.second = 0;
    CFontStatus fontStatus;
    fontStatus.faceName = FontName;
    fontStatus.source = 0;
    fontStatus.size = m_pCurrent ? m_pCurrent->GetFontSize() : m_wrap.GetFontSize();
    auto* textPanel = reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&textStatus));
    auto* fontPanel = reinterpret_cast<CLxPanel*>(static_cast<CObject*>(&fontStatus));
    // The object has no document while the styles are loaded and gets it back at the end. It must
    // not be null. The font is optional, so that a caller can leave the text's font as it is.
    auto styleText = [&](CLxObj* obj, bool withFont) {
        CLxDoc* document = obj->m_pDocument;
        obj->m_pDocument = nullptr;
        obj->LoadStyleFromPanel(kWrapTextGroup, kWrapStyleSelector, textPanel);
        if (withFont)
            obj->LoadStyleFromPanel(kWrapFontGroup, kWrapStyleSelector, fontPanel);
        obj->m_pDocument = document;
    };
    // The old counts are saved first because both grid calls need them after the members have
    // taken the new ones. The cells are rebuilt only once the grid has its new shape.
    auto rebuild = [this](int columns) {
        const int oldColumns = m_nColumns, oldRows = m_nRows;
        m_nColumns = columns;
        m_nRows = 1;
        ScaleGridToFrame(oldColumns, oldRows);
        InitGrid(2, oldColumns, oldRows);
        RebuildCells();
        Relayout(0);
    };

    m_wrap.Repeat = repeat ? 1 : 0;
    if (repeat) {
        m_wrap.RepeatCount = CountRepeats();
        // Only one copy fits, so the call with FALSE brings the grid back to one cell. That call
        // also clears Repeat, which is set again here: the option stays on although nothing is
        // repeated. The FALSE branch does not call itself, so this goes one level deep.
        if (m_wrap.RepeatCount == 1) {
            SetWrapRepeat(FALSE);
            m_wrap.Repeat = 1;
            return;
        }
        rebuild(m_wrap.RepeatCount);
        const CTableCell* first = GetCellAt(1, 1);
        CLxObj* master = first ? first->m_pContent.get() : nullptr;
        if (master && master->Query(LxQuery::CableLabelPart, 0, nullptr)) {
            // Only the first copy is linked and styled; each later one is cloned from the copy
            // before it. With four cells that makes one MakeLinkedCopy and two clones.
            CLxObj* previous = nullptr;
            for (const auto& cell : m_cells) {
                if (cell.get() == first)
                    continue;
                LxObjPtr copy;
                if (!previous) {
                    copy = MakeLinkedCopy(master);
                    // Also reached with a null copy when there is no document. The loop then ends
                    // before anything is changed, and the remaining cells stay as RebuildCells
                    // left them.
                    if (!dynamic_cast<CTextObj*>(copy.get()))
                        break;
                    // The master is prepared only after the copy is known to be usable, and both
                    // get the same rotation and styles so that they look alike.
                    PrepareWrapText(master);
                    styleText(master, true);
                    PrepareWrapText(copy.get());
                    styleText(copy.get(), true);
                } else {
                    copy = previous->Clone();
                }
                if (cell->m_pContent)
                    cell->DetachContent().reset();
                copy->m_pParent = this;
                if (m_pDocument)
                    copy->SetDocument(m_pDocument);
                copy->SetRect(GetCellRect(cell.get(), 0));
                // The raw pointer is taken before the move and stays valid after it, since the
                // cell then owns the same object.
                previous = copy.get();
                cell->m_pContent = std::move(copy);
            }
        }
    } else {
        m_wrap.RepeatCount = 1;
        rebuild(1);
        const CTableCell* first = GetCellAt(1, 1);
        if (CLxObj* master = first ? first->m_pContent.get() : nullptr; dynamic_cast<CTextObj*>(master)) {
            PrepareWrapText(master);
            // Styled without the font, so the remaining text is not given the label's face and
            // size.
            styleText(master, false);
        }
        // Going down to one column can remove linked copies, so the links on the current page are
        // checked again.
        if (m_pDocument && m_pDocument->GetPageList() && m_pDocument->GetPageList()->GetCurrentPage())
            m_pDocument->ValidateObjectLinks(*m_pDocument->GetCurrentPageObjList(), FALSE);
    }
    FitCellContents(0);
}
