/*
 * Proposes a source field for each text column of the contacts and turns the accepted pairs into
 * the document's import map. OnInitDialog puts the table in place, collects the rows and has
 * FillOutlook or FillCsv supply one source per row together with the list of choices. The cell
 * editor and ChooseMapText both draw on that list, and a changed cell leads to UpdateOkButton. The
 * document, book command, path and delimiter must be set before the dialog opens, because they are
 * read during initialisation.
 */
#include "addressbook/DBImportDlg.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDelimiterReplaceDlg.h"
#include "addressbook/DBDocEx.h"
#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <array>

IMPLEMENT_DYNAMIC(CDBImportDlg, CDialogHelp)

namespace {

constexpr int kMapPlaceholder = 17331;
constexpr UINT IDS_MAP_HEADERS = 18001;

// Positions into string 20234 by display position, for Personal, Business and the others:
// home, business or other addresses, phones and faxes.
using BookTable = std::array<int, 29>;
// The three tables differ at indexes 12 to 17 and at 19 and agree everywhere else. A -1 means that
// the display position gets no proposal.
constexpr BookTable kPersonal = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 20, 21, 22,
                                 23, 24, 25, 47, 26, 43, 46, 0,  0,  48, 49, 50, 51, -1};
constexpr BookTable kBusiness = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 28, 29, 30,
                                 31, 32, 33, 47, 34, 43, 46, 0,  0,  48, 49, 50, 51, -1};
constexpr BookTable kOther = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 36, 37, 38,
                              39, 40, 41, 47, 42, 43, 46, 0,  0,  48, 49, 50, 51, -1};

// Column 1 is chosen from the list of the dialog's choices; nothing else can be edited.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(CDBImportDlg* dialog, QObject* parent) : QStyledItemDelegate(parent), m_dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() != 1)
            return nullptr;
        auto* box = new QComboBox(parent);
        // FillCsv ends the choices with a bar; skipping empty parts keeps a blank entry out of the
        // list.
        box->addItems(m_dialog->m_strChoices.split(u'|', Qt::SkipEmptyParts));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // findText gives -1 for a text that is not among the choices, such as an empty cell; the
        // editor then starts on the first entry.
        box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Setting the model's data raises itemChanged, and through it the OK button is brought up
        // to date.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    CDBImportDlg* m_dialog;
};

}  // namespace

CDBImportDlg::CDBImportDlg(QWidget* parent, int mode) : CDialogHelp(IDD, parent), m_nMode(mode) {}

CDBImportDlg::~CDBImportDlg() = default;

BOOL CDBImportDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    QWidget* placeholder = GetDlgItem(kMapPlaceholder);
    m_wndMap = new QTableWidget(this);
    if (placeholder) {
        // The placeholder's place and stacking position must be taken over before it is deleted;
        // the table then also takes its control id.
        m_wndMap->setGeometry(placeholder->geometry());
        m_wndMap->stackUnder(placeholder);
        delete placeholder;
    }
    LxControlId::Set(m_wndMap, kMapPlaceholder);
    m_wndMap->verticalHeader()->hide();
    m_wndMap->setItemDelegate(new ChoiceDelegate(this, m_wndMap));
    m_wndMap->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_wndMap->setColumnCount(2);
    m_wndMap->setHorizontalHeaderLabels(LxResourceStrings::LoadString(IDS_MAP_HEADERS).split(u'|'));
    // Each column takes half the width.
    const int half = std::max(1, (m_wndMap->width() - 24) / 2);
    m_wndMap->setColumnWidth(0, half);
    m_wndMap->setColumnWidth(1, half);

    QStringList names;
    GetContactColumnNames(names);
    // Pairs from an earlier import must not show up in this one. The map is emptied as soon as the
    // dialog opens, so cancelling does not bring the old pairs back.
    if (m_pDoc)
        m_pDoc->m_mapImportFields.clear();
    // Only text columns can take a source field.
    const QStringList types = LxResourceStrings::LoadStringList(CnStr::ColumnTypes, QLatin1Char(','));
    QStringList rows;
    // Names and types are matched by index. If the type list is shorter, value(i) gives an empty
    // string and the column is left out.
    for (int i = 0; i < names.size(); ++i) {
        if (types.value(i).trimmed() == u"203")
            rows << names[i];
    }
    QStringList sources;
    bool opened = true;
    if (m_nMode == Outlook)
        FillOutlook(rows, sources);
    else
        FillCsv(rows, sources, opened);
    m_wndMap->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QTableWidgetItem(rows[r]);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_wndMap->setItem(r, 0, name);
        m_wndMap->setItem(r, 1, new QTableWidgetItem(sources.value(r)));
    }
    // Connected after the rows are filled, so that filling does not run the check for each cell.
    connect(m_wndMap, &QTableWidget::itemChanged, this, [this] { UpdateOkButton(); });
    // After a failed read the source cells are empty strings. These differ from the "none" text,
    // so UpdateOkButton would count them as sources and enable OK.
    if (opened)
        UpdateOkButton();
    return TRUE;
}

// Follows a chain for each row: column name to column index, to the display position that maps to
// it, to the book's table, to an entry of the positions string, to a choice. For the first book,
// display position 12 gives 20 in kPersonal, and entry 20 of the positions string is the value v
// that picks choice v + 1. A break anywhere in the chain gives "none".
void CDBImportDlg::FillOutlook(const QStringList& names, QStringList& sources)
{
    const QString none = LxResourceStrings::LoadString(CnStr::None);
    m_strChoices = none + u'|' + LxResourceStrings::LoadString(CnStr::OutlookFields1) + u'|' +
                   LxResourceStrings::LoadString(CnStr::OutlookFields2) + u'|' +
                   LxResourceStrings::LoadString(CnStr::OutlookFields3);
    // Empty parts are kept here, unlike in the editor's list, because the choices are addressed by
    // position and a dropped part would shift those after it.
    const QStringList choices = m_strChoices.split(u'|');
    const QStringList displayMap = LxResourceStrings::LoadStringList(CnStr::DisplayMap, QLatin1Char(','));
    const QStringList positions = LxResourceStrings::LoadStringList(CnStr::OutlookPositions, QLatin1Char(','));
    QStringList allNames;
    GetContactColumnNames(allNames);
    const BookTable& table = m_nBookCmd == CnCmd::FirstBook       ? kPersonal
                             : m_nBookCmd == CnCmd::FirstBook + 1 ? kBusiness
                                                                  : kOther;
    for (const QString& name : names) {
        const int column = int(allNames.indexOf(name));
        int display = -1;
        for (int d = 0; d < displayMap.size(); ++d) {
            bool ok = false;
            // toInt gives 0 for an unreadable entry; without the ok test that entry would pass for
            // column 0.
            if (displayMap[d].trimmed().toInt(&ok) == column && ok) {
                display = d;
                break;
            }
        }
        const int p = display >= 0 && display < int(table.size()) ? table[size_t(display)] : -1;
        bool ok = false;
        const int v = p >= 0 && p < positions.size() ? positions[p].trimmed().toInt(&ok) : -1;
        // Choice 0 is the "none" text, so value v stands at v + 1: v = 0 picks the first real
        // field.
        sources << (ok && v >= 0 && v + 1 < choices.size() ? choices[v + 1] : none);
    }
}

void CDBImportDlg::FillCsv(const QStringList& names, QStringList& sources, bool& opened)
{
    QFile file(m_strPath);
    std::vector<QStringList> records;
    // The file is opened first and read only if that worked; either failure leaves opened false.
    // Just the first record is used below, as the field names.
    opened = file.open(QIODevice::ReadOnly) &&
             CDBDelimiterReplaceDlg::ReadRecords(file, m_chDelimiter, 1, records);
    file.close();
    if (!opened) {
        // Nothing to offer: the rows stay empty.
        for (qsizetype i = 0; i < names.size(); ++i)
            sources << QString();
        return;
    }
    const QString none = LxResourceStrings::LoadString(CnStr::None);
    const QStringList fields = records.empty() ? QStringList() : records.front();
    // Fields "Name" and "City" give the "none" text followed by "|Name|City|".
    m_strChoices = none + u'|';
    for (const QString& field : fields)
        m_strChoices += field + u'|';
    for (const QString& name : names) {
        // A contact column is paired with a file column of exactly the same name, case included.
        // Other names find nothing in the freshly cleared map and show "none".
        if (m_pDoc && fields.contains(name))
            m_pDoc->m_mapImportFields.insert(name, name);
        const QString mapped = m_pDoc ? m_pDoc->m_mapImportFields.value(name) : QString();
        sources << (mapped.isEmpty() ? none : mapped);
    }
}

// The header counts as a row, so 4 table rows give 5. Without a table the result is 1, and loops
// that start at row 1 do not run.
int CDBImportDlg::GetMapRows() const { return m_wndMap ? m_wndMap->rowCount() + 1 : 1; }

QString CDBImportDlg::GetMapText(int row, int col) const
{
    if (!m_wndMap || col < 0 || col > 1)
        return QString();
    if (row == 0) {
        const QTableWidgetItem* header = m_wndMap->horizontalHeaderItem(col);
        return header ? header->text() : QString();
    }
    // Grid row 1 is table row 0, since the header is not a row of the table widget.
    const QTableWidgetItem* item = m_wndMap->item(row - 1, col);
    return item ? item->text() : QString();
}

bool CDBImportDlg::IsMapCellEditable(int row, int col) const
{
    const QTableWidgetItem* item = m_wndMap && row > 0 ? m_wndMap->item(row - 1, col) : nullptr;
    return item && (item->flags() & Qt::ItemIsEditable) && col == 1;
}

bool CDBImportDlg::ChooseMapText(int row, const QString& choice)
{
    QTableWidgetItem* item = m_wndMap && row > 0 ? m_wndMap->item(row - 1, 1) : nullptr;
    // The choice must equal a whole entry of the list, case included; a part of one is refused.
    if (!item || !m_strChoices.split(u'|', Qt::SkipEmptyParts).contains(choice))
        return false;
    item->setText(choice);
    return true;
}

void CDBImportDlg::UpdateOkButton()
{
    const QString none = LxResourceStrings::LoadString(CnStr::None);
    bool any = false;
    for (int r = 1; r < GetMapRows() && !any; ++r)
        any = GetMapText(r, 1) != none;
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(any);
}

void CDBImportDlg::OnOK()
{
    // If the data exchange refuses, the dialog stays open and the map is not touched.
    if (!UpdateData(TRUE))
        return;
    const QString none = LxResourceStrings::LoadString(CnStr::None);
    if (m_pDoc) {
        for (int r = 1; r < GetMapRows(); ++r) {
            const QString source = GetMapText(r, 1);
            // Rows without a source are stored too, with an empty string. If FillCsv paired "City"
            // with itself and the user then chose "none", this overwrites the pair.
            m_pDoc->m_mapImportFields.insert(GetMapText(r, 0), source == none ? QString() : source);
        }
    }
    EndDialog(IDOK);
}
