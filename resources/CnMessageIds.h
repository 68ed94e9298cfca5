// The program's private window messages: one name for each number that its windows post or
// send to each other. The framework's own messages (WM_COMMAND and the like) are in
// platform/framework/LxWindowMessages.h.
#pragma once

namespace CnMsg {
inline constexpr int ZoomBox = 0x469;             // the zoom box chose a zoom; wParam the zoom
inline constexpr int SheetChange = 0x479;         // the sheet or background theme changed (see LxSheetChangeMessage)
inline constexpr int FontStyle = 0x47A;           // the layout view's style messages: font, paragraph, colour
inline constexpr int ParagraphStyle = 0x47C;
inline constexpr int ColorStyle = 0x47D;
inline constexpr int LayoutApplied = 0x480;       // a layout style was applied to the layout document
inline constexpr int MediaDetected = 0x481;       // the media worker's answer; wParam media id, lParam the command
inline constexpr int RefreshTreeRequest = 0x48E;  // the layout tree is to be read again
inline constexpr int ThreadCommand = 0x4A0;       // a command posted to the application's thread
inline constexpr int QueueAnswered = 0x4A1;       // a queue's printer or the scheduler answered (posted to the app)
// The data of a database document changed: wParam 0 (sent) a different row may be current;
// wParam 1 (posted) rows or values changed. lParam: the document's handle.
inline constexpr int DataChanged = 0xC12;
// The explicit media check found nothing (string 12158 is shown); WM_APP + 0x481.
inline constexpr int NoMediaFound = 0x8481;
}  // namespace CnMsg
