/*
 * Lets the user choose or type a field separator and shows the file's first records split at it.
 * OnInitDialog puts a table in the placeholder's position, fills the box and opens the file, which
 * has to happen before the first preview. A new separator or header choice then goes through
 * RefreshPreview, which reads with ReadRecords and fills the table with ShowPreview. Two flags
 * tell a typed separator from a listed one: m_bCustomDelimiter steers the preview after a header
 * change, m_bTyped the result in OnOK.
 */
#include "addressbook/DBDelimiterReplaceDlg.h"

#include "addressbook/ContactImport.h"
#include "platform/LxControlId.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCsvReader.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

IMPLEMENT_DYNAMIC(CDBDelimiterReplaceDlg, CDialogHelp)

namespace {

constexpr int kDelimiterBox = 17290;
constexpr int kPreviewPlaceholder = 17293;
constexpr int kFirstLineNames = 17294;
constexpr UINT IDS_DELIMITERS = 17811;
// The preview reads no further into the file than this: 21 records fit many times over.
constexpr qint64 kPreviewBytes = qint64(1) << 20;

// Where the last line feed of the bytes ends; 0 without one. In UTF-16 a line feed is a pair
// of bytes at an even offset: a lone 0x0A byte belongs to another character there.
qsizetype EndOfLastLine(QByteArrayView bytes)
{
    const std::optional<LxCsvReader::Utf16Form> utf16 = LxCsvReader::Utf16(bytes);
    if (!utf16)
        return bytes.lastIndexOf('\n') + 1;
    const bool little = utf16->encoding == QStringConverter::Utf16LE;
    // Clearing the lowest bit leaves out an odd last byte: 7 bytes are searched at offsets 4, 2
    // and 0.
    for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
        // Little endian stores a line feed as 0A 00, big endian as 00 0A.
        if (bytes[i + (little ? 0 : 1)] == '\n' && bytes[i + (little ? 1 : 0)] == 0)
            return i + 2;
    }
    return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDBDelimiterReplaceDlg, CDialogHelp)
    ON_CONTROL(CBN_SELCHANGE, 17290, OnDelimiterSelChange)
    ON_CONTROL(BN_CLICKED, 17294, OnFirstLineNames)
END_MESSAGE_MAP()

CDBDelimiterReplaceDlg::CDBDelimiterReplaceDlg(QWidget* parent) : CDialogHelp(IDD, parent) {}

CDBDelimiterReplaceDlg::~CDBDelimiterReplaceDlg() = default;

void CDBDelimiterReplaceDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Check(pDX, kFirstLineNames, m_bFirstLineNames);
}

bool CDBDelimiterReplaceDlg::ReadRecords(QFile& file, QChar delimiter, int count, std::vector<QStringList>& records)
{
    records.clear();
    // The same open file serves preview after preview, so each read has to go back to the start.
    if (!file.isOpen() || !file.seek(0))
        return false;
    QByteArray bytes = file.read(kPreviewBytes);
    if (bytes.size() == kPreviewBytes && !file.atEnd()) {
        // A line cut in two would decode and split differently from the whole file.
        const qsizetype end = EndOfLastLine(bytes);
        // A single line longer than the whole read has no line end to cut at and is kept as it is.
        if (end > 0)
            bytes.truncate(end);
    }
    const QString text = LxCsvReader::Decode(bytes);
    // A record runs over line ends while its quotes are open, as the import reads it.
    qsizetype start = 0;
    qsizetype quotes = 0;
    // The loop goes one step past the last character, so that a last line without a line feed
    // still becomes a record.
    for (qsizetype i = 0; i <= text.size() && int(records.size()) < count; ++i) {
        const bool end = i == text.size();
        if (!end && text[i] == u'"')
            ++quotes;
        // An odd count means a quote is open and the line feed is field text. In 1,"a LF b" LF the
        // first line feed is met at count 1 and skipped, the second at count 2 and ends the
        // record. A doubled quote adds two and changes nothing.
        if (!end && (text[i] != u'\n' || quotes % 2))
            continue;
        if (i > start) {
            std::vector<QStringList> rows;
            if (CContactImport::SplitCsv(QStringView(text).mid(start, i - start), delimiter, rows, nullptr)) {
                for (QStringList& row : rows) {
                    // The limit is checked again here because one stretch of text can yield
                    // several rows.
                    if (int(records.size()) < count)
                        records.push_back(std::move(row));
                }
            } else {
                // A quote still open at the end of what was read: shown as it stands.
                records.push_back({text.mid(start, i - start)});
            }
        }
        start = i + 1;
        quotes = 0;
    }
    return true;
}

BOOL CDBDelimiterReplaceDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    m_bTyped = FALSE;
    if (QWidget* placeholder = GetDlgItem(kPreviewPlaceholder)) {
        m_wndPreview = new QTableWidget(this);
        m_wndPreview->setGeometry(placeholder->geometry());
        m_wndPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_wndPreview->verticalHeader()->hide();
        m_wndPreview->stackUnder(placeholder);
        LxControlId::Set(m_wndPreview, kPreviewPlaceholder);
        // The table takes its geometry and stacking order from the placeholder, so the placeholder
        // goes last.
        delete placeholder;
    }
    m_wndDelimiter = qobject_cast<QComboBox*>(GetDlgItem(kDelimiterBox));
    if (m_wndDelimiter) {
        const QStringList names = LxResourceStrings::LoadString(IDS_DELIMITERS).split(u'|');
        for (int i = 0; i < names.size(); ++i)
            m_wndDelimiter->addItem(names[i], i);
        // A typed character is the delimiter as typed, never completed to a list entry.
        m_wndDelimiter->setCompleter(nullptr);
        // Qt sends textEdited for the user's typing only, so the handler can call setEditText
        // without being called again. A box that is not editable has no line edit.
        if (QLineEdit* edit = m_wndDelimiter->lineEdit())
            connect(edit, &QLineEdit::textEdited, this, [this] { OnDelimiterEditChange(); });
    }
    m_strFileTitle = QFileInfo(m_strPath).fileName();
    m_file.setFileName(m_strPath);
    if (!m_file.open(QIODevice::ReadOnly)) {
        LxMessageBox::ShowId(CnStr::FileNotOpened, MB_OK, this);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_wndDelimiter)
        m_wndDelimiter->setCurrentIndex(0);
    UpdateData(FALSE);
    OnDelimiterSelChange();
    return TRUE;
}

QChar CDBDelimiterReplaceDlg::SelectedDelimiter() const
{
    switch (m_wndDelimiter ? m_wndDelimiter->currentIndex() : -1) {
    case 1:
        return QLatin1Char('\t');
    case 2:
        return QLatin1Char(' ');
    case 3:
        return QLatin1Char(';');
    // Comma serves position 0, a missing box and a box with nothing selected (-1).
    default:
        return QLatin1Char(',');
    }
}

void CDBDelimiterReplaceDlg::EnableOk(bool enable)
{
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(enable);
}

// A list choice clears both flags, since the box now shows the entry's name. Taking the first
// character of that text would give a letter of the name instead of the separator.
void CDBDelimiterReplaceDlg::OnDelimiterSelChange()
{
    m_bCustomDelimiter = FALSE;
    RefreshPreview(SelectedDelimiter());
    m_bTyped = FALSE;
    EnableOk(true);
}

void CDBDelimiterReplaceDlg::OnDelimiterEditChange()
{
    if (!m_wndDelimiter)
        return;
    const QString text = m_wndDelimiter->currentText();
    if (text.isEmpty()) {
        EnableOk(false);
    } else if (text.at(0) == u'"') {
        // A quote encloses fields and cannot separate them, so it is wiped and OK stays off until
        // another character comes.
        m_wndDelimiter->setEditText(QString());
        EnableOk(false);
    } else {
        const QChar delimiter = text.at(0);
        // Only the first character counts: pasting ;x leaves a semicolon.
        if (text.size() > 1)
            m_wndDelimiter->setEditText(QString(delimiter));
        RefreshPreview(delimiter);
        m_bCustomDelimiter = TRUE;
        EnableOk(true);
    }
    m_bTyped = TRUE;
}

void CDBDelimiterReplaceDlg::OnFirstLineNames()
{
    UpdateData(TRUE);
    const QString text = m_wndDelimiter ? m_wndDelimiter->currentText() : QString();
    if (m_bCustomDelimiter && !text.isEmpty())
        RefreshPreview(text.at(0));
    else
        RefreshPreview(SelectedDelimiter());
}

void CDBDelimiterReplaceDlg::RefreshPreview(QChar delimiter)
{
    std::vector<QStringList> records;
    // A file that cannot be read again leaves the preview as it was.
    if (!ReadRecords(m_file, delimiter, kPreviewRecords, records))
        return;
    m_preview = std::move(records);
    m_fixedRows = m_bFirstLineNames ? 1 : 0;
    // The widest record sets the column count: records of 3, 5 and 4 fields give 5 columns, an
    // empty file 1.
    m_previewCols = 1;
    for (const QStringList& record : m_preview)
        m_previewCols = std::max(m_previewCols, int(record.size()));
    ShowPreview();
}

void CDBDelimiterReplaceDlg::ShowPreview()
{
    if (!m_wndPreview)
        return;
    m_wndPreview->setUpdatesEnabled(false);
    m_wndPreview->clear();
    m_wndPreview->setColumnCount(m_previewCols);
    // An empty file has no first record to serve as the header.
    const int fixed = m_fixedRows && !m_preview.empty() ? 1 : 0;
    if (fixed)
        m_wndPreview->setHorizontalHeaderLabels(m_preview.front());
    m_wndPreview->horizontalHeader()->setVisible(fixed != 0);
    m_wndPreview->setRowCount(int(m_preview.size()) - fixed);
    // With a header, record 1 goes to table row 0, so 21 records fill 20 rows.
    for (int r = fixed; r < int(m_preview.size()); ++r) {
        for (int c = 0; c < m_preview[size_t(r)].size(); ++c)
            m_wndPreview->setItem(r - fixed, c, new QTableWidgetItem(m_preview[size_t(r)][c]));
    }
    m_wndPreview->setUpdatesEnabled(true);
}

QString CDBDelimiterReplaceDlg::GetPreviewText(int row, int col) const
{
    if (row < 0 || row >= int(m_preview.size()))
        return QString();
    // A column past the end of a short record reads as an empty string.
    return m_preview[size_t(row)].value(col);
}

void CDBDelimiterReplaceDlg::OnOK()
{
    // When the transfer fails the dialog stays open and the results keep their earlier values.
    if (!UpdateData(TRUE))
        return;
    const QString text = m_wndDelimiter ? m_wndDelimiter->currentText() : QString();
    m_chDelimiter = m_bTyped && !text.isEmpty() ? text.at(0) : SelectedDelimiter();
    m_strResultPath = m_strPath;
    m_strResultTitle = m_strFileTitle;
    m_file.close();
    CDialogHelp::OnOK();
}
