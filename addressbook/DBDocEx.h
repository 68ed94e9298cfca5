// The document of the contact pane: the database document over the contact database. Its
// five books share one connection; each keeps its own sort keys (remembered in the profile)
// and filter. It re-queries a book through the contact query, stamps new rows, reads and
// writes photos and runs the contact imports.
#pragma once

#include "database/DBDoc.h"

#include <QHash>

#include <cstdint>
#include <vector>

class CDBInputDlg;
class CDBMergeEx;

class CDBDocEx : public CDBDoc {
    DECLARE_DYNCREATE(CDBDocEx)
public:
    static constexpr int kBooks = 5;

    struct BookFilter {
        int32_t field = 0;
        int32_t condition = 0;
        QString value;
    };
    struct BookSort {
        QString fields[3];
        int16_t directions[3] = {0, 0, 0};  // -1 ascending, 1 descending, 0 none
    };

    // Without a merge link: the migration's reader of an older file.
    CDBDocEx();
    // The sort keys of the five books from the profile; the current keys are the link's book's.
    explicit CDBDocEx(CDBMergeEx* owner);
    // Writes the five books' sort keys to the profile.
    ~CDBDocEx() override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;
    void ResetState() override;
    // As the base opens a source, keeping the book's sort keys.
    BOOL OpenFile(const QString& path, BOOL readOnly) override;

    // The photo bytes and their kind (Image, ImageExt) of the current row.
    BOOL SavePhoto(const uint8_t* bytes, int size, int imageKind);
    BOOL LoadPhoto(std::vector<uint8_t>& bytes, int& imageKind);
    // Print Count: null 0, an integer one more. Last Date: now. The user's last edit stays
    // the one that undo restores.
    void BumpPrintCount();
    void StampLastDate();

    // The contact imports into the open book, through the import field map.
    int ImportCsv(const QString& path, QChar delimiter, BOOL firstLineHasNames);
    int ImportOutlook(const QString& sourcePath);
    // The values of the last contact-file import that held bytes their encoding cannot read.
    int GetUndecodableValues() const { return m_nUndecodableValues; }

    // Backup and restore of the whole contact database. Backup asks for the file; Restore
    // asks for it, checks it, puts it in place of the database and re-queries: the
    // re-query's result, 0 when cancelled or refused. The ...To/From forms take the path.
    // FALSE when cancelled or the copy failed (the failure has been shown).
    BOOL Backup();
    int Restore();
    BOOL BackupTo(const QString& target);
    int RestoreFrom(const QString& backupPath);

    // Commands the application object answers first for the contact pane.
    static bool IsContactCommand(UINT id);

    // The contact form follows the recordset: it writes its edits before a move and reloads
    // after a move or a field change, unless it is moving values itself.
    void CommitFormEdits() override;
    void RefreshViews() override;
    using CDBDoc::PostUpdate;
    void PostUpdate() override;
    // Counts the events after which stored photos may differ from what was shown: every query
    // of a book (book switch, requery, import, restore) and every photo stored.
    int GetPhotoGeneration() const { return m_nPhotoGeneration; }

    QHash<QString, QString> m_mapImportFields;
    int m_bFormLink = 0;
    BookFilter m_aBookFilter[kBooks];
    QString m_aBookFilterText[kBooks];
    BookSort m_aBookSort[kBooks];
    QStringList m_lstColumns;
    int m_bFormTransfer = 0;

protected:
    // The contact query over the book with the contact columns.
    BOOL OpenRecordset(const QString& filter) override;

private:
    int m_nPhotoGeneration = 0;
    int m_nUndecodableValues = 0;
    // The grid view's contact form when it may take part in a transfer; null otherwise.
    CDBInputDlg* GetContactForm() const;
    // Reads the 30 sort values; with check, names that are no contact column are replaced.
    void LoadBookSorts(const QString& defaultColumn, bool check);
    // The current keys := the record of the link's book (book 0 when it has none).
    void UseBookSort(int book);
    int CurrentBook() const;
    // Writes the value into the column of the display field, keeping the undo record.
    void StampField(int displayIndex, const LxVariant& value);
};
