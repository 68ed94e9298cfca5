/*
 * Reads a contact file into one in-memory table and hands its rows out one at a time as variants.
 * ReadContacts must run first: it stores the property mask, resets the cursor and fills m_values
 * from an Outlook data file or from vCards, according to the first four bytes. FetchRow then walks
 * the table with m_posCursor, while GivesValue looks at a row without moving it. The mask does not
 * narrow what is read; it is applied when values are counted, tested or fetched.
 */
#include "addressbook/DBOutlookReader.h"

#include "addressbook/ContactWorkProgress.h"
#include "addressbook/ImportMessage.h"
#include "addressbook/PstContactReader.h"
#include "addressbook/VCardReader.h"
#include "platform/db/LxVariant.h"

#include <QFile>

#include <algorithm>

BOOL CDBOutlookReader::ReadContacts(uint32_t maskLow, uint32_t maskHigh)
{
    m_maskLow = maskLow;
    m_maskHigh = maskHigh;
    m_values.Clear();
    m_posCursor = 0;
    m_undecodableValues = 0;

    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        CImportMessage::CannotOpen();
        return FALSE;
    }
    // An Outlook data file begins with its signature; anything else is read as vCards.
    if (file.peek(4) == QByteArrayLiteral("!BDN")) {
        file.close();
        CPstContactReader pst;
        switch (pst.Read(m_path, m_values)) {
        case CPstContactReader::Result::Ok: return TRUE;
        case CPstContactReader::Result::CannotOpen: CImportMessage::CannotOpen(); break;
        case CPstContactReader::Result::BadFormat: CImportMessage::BadFormat(m_path, 0); break;
        case CPstContactReader::Result::TooLarge: CImportMessage::TooLarge(m_path); break;
        }
        // A failed read may leave rows behind, so the table is emptied and ContactCount gives 0
        // after a refusal.
        m_values.Clear();
        return FALSE;
    }
    if (file.size() > CVCardReader::kMaxFileBytes) {
        CImportMessage::TooLarge(m_path, {CImportMessage::Bound::FileBytes, CVCardReader::kMaxFileBytes});
        return FALSE;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a read error, so the error state is tested before a
    // shortened file could pass for a whole one.
    if (file.error() != QFileDevice::NoError) {
        CImportMessage::CannotOpen();
        return FALSE;
    }
    CVCardReader vcard;
    CVCardReader::Result result = CVCardReader::Result::Ok;
    CContactWorkProgress::RunAside([&] { result = vcard.Read(bytes, m_values); });
    switch (result) {
    case CVCardReader::Result::Ok: CountUndecodableValues(); return TRUE;
    case CVCardReader::Result::BadFormat: CImportMessage::BadFormat(m_path, vcard.ErrorLine()); break;
    case CVCardReader::Result::TooLarge: CImportMessage::TooLarge(m_path, vcard.PassedBound()); break;
    }
    m_values.Clear();
    return FALSE;
}

void CDBOutlookReader::CountUndecodableValues()
{
    m_undecodableValues = 0;
    for (size_t r = 0; r < m_values.Count(); ++r) {
        for (int p = 0; p < kProperties; ++p) {
            if (IsSelected(p) && m_values.Value(r, p).contains(QChar(QChar::ReplacementCharacter)))
                ++m_undecodableValues;
        }
    }
}

bool CDBOutlookReader::GivesValue(size_t row, const std::vector<int32_t>& indices) const
{
    // The range test comes first because IsSelected shifts by the property number, which must lie
    // within 0 to 51.
    return std::any_of(indices.begin(), indices.end(), [&](int32_t p) {
        return p >= 0 && p < kProperties && IsSelected(p) && !m_values.Value(row, p).isEmpty();
    });
}

BOOL CDBOutlookReader::FetchRow(const std::vector<int32_t>& indices, std::vector<LxVariant>& values, BOOL rewind)
{
    if (rewind) {
        m_posCursor = 0;
        return m_values.Count() > 0;
    }
    if (values.size() < indices.size())
        values.resize(indices.size());
    // Fetching past the end is the caller's error; it gets empty values, not a crash.
    const bool have = m_posCursor < m_values.Count();
    for (size_t k = 0; k < indices.size(); ++k) {
        const int32_t p = indices[k];
        if (p >= 0 && p < kProperties && have)
            values[k] = LxVariant::Str(IsSelected(p) ? m_values.Value(m_posCursor, p) : QString());
        else
            values[k] = LxVariant();
    }
    if (have)
        ++m_posCursor;
    // With 3 contacts the fetches return TRUE, TRUE, FALSE: the last row is delivered by the call
    // that returns FALSE.
    return m_posCursor < m_values.Count();
}
