/*
 * Shows one contact in a form and moves its values to and from the current row of the document's
 * control. LoadContact remembers the row's bookmark and fills the fields; SaveContact finds that
 * row again and writes just the fields that differ. Both raise the document's m_bFormTransfer
 * while they work and do nothing to the data unless CanTransfer agrees. Navigation, new, delete
 * and close are built on these two, and UpdateNavigation then sets the buttons and caption. The
 * photo frame is a plain control whose paint and mouse events are handled in eventFilter.
 */
#include "addressbook/DBInputDlg.h"

#include "addressbook/DBDocEx.h"
#include "addressbook/DBMergeEx.h"
#include "addressbook/DBViewEx.h"
#include "database/DBCtl.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/framework/CmdUI.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>

IMPLEMENT_DYNAMIC(CDBInputDlg, CDialogHelp)

namespace {

constexpr int kFirstNameDisplay = 1, kMiddleNameDisplay = 3, kLastNameDisplay = 4;

struct FieldInfo {
    int control;
    int display;   // position in the contact display order
    bool optional; // bound only when the template has it
};

// An entry's index is the field number used by m_fields, m_loaded and m_shown, so the order here
// ties them together. Entry 2, for example, is control 3843 at display position 3. Display
// positions 22 and 23 have no control on the form.
const FieldInfo kFields[CDBInputDlg::kFieldCount] = {
    {3820, 0, false},  {3821, 1, false},  {3843, 3, true},   {3822, 4, false},  {3845, 2, true},
    {3844, 5, true},   {3842, 6, false},  {3823, 7, false},  {3824, 8, false},  {3846, 9, true},
    {3840, 10, false}, {3841, 11, false}, {3825, 12, false}, {3826, 13, false}, {3827, 14, false},
    {3829, 15, false}, {3828, 16, false}, {3830, 17, false}, {3831, 18, false}, {3832, 19, false},
    {3833, 20, false}, {3834, 21, false}, {3835, 24, false}, {3836, 25, false}, {3837, 26, false},
    {3838, 27, false}, {3839, 28, false},
};

// The column of a display position through the language's map; -1 when it has none.
int ColumnOf(const QStringList& map, int display)
{
    if (display < 0 || display >= map.size())
        return -1;
    // An unreadable entry converts to 0; without ok it would be taken for column 0.
    bool ok = false;
    const int column = map.at(display).toInt(&ok);
    return ok ? column : -1;
}

// The values of the current row, read in one go: a contact's photo makes each read of the row
// costly, so the form reads it once per transfer rather than once per field. Empty when there
// is no current row.
std::vector<LxVariant> CurrentRow(CDBCtl* ctl)
{
    LxVariant bookmark;
    // The bookmark call doubles as the test for a current row.
    if (!ctl->GetRecordset() || !ctl->GetBookmark(bookmark, FALSE))
        return {};
    try {
        return ctl->GetRecordset()->RowValues(bookmark);
    } catch (const LxDbError&) {
        // A database error while reading is treated like a missing row, so callers see an empty
        // result and no exception.
        return {};
    }
}

QString StringField(const std::vector<LxVariant>& row, int column)
{
    // A null or other non-text value, a column of -1 and a row that is too short all read as an
    // empty string.
    if (column < 0 || size_t(column) >= row.size() || row[size_t(column)].vt() != VT_BSTR)
        return QString();
    return row[size_t(column)].StringValue();
}

QString ShortText(UINT id)
{
    const QString text = LxResourceStrings::LoadString(id);
    // Keeps what follows the last line break: "New contact\nNew" gives "New". Without a break
    // lastIndexOf is -1, and the whole text is returned.
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDBInputDlg, CDialogHelp)
    ON_COMMAND(CnCmd::FormPrevious, OnPrevious)
    ON_COMMAND(CnCmd::FormNext, OnNext)
    ON_COMMAND(CnCmd::FormNewContact, OnNewContact)
    ON_COMMAND(CnCmd::FormDeleteContact, OnDeleteContact)
    ON_COMMAND(CnCmd::FormImage, OnImage)
    ON_COMMAND(CnCmd::ImageFromFile, OnImageFromFile)
    ON_UPDATE_COMMAND_UI(CnCmd::ImageFromFile, OnUpdateImageFromFile)
    ON_COMMAND(CnCmd::ImageFromCamera, OnImageFromCamera)
    ON_UPDATE_COMMAND_UI(CnCmd::ImageFromCamera, OnUpdateImageFromCamera)
    ON_COMMAND(CnCmd::AdjustPhoto, OnAdjustPhoto)
    ON_UPDATE_COMMAND_UI(CnCmd::AdjustPhoto, OnUpdateAdjustPhoto)
    ON_COMMAND(CnCmd::DeletePhoto, OnDeletePhoto)
    ON_UPDATE_COMMAND_UI(CnCmd::DeletePhoto, OnUpdateDeletePhoto)
    ON_COMMAND(CnCmd::FormSaveClose, OnSaveAndClose)
END_MESSAGE_MAP()

CDBInputDlg::CDBInputDlg(CDBViewEx* owner, QWidget* parent) : CDialogHelp(IDD, parent), m_pView(owner) {}

CDBInputDlg::~CDBInputDlg() = default;

CDBDocEx* CDBInputDlg::GetDocument() const
{
    return m_pView ? dynamic_cast<CDBDocEx*>(m_pView->GetDocument()) : nullptr;
}

BOOL CDBInputDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!m_wndFormBar.Create(this))
        return FALSE;
    m_menuHook.Attach(this);
    // The template's title is kept because UpdateNavigation replaces the window title but still
    // needs it for a new contact.
    m_strCaption = windowTitle();
    // A control the template lacks leaves a null pointer, which the loops over the fields skip.
    for (int i = 0; i < kFieldCount; ++i)
        m_fields[i] = GetDlgItem(kFields[i].control);
    LimitFields();
    if (QWidget* frame = GetDlgItem(kPhotoFrame)) {
        frame->installEventFilter(this);
        // Qt no longer clears the background before a paint event, so PaintPhotoFrame is
        // responsible for the frame's pixels.
        frame->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return TRUE;
}

void CDBInputDlg::LimitFields()
{
    // Typing stops at the limit; a longer stored value is shown whole and kept.
    for (int i = 0; i < kFieldCount; ++i) {
        if (auto* line = qobject_cast<QLineEdit*>(m_fields[i])) {
            // textEdited reports typing but not setText, so neither loading a contact nor the cut
            // below triggers it again.
            connect(line, &QLineEdit::textEdited, this, [this, i, line](const QString& text) {
                // m_shown is read at each edit, so the limit follows the contact on show. If its
                // stored value is 10 characters over kMaxFieldLength, the field may be edited up
                // to that length but not beyond it.
                const qsizetype limit = std::max<qsizetype>(kMaxFieldLength, m_shown[i].size());
                if (text.size() > limit) {
                    const int cursor = line->cursorPosition();
                    line->setText(text.left(limit));
                    line->setCursorPosition(std::min<int>(cursor, int(limit)));
                }
            });
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_fields[i])) {
            connect(text, &QPlainTextEdit::textChanged, this, [this, i, text] {
                // textChanged also fires when a contact is loaded, and m_shown still belongs to
                // the previous contact then; cutting at that point could shorten the stored value.
                if (m_bLoading)
                    return;
                const QString value = text->toPlainText();
                const qsizetype limit = std::max<qsizetype>(kMaxFieldLength, m_shown[i].size());
                if (value.size() > limit) {
                    // Without the blocker, setPlainText would call this handler again from within
                    // itself.
                    const QSignalBlocker block(text);
                    text->setPlainText(value.left(limit));
                    text->moveCursor(QTextCursor::End);
                }
            });
        }
    }
}

QWidget* CDBInputDlg::GetField(int i) const
{
    return i >= 0 && i < kFieldCount ? m_fields[i] : nullptr;
}

QString CDBInputDlg::GetFieldText(int i) const
{
    QString shown;
    bool multiLine = false;
    if (auto* line = qobject_cast<QLineEdit*>(GetField(i))) {
        shown = line->text();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(GetField(i))) {
        shown = text->toPlainText();
        multiLine = true;
    } else {
        return QString();
    }
    // An untouched field returns the stored value exactly as loaded. A stored "a\nb" therefore
    // stays as it is and is not rewritten as "a\r\nb" merely because the form was opened.
    if (shown == m_shown[i])
        return m_loaded[i];
    // The edit control separates lines with "\n" while edited values are stored with "\r\n".
    return multiLine ? shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n")) : shown;
}

void CDBInputDlg::SetFieldText(int i, const QString& value)
{
    QWidget* field = GetField(i);
    if (!field)
        return;
    m_loaded[i] = value;
    m_bLoading = true;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(value);
        // Read back from the control instead of copied from value, since the control may alter the
        // text; GetFieldText compares against what it really shows.
        m_shown[i] = line->text();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        text->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_shown[i] = text->toPlainText();
    }
    m_bLoading = false;
}

bool CDBInputDlg::CanTransfer() const
{
    const CDBDocEx* doc = GetDocument();
    // The first field serves as the sign that the controls have been bound by OnInitDialog.
    return doc && doc->GetCtl() && m_fields[0] && doc->m_bFormLink;
}

void CDBInputDlg::SaveContact()
{
    if (CanTransfer()) {
        CDBDocEx* doc = GetDocument();
        CDBCtl* ctl = doc->GetCtl();
        // While this is set the form is moving values itself. Otherwise the document's reload
        // after the first changed field could replace edits that are still waiting to be written.
        doc->m_bFormTransfer = 1;
        // Fields loaded while there was no row hold no contact: written into whatever row is
        // current later (after a requery filled the book), they would wipe it.
        bool reached = m_bLoadedRow || !m_varBookmark.IsEmptyOrNull();
        if (!m_varBookmark.IsEmptyOrNull()) {
            // The bookmark is the row's INDEX: it finds the row after a requery too. A row
            // deleted or filtered out meanwhile cannot be reached and nothing is written.
            LxVariant current;
            const auto wanted = m_varBookmark.ToInt64();
            // If the remembered row is already current there is no move. Otherwise the row is
            // looked up first, and SetBookmark is tried just for a position above 0.
            if (!ctl->GetBookmark(current, FALSE) || current.ToInt64() != wanted) {
                int position = 0;
                try {
                    if (ctl->GetRecordset())
                        position = ctl->GetRecordset()->PositionOf(m_varBookmark);
                } catch (const LxDbError&) {
                    position = 0;
                }
                reached = position > 0 && ctl->SetBookmark(FALSE, m_varBookmark);
            }
        }
        if (reached) {
            const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
            // Read after the move, so that the comparison below is against the row the fields came
            // from.
            const std::vector<LxVariant> row = CurrentRow(ctl);
            for (int i = 0; i < kFieldCount; ++i) {
                const int column = ColumnOf(map, kFields[i].display);
                if (!m_fields[i] || column < 0)
                    continue;
                const QString text = GetFieldText(i);
                // Writing only differences leaves untouched columns alone. A null column reads as
                // an empty string, so an empty field does not replace null with empty text.
                if (text != StringField(row, column))
                    ctl->SetFieldValue(column, LxVariant::Str(text));
            }
        }
        doc->m_bFormTransfer = 0;
    }
    // Ends the new-contact state even when nothing could be transferred.
    m_nMode = 0;
}

void CDBInputDlg::LoadContact()
{
    if (!CanTransfer())
        return;
    CDBDocEx* doc = GetDocument();
    CDBCtl* ctl = doc->GetCtl();
    doc->m_bFormTransfer = 1;
    // The bookmark taken here is the one SaveContact later uses to find the row. On failure it is
    // emptied, so that fields without a row cannot be saved into the previous contact.
    m_bLoadedRow = ctl->GetBookmark(m_varBookmark, FALSE);
    if (!m_bLoadedRow)
        m_varBookmark = LxVariant();
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    // Without a row the vector is empty, and each field is cleared.
    const std::vector<LxVariant> row = m_bLoadedRow ? CurrentRow(ctl) : std::vector<LxVariant>();
    for (int i = 0; i < kFieldCount; ++i) {
        if (m_fields[i])
            SetFieldText(i, StringField(row, ColumnOf(map, kFields[i].display)));
    }
    doc->m_bFormTransfer = 0;
    update();
    if (QWidget* frame = GetDlgItem(kPhotoFrame))
        frame->update();
}

void CDBInputDlg::UpdateNavigation()
{
    CDBDocEx* doc = GetDocument();
    if (!doc || !doc->GetCtl()) {
        if (m_nMode)
            setWindowTitle(ShortText(CnCmd::NewContact) + QStringLiteral(" - ") + m_strCaption);
        return;
    }
    CDBCtl* ctl = doc->GetCtl();
    // Negative results count as 0. Positions start at 1: on row 1 of 3 just Next is enabled of the
    // two move buttons, on row 3 of 3 just Previous, and with a single row neither.
    const int count = std::max(0, ctl->GetRecordCount());
    const int pos = std::max(0, ctl->GetPosition());
    const auto enable = [this](UINT id, bool on) {
        if (QAction* action = m_wndFormBar.GetItemAction(m_wndFormBar.CommandToIndex(id)))
            action->setEnabled(on);
    };
    enable(CnCmd::FormPrevious, pos > 1 && count > 1);
    enable(CnCmd::FormNext, pos < count && count > 1);
    enable(CnCmd::FormDeleteContact, count > 0);
    enable(CnCmd::FormImage, count > 0);
    enable(CnCmd::FormNewContact, true);
    enable(CnCmd::FormSaveClose, true);

    // A new contact keeps this caption until SaveContact or a deletion resets m_nMode.
    if (m_nMode) {
        setWindowTitle(ShortText(CnCmd::NewContact) + QStringLiteral(" - ") + m_strCaption);
        return;
    }
    QString book;
    if (auto* link = dynamic_cast<CDBMergeEx*>(doc->GetMergeLink()))
        book = link->GetBookTitle();
    const QString d = QStringLiteral("%1/%2 [%3]").arg(pos).arg(count).arg(book);
    const QStringList map = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    const std::vector<LxVariant> row = CurrentRow(ctl);
    const auto name = [&](int display) {
        return StringField(row, ColumnOf(map, display)).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    };
    const QString f = name(kFirstNameDisplay), l = name(kLastNameDisplay), m = name(kMiddleNameDisplay);
    // The language's display map decides the order of the names: whichever of first and last name
    // has the lower column comes first.
    const bool firstNameFirst = ColumnOf(map, kFirstNameDisplay) < ColumnOf(map, kLastNameDisplay);
    const QString sep = QStringLiteral(" - ");
    QString caption;
    // With first name F, middle name M and last name L on row 2 of 5 in book B, the caption is "F
    // M L - 2/5 [B]", or "L M F - 2/5 [B]" when the last name leads. L alone gives "L - 2/5 [B]",
    // and no name at all gives "2/5 [B]".
    if (f.isEmpty() && m.isEmpty() && l.isEmpty())
        caption = d;
    else if (f.isEmpty() && m.isEmpty())
        caption = l + sep + d;
    else if (l.isEmpty())
        caption = f + sep + d;
    else if (m.isEmpty())
        caption = (firstNameFirst ? f + u' ' + l : l + u' ' + f) + sep + d;
    else
        caption = (firstNameFirst ? f + u' ' + m + u' ' + l : l + u' ' + m + u' ' + f) + sep + d;
    setWindowTitle(caption);
}

BOOL CDBInputDlg::ShowContact(int showCommand)
{
    const BOOL wasVisible = isVisible();
    // Loading replaces the texts in the fields and does not save them first, so a caller that
    // wants to keep edits must call SaveContact before this.
    LoadContact();
    UpdateNavigation();
    setVisible(showCommand != SW_HIDE);
    return wasVisible;
}

void CDBInputDlg::OnClose()
{
    // Saved while the fields still hold the edits; the window is then hidden and can be shown
    // again by ShowContact.
    SaveContact();
    hide();
}

void CDBInputDlg::closeEvent(QCloseEvent* event)
{
    OnClose();
    event->accept();
}

void CDBInputDlg::reject()
{
    // Whatever closes the form saves the contact first; Escape never reaches here.
    OnClose();
}

BOOL CDBInputDlg::PreTranslateMessage(MSG* pMsg)
{
    // Returning TRUE ends the handling of the key, so Escape does not close the form.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialogHelp::PreTranslateMessage(pMsg);
}

// ---- Navigation and contacts

void CDBInputDlg::OnPrevious()
{
    if (CDBDocEx* doc = GetDocument()) {
        // No save or load is needed here: the document has the form write its edits before a move
        // and reload after it. What remains is the buttons and the caption.
        doc->GetCtl()->MovePrevious();
        UpdateNavigation();
    }
}

void CDBInputDlg::OnNext()
{
    if (CDBDocEx* doc = GetDocument()) {
        doc->GetCtl()->MoveNext();
        UpdateNavigation();
    }
}

void CDBInputDlg::OnNewContact()
{
    // Must come before NewContact, while the fields still belong to the old contact. It also
    // clears m_nMode, which is why the mode is set further down.
    SaveContact();
    if (m_pView)
        m_pView->NewContact();
    m_nMode = 1;
    LoadContact();
    UpdateNavigation();
}

void CDBInputDlg::OnDeleteContact()
{
    CDBDocEx* doc = GetDocument();
    if (!doc)
        return;
    // Keeps the document from committing the fields of the contact being deleted, or reloading the
    // form, in the middle of the deletion.
    doc->m_bFormTransfer = 1;
    if (m_pView)
        m_pView->DeleteCurrentContact();
    doc->m_bFormTransfer = 0;
    m_nMode = 0;
    if (doc->GetCtl() && doc->GetCtl()->GetRecordCount() > 0) {
        LoadContact();
        UpdateNavigation();
    } else {
        // With no contact left, ShowContact clears the fields through LoadContact and then hides
        // the form.
        ShowContact(SW_HIDE);
    }
}

void CDBInputDlg::OnSaveAndClose()
{
    // Goes through closeEvent, so saving and hiding happen in OnClose as for any other way of
    // closing.
    close();
}

// ---- The photo frame's window events

bool CDBInputDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* frame = qobject_cast<QWidget*>(watched);
    // Events of other watched objects keep the base handling.
    if (!frame || frame != GetDlgItem(kPhotoFrame))
        return CDialogHelp::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        PaintPhotoFrame(frame);
        // True stops the event here; otherwise the frame control would paint itself over the
        // picture.
        return true;
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Inside the frame, its edges excluded.
        if (!frame->rect().adjusted(1, 1, -1, -1).contains(mouse->position().toPoint()))
            return false;
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
            OnLButtonDblClk();
        else if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton)
            OnRButtonDown(mouse->globalPosition().toPoint());
        // The click has been acted on but is still passed to the frame control.
        return false;
    }
    default:
        return CDialogHelp::eventFilter(watched, event);
    }
}

void CDBInputDlg::PaintPhotoFrame(QWidget* frame)
{
    QPainter painter(frame);
    // Drawn unscaled from the top left corner. As the background is not cleared, the image has to
    // cover the whole frame.
    painter.drawImage(QPoint(0, 0), GetPhotoFrameImage());
}
