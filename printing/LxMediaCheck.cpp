#include "printing/LxMediaCheck.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/MediaDetect.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"
#include "resources/CnStringIds.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

int TenthsToMm(int tenths)
{
    return (tenths + 5) / 10;
}

int UnitsToMm(LONG units)
{
    // Layout units are 1/720 inch.
    return int((int64_t(units) * 254 + 3600) / 7200);
}

// The tape is of the size a reported code (width << 16 | length, millimetres; length 0 for
// continuous tape) gives, as the tape lookup measures it.
bool OfReportedSize(const _TAPELIST& tape, DWORD code)
{
    const int length = int(LOWORD(code));
    if (TenthsToMm(tape.width01mm) != int(HIWORD(code)))
        return false;
    return length == 0 ? !(tape.flags & LxTape::FixedLength) : TenthsToMm(tape.length01mm) == length;
}

}  // namespace

LxMediaCheck::Media LxMediaCheck::OfTape(const _TAPELIST& tape)
{
    Media m;
    if (tape.flags & LxTape::RoundLabel) {
        m.kind = Kind::RoundLabels;
        // Without a hole the label rectangle (dots: x, y, width, height) is the round label
        // itself, on a larger page; a label with a hole is as wide as its page.
        int diameter = tape.width01mm;
        if ((tape.flags & LxTape::HasLabelRect) && (tape.flags & LxTape::NoHole) && tape.width > 0 &&
            tape.extras.right > 0)
            diameter = int(int64_t(tape.extras.right) * tape.width01mm / tape.width);
        m.width = m.length = TenthsToMm(diameter);
    } else if (tape.flags & LxTape::FixedLength) {
        m.kind = Kind::Labels;
        m.width = TenthsToMm(tape.width01mm);
        m.length = TenthsToMm(tape.length01mm);
    } else {
        m.kind = Kind::Tape;
        m.width = TenthsToMm(tape.width01mm);
    }
    if (m.width <= 0)
        m.kind = Kind::Unknown;
    return m;
}

LxMediaCheck::Media LxMediaCheck::OfCode(DWORD code)
{
    Media m;
    m.width = int(HIWORD(code));
    m.length = int(LOWORD(code));
    m.kind = m.width <= 0 ? Kind::Unknown : m.length == 0 ? Kind::Tape : Kind::Labels;
    return m;
}

LxMediaCheck::Media LxMediaCheck::OfSheet(CLxDoc& doc)
{
    const CLayoutSheet* sheet = doc.GetCurrentSheet();
    return sheet ? OfSheet(*sheet) : Media();
}

LxMediaCheck::Media LxMediaCheck::OfSheet(const CLayoutSheet& sheet)
{
    const int across = UnitsToMm(sheet.width), along = UnitsToMm(sheet.height);
    const bool modelKnown = sheet.printer && sheet.printer->GetModelInfo();
    if (modelKnown) {
        // A layout opened on another model keeps its media id, which that model may not list
        // or may list for other media: the entry counts only when its page is the sheet's.
        const _TAPELIST* tape = sheet.printer->FindTapeEntry(WORD(sheet.format));
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        if (tape && (near(TenthsToMm(tape->width01mm), across) || near(TenthsToMm(tape->width01mm), along)) &&
            (!(tape->flags & (LxTape::FixedLength | LxTape::RoundLabel)) ||
             near(std::max(TenthsToMm(tape->width01mm), TenthsToMm(tape->length01mm)), std::max(across, along))))
            return OfTape(*tape);
    }
    // The sheet's own size: across and along the feed.
    Media m;
    if (sheet.autoLength) {
        m.kind = Kind::Tape;
        m.width = across;
    } else if (!modelKnown && (sheet.tapeFlags & LxTape::RoundLabel)) {
        m.kind = Kind::RoundLabels;
        m.width = m.length = sheet.labelArea.right > 0 ? UnitsToMm(sheet.labelArea.right) : across;
    } else {
        m.kind = Kind::Labels;
        m.width = across;
        m.length = along;
    }
    if (m.width <= 0)
        m.kind = Kind::Unknown;
    return m;
}

LxMediaCheck::Media LxMediaCheck::OfPrinter(CLXPrinter& printer, const Media& wanted)
{
    const _MODEL_INFO* model = printer.GetModelInfo();
    if (!model)
        return {};
    bool unread = false;
    if (LxMediaQuery* query = CMediaDetect::GetMediaQuery(); query && query->IsAvailable()) {
        const DWORD code = query->QueryMedia(&printer, printer.m_byDriverKind == 0);
        unread = code == 0 && query->AnswerUnread();
        if (code) {
            const WORD id = CMediaDetect::MediaIdOf(printer, code, query->GetMediaKind());
            // The tape found names the media when it is of the reported size; where the lookup
            // fell back to a tape of another size, the user is told what the printer holds.
            const _TAPELIST* tape = id ? printer.FindTapeEntry(id) : nullptr;
            if (tape && OfReportedSize(*tape, code))
                return OfTape(*tape);
            // Media the model does not list is still what the printer holds: the layout's own
            // media in its place would let the job go to a printer that refuses it.
            return OfCode(code);
        }
    }
    Media described;
    for (const _TAPELIST& tape : model->tapes) {
        if (!(tape.flags & LxTape::NotSelectable) && !Differ(wanted, OfTape(tape)) && wanted.kind != Kind::Unknown) {
            described = wanted;
            break;
        }
    }
    if (described.kind == Kind::Unknown) {
        const _TAPELIST* tape = printer.FindTapeEntry(printer.m_mediaSetting.mediaId);
        described = tape ? OfTape(*tape) : Media();
    }
    described.described = unread;
    return described;
}

bool LxMediaCheck::Differ(const Media& layout, const Media& loaded)
{
    if (layout.kind == Kind::Unknown || loaded.kind == Kind::Unknown)
        return false;
    if (layout.kind != loaded.kind)
        return true;
    const auto sorted = [](const Media& m) { return std::minmax(m.width, m.length); };
    return sorted(layout) != sorted(loaded);
}

QString LxMediaCheck::Describe(const Media& media)
{
    switch (media.kind) {
    case Kind::Labels:
        return LxResourceStrings::LoadString(CnStr::MediaLabels)
            .arg(QString::number(media.width), QString::number(media.length));
    case Kind::RoundLabels: return LxResourceStrings::LoadString(CnStr::MediaRoundLabels).arg(media.width);
    case Kind::Tape: return LxResourceStrings::LoadString(CnStr::MediaTape).arg(media.width);
    case Kind::Unknown: break;
    }
    return QString();
}

BOOL LxMediaCheck::Confirm(CLxDoc& doc, const Media& loaded)
{
    const Media layout = OfSheet(doc);
    if (!Differ(layout, loaded))
        return TRUE;
    return LxMessageBox::ShowFormat(loaded.described ? CnStr::MediaMismatchDescribed : CnStr::MediaMismatch,
                                    {Describe(layout), Describe(loaded)},
                                    MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}
