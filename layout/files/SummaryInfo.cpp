/*
 * Keeps the summary properties of a layout in one section of a property set and moves them to and
 * from a stream of a storage. Eight texts live twice: in full as members, which their getters
 * return, and cut to ANSI bytes in the section, which is what gets written. Revision, times and
 * counts live in the section alone and are converted at each access. m_pSection belongs to
 * m_propertySet, so the constructor sets it first and a read looks it up again.
 */
#include "layout/files/SummaryInfo.h"

#include "platform/WideToAnsi.h"
#include "platform/LxCodePage.h"
#include "platform/LxFileTime.h"
#include "platform/LxFormat.h"
#include "platform/LxNumber.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

// The first three fields are stored low byte first: E0 85 9F F2 stands for F29F85E0.
const FMTID CSummaryInfo::FMTID_SummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                      0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
// The escape ends after 05 because S is no hex digit; a name starting with A to F would be
// swallowed into it.
const QString CSummaryInfo::StreamName = QStringLiteral("\x05SummaryInformation");

namespace {

constexpr UINT IDS_EDIT_TIME_MINUTES = 1323;  // "%lu min"

// "%lu" read the C library's way: blanks, then the longest run of digits; 0 without one.
// The value wraps as the platform's 32-bit unsigned long does.
DWORD ParseUnsigned(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    // A plus sign is skipped but a minus sign is not: " +12a" gives 12, while "-5" stops at once
    // and gives 0.
    if (i < text.size() && text[i] == u'+')
        ++i;
    DWORD value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + DWORD(text[i].unicode() - u'0');
    return value;
}

}  // namespace

// Every property is given a starting value, so the getters find it present: counts read "0" rather
// than empty, and dates count as not set. The section has to exist before the first setter runs,
// since they all write through m_pSection.
CSummaryInfo::CSummaryInfo(const QString& author)
{
    m_pSection = m_propertySet.AddSection(FMTID_SummaryInformation);
    // Editing time counts from construction until SetOpenTime gives another start.
    m_openTime = LxFileTime::Now();
    // The code page keeps its 16 bits whatever the sign.
    m_pSection->SetI2(PID_CODEPAGE, int16_t(uint16_t(LxCodePage::Ansi())));
    m_pSection->SetAnsiString(PID_TITLE, {});
    m_pSection->SetAnsiString(PID_SUBJECT, {});
    SetText(PID_AUTHOR, m_author, author);
    m_pSection->SetAnsiString(PID_KEYWORDS, {});
    m_pSection->SetAnsiString(PID_COMMENTS, {});
    m_pSection->SetAnsiString(PID_TEMPLATE, {});
    m_pSection->SetAnsiString(PID_LASTAUTHOR, {});
    // The first IncrementRevision turns this into "1".
    m_pSection->SetAnsiString(PID_REVNUMBER, "0");
    m_pSection->SetFileTime(PID_EDITTIME, 0);
    m_pSection->SetFileTime(PID_LASTPRINTED, 0);
    m_pSection->SetFileTime(PID_LASTSAVE_DTM, 0);
    m_pSection->SetFileTime(PID_CREATE_DTM, 0);
    m_pSection->SetI4(PID_PAGECOUNT, 0);
    m_pSection->SetI4(PID_WORDCOUNT, 0);
    m_pSection->SetI4(PID_CHARCOUNT, 0);
    m_pSection->SetAnsiString(PID_APPNAME, {});
    m_pSection->SetI4(PID_SECURITY, 0);
}

// The member keeps the whole text while the section gets at most MaxTextBytes bytes of it. A
// longer text therefore reads back in full now, but cut after it has been written and read again.
void CSummaryInfo::SetText(DWORD id, QString& field, const QString& text)
{
    field = text;
    m_pSection->SetAnsiString(id, WideToAnsiLimited(text, MaxTextBytes));
}

void CSummaryInfo::SetTitle(const QString& text) { SetText(PID_TITLE, m_title, text); }
void CSummaryInfo::SetSubject(const QString& text) { SetText(PID_SUBJECT, m_subject, text); }
void CSummaryInfo::SetAuthor(const QString& text) { SetText(PID_AUTHOR, m_author, text); }
void CSummaryInfo::SetKeywords(const QString& text) { SetText(PID_KEYWORDS, m_keywords, text); }
void CSummaryInfo::SetComments(const QString& text) { SetText(PID_COMMENTS, m_comments, text); }
void CSummaryInfo::SetTemplate(const QString& text) { SetText(PID_TEMPLATE, m_templateName, text); }
void CSummaryInfo::SetLastAuthor(const QString& text) { SetText(PID_LASTAUTHOR, m_lastAuthor, text); }
void CSummaryInfo::SetAppName(const QString& text) { SetText(PID_APPNAME, m_appName, text); }

QString CSummaryInfo::GetText(DWORD id) const
{
    const std::optional<QByteArray> bytes = m_pSection->GetAnsiString(id);
    return bytes ? LxCodePage::ToUnicode(*bytes) : QString();
}

QString CSummaryInfo::GetRevision() const
{
    return GetText(PID_REVNUMBER);
}

// No member mirrors the revision, so GetRevision returns the text as cut and converted here.
void CSummaryInfo::SetRevision(const QString& text)
{
    m_pSection->SetAnsiString(PID_REVNUMBER, WideToAnsiLimited(text, MaxTextBytes));
}

// "7" becomes "8" and "abc" becomes "1"; "4294967295" wraps round to "0". The result is digits
// only, so Latin-1 loses nothing.
void CSummaryInfo::IncrementRevision()
{
    const DWORD next = ParseUnsigned(GetRevision()) + 1;
    m_pSection->SetAnsiString(PID_REVNUMBER, LxNumber::FromUInt(next).toLatin1());
}

// An absent time and a stored 0 look the same to callers; GetDate relies on this to report both as
// no date.
uint64_t CSummaryInfo::GetFileTime(DWORD id) const
{
    return m_pSection->GetFileTime(id).value_or(0);
}

uint64_t CSummaryInfo::GetEditTime() const
{
    return GetFileTime(PID_EDITTIME);
}

void CSummaryInfo::SetEditTime(uint64_t ticks)
{
    m_pSection->SetFileTime(PID_EDITTIME, ticks);
}

namespace {

// Time since the document was opened; a clock set back counts as none.
uint64_t Elapsed(uint64_t openTime)
{
    const uint64_t now = LxFileTime::Now();
    return now > openTime ? now - openTime : 0;
}

}  // namespace

// m_openTime is left as it was, so it must be moved on with SetOpenTime before the next call, or
// the same span is added twice.
void CSummaryInfo::UpdateEditTime()
{
    SetEditTime(GetEditTime() + Elapsed(m_openTime));
}

QString CSummaryInfo::GetEditTimeText() const
{
    // The running span is added for display only and is not stored. The division drops a started
    // minute: 119 seconds show as 1.
    const uint64_t minutes = (Elapsed(m_openTime) + GetEditTime()) / LxFileTime::TicksPerMinute;
    return LxFormat::Sprintf(LxResourceStrings::LoadString(IDS_EDIT_TIME_MINUTES),
                             {static_cast<unsigned long long>(minutes)});
}

// `date` is left untouched when the result is false.
bool CSummaryInfo::GetDate(DWORD id, QDateTime& date) const
{
    const uint64_t fileTime = GetFileTime(id);
    if (fileTime == 0)
        return false;
    date = LxFileTime::ToLocalDate(fileTime);
    return true;
}

void CSummaryInfo::SetLastPrinted(uint64_t fileTime) { m_pSection->SetFileTime(PID_LASTPRINTED, fileTime); }
void CSummaryInfo::SetCreated(uint64_t fileTime) { m_pSection->SetFileTime(PID_CREATE_DTM, fileTime); }
void CSummaryInfo::SetLastSaved(uint64_t fileTime) { m_pSection->SetFileTime(PID_LASTSAVE_DTM, fileTime); }

QString CSummaryInfo::GetCount(DWORD id) const
{
    const std::optional<int32_t> value = m_pSection->GetInteger(id);
    // The signed value is shown through its unsigned bits, so a stored -1 reads "4294967295".
    return value ? LxNumber::FromUInt(uint32_t(*value)) : QString();
}

void CSummaryInfo::SetPageCount(int32_t value) { m_pSection->SetI4(PID_PAGECOUNT, value); }
void CSummaryInfo::SetWordCount(int32_t value) { m_pSection->SetI4(PID_WORDCOUNT, value); }
void CSummaryInfo::SetCharCount(int32_t value) { m_pSection->SetI4(PID_CHARCOUNT, value); }
void CSummaryInfo::SetSecurity(int32_t value) { m_pSection->SetI4(PID_SECURITY, value); }

bool CSummaryInfo::WriteToStorage(LxStorage* storage)
{
    if (!storage)
        return false;
    std::unique_ptr<LxStream> stream = storage->CreateStream(
        StreamName, LxStorage::modeCreate | LxStorage::shareExclusive | LxStorage::modeReadWrite);
    if (!stream)
        return false;
    if (!m_propertySet.WriteToStream(stream.get())) {
        // A set that was written only in part is given up here, before either commit is reached.
        stream->Abort();
        return false;
    }
    // The stream goes first, and the storage is committed only if that succeeded.
    return stream->Commit() && storage->Commit();
}

// Without a storage or stream the properties and texts stay as they were. Once reading has begun,
// the old ones are replaced even if the result is false.
bool CSummaryInfo::ReadFromStorage(LxStorage* storage)
{
    if (!storage)
        return false;
    std::unique_ptr<LxStream> stream = storage->OpenStream(StreamName, LxStorage::shareExclusive | LxStorage::modeRead);
    if (!stream)
        return false;
    // The result is kept rather than returned at once, because the section pointer and the texts
    // must be renewed after a failed read too.
    bool ok = m_propertySet.ReadFromStream(stream.get());
    // The read replaced the sections: find ours again, and keep one even when the stream had
    // none, so the accessors never see a stale section.
    m_pSection = m_propertySet.GetSection(FMTID_SummaryInformation);
    if (!m_pSection) {
        m_pSection = m_propertySet.AddSection(FMTID_SummaryInformation);
        ok = false;
    }
    TakeTextsFromSection();
    return ok;
}

// Brings the members back in line with the section after a read. The revision is not among them,
// as its getter reads the section directly.
void CSummaryInfo::TakeTextsFromSection()
{
    m_title = GetText(PID_TITLE);
    m_subject = GetText(PID_SUBJECT);
    m_author = GetText(PID_AUTHOR);
    m_keywords = GetText(PID_KEYWORDS);
    m_comments = GetText(PID_COMMENTS);
    m_templateName = GetText(PID_TEMPLATE);
    m_lastAuthor = GetText(PID_LASTAUTHOR);
    m_appName = GetText(PID_APPNAME);
}
