/*
 * Holds the rules that the symbology records share: XML attributes for structured append and
 * character removal, integers and strings in the archive, and the data length check. The writers
 * leave out attributes that have no effect, and the readers supply defaults for them, so each pair
 * must be changed together.
 */
#include "barcode/BcdSettingsRules.h"

#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"

#include <algorithm>

void WriteBcdJointAttributes(LxXmlElement element, int flag, const int* autoFlag, int count, int space, int vertical)
{
    QString joint = QStringLiteral("1");
    // A count is written when the caller has no automatic flag or the flag is off.
    if (flag)
        joint = autoFlag && *autoFlag ? QStringLiteral("auto") : QString::number(count);
    SetStringAttribute(QStringLiteral("joint"), joint, element);
    if (!flag)
        return;
    SetIntAttribute(QStringLiteral("jointSpace"), space, element);
    SetBoolAttribute(QStringLiteral("jointVertically"), vertical, element);
}

void ReadBcdJointAttributes(LxXmlElement element, int& flag, int* autoFlag, int& count, int maxCount, int& space,
                            int& vertical)
{
    const QString joint = GetStringAttribute(QStringLiteral("joint"), element, QStringLiteral("1"));
    if (joint == u"1") {
        flag = 0;
        // The count is reset even without a series, so a stale value does not reappear when one is
        // switched on.
        count = 2;
        if (autoFlag)
            *autoFlag = 0;
    } else if (autoFlag && joint == u"auto") {
        flag = 1;
        count = 2;
        *autoFlag = 1;
    } else {
        // "auto" without automatic series is no number: it reads as the smallest series.
        flag = 1;
        if (autoFlag)
            *autoFlag = 0;
        // With a maximum of 16, "40" reads as 16 and "0" as 2.
        count = std::clamp(GetIntAttribute(QStringLiteral("joint"), element, 2), 2, maxCount);
    }
    space = std::clamp(GetIntAttribute(QStringLiteral("jointSpace"), element, 8), 1, 99);
    vertical = GetBoolAttribute(QStringLiteral("jointVertically"), element, FALSE);
}

void WriteBcdRemoveCharAttributes(LxXmlElement element, int flag, int kind, const QString& chars)
{
    if (!flag)
        return;
    SetIntAttribute(QStringLiteral("removeCharKind"), kind, element);
    // Bit 32 marks user-defined characters: kind 17 writes no string, kind 49 does.
    if (kind & 32)
        SetStringAttribute(QStringLiteral("removeCharString"), chars, element);
}

void ReadBcdRemoveCharAttributes(LxXmlElement element, int& flag, int& kind, QString& chars)
{
    // The flag is not stored itself but derived from the kind, so a missing attribute switches
    // removal off.
    kind = GetIntAttribute(QStringLiteral("removeCharKind"), element, 0);
    flag = kind > 0 ? 1 : 0;
    chars = GetStringAttribute(QStringLiteral("removeCharString"), element, QString());
}

void SerializeBcdInts(CArchive& ar, std::initializer_list<int*> fields)
{
    for (int* v : fields) {
        if (ar.IsStoring())
            ar << LONG(*v);
        else
            ar >> *v;
    }
}

void SerializeBcdString(CArchive& ar, QString& text, int codePage)
{
    if (ar.IsStoring()) {
        bool lost = false;
        // Characters the code page cannot hold are reported to the archive instead of stopping the
        // save.
        ar.WriteAnsiBytes(LxCodePage::FromUnicode(text, codePage, &lost));
        if (lost)
            ar.NoteLostCharacters();
    } else
        text = LxCodePage::ToUnicode(ar.ReadAnsiBytes(), codePage);
}

bool BcdDataLengthFits(qsizetype length, qsizetype markers, qsizetype limit)
{
    // Twelve units with one marker count as 8, while a lone "[>" counts as -2 and fails.
    const qsizetype counted = length - 4 * markers;
    return counted >= 1 && counted <= limit;
}

BOOL CheckBcdDataLength(const QByteArray& data, QByteArray& output, BOOL check, int limit)
{
    output = data;
    if (!check)
        return TRUE;
    return BcdDataLengthFits(data.size(), data.count("[>"), limit) ? TRUE : FALSE;
}
