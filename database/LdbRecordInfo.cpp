/*
 * Splits a record into fields at the NULs on demand and, once per SetData, runs a small per-field
 * state machine over the bytes to fill the two masks.
 */
#include "database/LdbRecordInfo.h"

void CLdbRecordInfo::SetData(const char* bytes, uint32_t size)
{
    length = uint16_t(size);
    data = QByteArray(bytes, length);
    numericMask = 0;
    decimalMask = 0;
    struct State {
        bool atStart = true;
        bool numeric = true;
        bool pointSeen = false;
        bool spaceAfterContent = false;
        bool leadingSpace = false;  // the previous character was a leading space
        bool pointAfterLeadingSpace = false;
    } s;
    int field = 0;
    for (const char ch : data) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0) {
            // Classification happens at the NUL, so a last field without one sets no bits. An
            // empty field counts as numeric, one of spaces alone does not. "12", " .5" and "ab",
            // each with its NUL, give numericMask 3 and decimalMask 2.
            if (s.numeric && !s.leadingSpace)
                numericMask |= 1u << field;
            if (s.pointSeen)
                decimalMask |= 1u << field;
            if (++field >= 20)
                break;
            s = State();
            continue;
        }
        if (c == ' ') {
            if (s.atStart) {
                s.leadingSpace = true;
            } else {
                s.spaceAfterContent = true;
                // A space after the content is allowed, so "12 " is numeric and "1 2" fails at the
                // 2; " . " fails here, as no digit followed its point.
                if (s.pointAfterLeadingSpace)
                    s.numeric = false;
            }
            continue;
        }
        // Once a field has failed, later points go unseen: "1.2.3" has its decimal bit, "a.5" has
        // not.
        if (!s.numeric)
            continue;
        if (c >= '0' && c <= '9') {
            if (s.spaceAfterContent)
                s.numeric = false;
            s.pointAfterLeadingSpace = false;
        } else if (c == '+' || c == '-') {
            if (!s.atStart)
                s.numeric = false;
        } else if (c == '.') {
            if (s.pointSeen)
                s.numeric = false;
            else
                s.pointSeen = true;
            if (s.spaceAfterContent && !s.atStart)
                s.numeric = false;
            if (s.leadingSpace)
                s.pointAfterLeadingSpace = true;
        } else {
            s.numeric = false;
            continue;
        }
        s.atStart = false;
        s.leadingSpace = false;
    }
}

QByteArray CLdbRecordInfo::GetField(int index) const
{
    qsizetype p = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype nul = data.indexOf('\0', p);
        if (nul < 0)
            return QByteArray();
        p = nul + 1;
    }
    if (p >= data.size())
        return QByteArray();
    const qsizetype nul = data.indexOf('\0', p);
    return data.mid(p, nul < 0 ? -1 : nul - p);
}
