// The document summary information of a layout: title, subject, author, keywords, comments,
// template, last author, revision, times, counts and application name, kept in a property set
// and stored in the summary stream of an older layout file.
#pragma once

#include "layout/files/PropertySet.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

class LxStorage;

class CSummaryInfo {
public:
    // Property identifiers of the summary section.
    enum : DWORD {
        PID_CODEPAGE = 1, PID_TITLE = 2, PID_SUBJECT = 3, PID_AUTHOR = 4, PID_KEYWORDS = 5,
        PID_COMMENTS = 6, PID_TEMPLATE = 7, PID_LASTAUTHOR = 8, PID_REVNUMBER = 9,
        PID_EDITTIME = 10, PID_LASTPRINTED = 11, PID_CREATE_DTM = 12, PID_LASTSAVE_DTM = 13,
        PID_PAGECOUNT = 14, PID_WORDCOUNT = 15, PID_CHARCOUNT = 16, PID_APPNAME = 18,
        PID_SECURITY = 0x80000002,
    };
    static const FMTID FMTID_SummaryInformation;  // F29F85E0-4FF9-1068-AB91-08002B27B3D9
    // The stream of a compound file that holds it: character 5 and "SummaryInformation".
    static const QString StreamName;
    // Texts are stored in the ANSI code page, cut to this many bytes on a character boundary.
    static constexpr int MaxTextBytes = 1023;

    // Builds the 18 properties in their table order. `author` is the user name of the
    // settings profile ("Settings" "UserName"), which the caller reads.
    explicit CSummaryInfo(const QString& author = QString());

    // Texts: each setter keeps the text and stores it as an ANSI text property.
    QString GetTitle() const { return m_title; }
    QString GetSubject() const { return m_subject; }
    QString GetAuthor() const { return m_author; }
    QString GetKeywords() const { return m_keywords; }
    QString GetComments() const { return m_comments; }
    QString GetTemplate() const { return m_templateName; }
    QString GetLastAuthor() const { return m_lastAuthor; }
    QString GetAppName() const { return m_appName; }
    void SetTitle(const QString& text);
    void SetSubject(const QString& text);
    void SetAuthor(const QString& text);
    void SetKeywords(const QString& text);
    void SetComments(const QString& text);
    void SetTemplate(const QString& text);
    void SetLastAuthor(const QString& text);
    void SetAppName(const QString& text);

    // Property 9 as text; empty when absent.
    QString GetRevision() const;
    void SetRevision(const QString& text);
    // Property 9 read as an unsigned number ("%lu"), plus one, written back as text. A missing
    // or non-numeric revision counts as 0.
    void IncrementRevision();

    // The document's open time (a file time), set by the document when it opens or saves.
    uint64_t GetOpenTime() const { return m_openTime; }
    void SetOpenTime(uint64_t fileTime) { m_openTime = fileTime; }
    // Property 10, the total editing time in file-time units (0 when absent).
    uint64_t GetEditTime() const;
    void SetEditTime(uint64_t ticks);
    // Property 10 += now - open time.
    void UpdateEditTime();
    // Whole minutes of (now - open time + property 10), formatted with string 1323 ("%lu min").
    QString GetEditTimeText() const;

    // Properties 11, 12 and 13 in local time as date values: false when the property is absent
    // or 0; the date is invalid when the conversion fails.
    bool GetLastPrinted(QDateTime& date) const { return GetDate(PID_LASTPRINTED, date); }
    bool GetCreated(QDateTime& date) const { return GetDate(PID_CREATE_DTM, date); }
    bool GetLastSaved(QDateTime& date) const { return GetDate(PID_LASTSAVE_DTM, date); }
    // The same properties as stored file times (UTC); 0 when absent.
    uint64_t GetLastPrintedTime() const { return GetFileTime(PID_LASTPRINTED); }
    uint64_t GetCreatedTime() const { return GetFileTime(PID_CREATE_DTM); }
    uint64_t GetLastSavedTime() const { return GetFileTime(PID_LASTSAVE_DTM); }
    void SetLastPrinted(uint64_t fileTime);
    void SetCreated(uint64_t fileTime);
    void SetLastSaved(uint64_t fileTime);

    // Properties 14, 15, 16 and 0x80000002 as "%lu"; empty when absent.
    QString GetPageCount() const { return GetCount(PID_PAGECOUNT); }
    QString GetWordCount() const { return GetCount(PID_WORDCOUNT); }
    QString GetCharCount() const { return GetCount(PID_CHARCOUNT); }
    QString GetSecurity() const { return GetCount(PID_SECURITY); }
    void SetPageCount(int32_t value);
    void SetWordCount(int32_t value);
    void SetCharCount(int32_t value);
    void SetSecurity(int32_t value);

    // Creates the summary stream in the storage (create, exclusive, read-write), writes the set
    // and commits the storage. False on any failure or without a storage.
    bool WriteToStorage(LxStorage* storage);
    // Reads the set from the summary stream and takes the texts 2 to 8 and 18 from it (missing
    // ones become empty). False when the stream cannot be opened or read, or holds no summary
    // section; the summary section then exists, possibly empty.
    bool ReadFromStorage(LxStorage* storage);

    CPropertySet& GetPropertySet() { return m_propertySet; }
    const CPropertySet& GetPropertySet() const { return m_propertySet; }
    CPropertySection* GetSummarySection() const { return m_pSection; }

private:
    void SetText(DWORD id, QString& field, const QString& text);
    bool GetDate(DWORD id, QDateTime& date) const;
    uint64_t GetFileTime(DWORD id) const;
    QString GetCount(DWORD id) const;
    QString GetText(DWORD id) const;
    void TakeTextsFromSection();

    CPropertySet m_propertySet;
    CPropertySection* m_pSection = nullptr;
    uint64_t m_openTime = 0;
    QString m_title;
    QString m_subject;
    QString m_author;
    QString m_keywords;
    QString m_comments;
    QString m_templateName;
    QString m_lastAuthor;
    QString m_appName;
};
