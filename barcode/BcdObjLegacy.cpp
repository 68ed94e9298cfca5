// The barcode record of the oldest binary layouts: a QR Code block, or a linear block whose
// form depends on the file's version. The object reads what it can map and rebuilds.
#include "barcode/BcdObj.h"

#include "barcode/BcdPanel.h"
#include "barcode/BcdSettingsRules.h"
#include "barcode/LxBarcodeEngine.h"
#include "platform/LxCodePage.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr int kLegacyQrType = 64;
constexpr int kLegacyQrBlock = 20;
// The sizes fit together: data starts at 18, so 36 bytes end the short block at 54, while 91 bytes
// reach 109, where a four-byte flag completes the long block at 113.
constexpr int kLegacyShortBlock = 54;
constexpr int kLegacyLongBlock = 113;
constexpr int kLegacyShortData = 36;
constexpr int kLegacyLongData = 91;
constexpr int kLegacyDataAt = 18;
constexpr int kLegacyPlainFlagAt = 109;
constexpr int kLegacyCustomerLength = 99;
constexpr unsigned char kLegacyNumberOpen = 0xD5;
constexpr unsigned char kLegacyNumberClose = 0xD6;

int LegacyWord(const QByteArray& block, int at)
{
    // Does no bounds check, so the caller must already have confirmed the size of the block.
    // Reading through a byte pointer allows odd offsets.
    return qFromLittleEndian<uint16_t>(block.constData() + at);
}

// The field up to its terminating zero, or all of it when it has none.
QByteArray LegacyDataField(const QByteArray& block, int size)
{
    QByteArray field = block.mid(kLegacyDataAt, size);
    const qsizetype end = field.indexOf('\0');
    if (end >= 0)
        field.truncate(end);
    return field;
}

// Outside the Japanese code page the file numbers the ISBN add-ons 6 and 7 and every later
// type two below its protocol.
int LegacyLinearProtocol(int type, bool japanese)
{
    if (japanese || type <= 5)
        return type;
    if (type == 6)
        return LxBcd::Isbn2;
    if (type == 7)
        return LxBcd::Isbn5;
    return type - 2;
}

int LegacySeparatorKind(unsigned char c)
{
    // A zero byte counts as a comma. The last value stands for any other character, which the
    // caller then has to store itself.
    switch (c) {
    case 0:
    case ',': return 1;
    case '.': return 2;
    case ' ': return 4;
    case '-': return 8;
    default: return 0x20;
    }
}

}  // namespace

// Returns the number of bytes consumed since entry, or 0 when a read comes up short. A failure
// before the type is known leaves the text as it was; a later one leaves it cleared. The file is
// not moved back in either case.
int CBcdObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    const qint64 start = file.pos();
    BYTE base[24];
    if (ReadLegacyRecord(file, header, base) <= 0)
        return 0;
    uchar typeWord[2];
    if (file.read(reinterpret_cast<char*>(typeWord), 2) != 2)
        return 0;
    const int type = qFromLittleEndian<uint16_t>(typeWord);
    ClearNumbering();
    m_strText.clear();
    m_strTextW.clear();

    if (type == kLegacyQrType) {
        const QByteArray block = file.read(kLegacyQrBlock);
        if (block.size() != kLegacyQrBlock)
            return 0;
        // The length of the text is in the block, and the text follows directly after it.
        const int length = LegacyWord(block, 10);
        const QByteArray data = file.read(length);
        if (data.size() != length)
            return 0;
        CBcdQrCodeData& qr = m_qrCode;
        const int cell = LegacyWord(block, 0);
        // Stored sizes 0 and 1 become 2, sizes 2 and 3 become 4, and anything larger becomes 6.
        qr.CellSize = cell <= 1 ? 2 : cell <= 3 ? 4 : 6;
        const int level = LegacyWord(block, 2);
        qr.Level = level == 1 ? 0 : level == 2 ? 2 : level == 3 ? 3 : 1;
        // One byte holds two things: the high bit switches the separator off, and the lower seven
        // bits are the character. A plain comma, 0x2C, gives flag 1 and kind 17; a semicolon gives
        // kind 48 and is kept as the character.
        const auto separator = static_cast<unsigned char>(block[7]);
        qr.SeparateFlag = (separator & 0x80) ? 0 : 1;
        const auto c = static_cast<unsigned char>(separator & 0x7F);
        qr.SeparateKind = 16 + LegacySeparatorKind(c);
        if (qr.SeparateKind == 16 + 0x20)
            qr.SeparateChar = AnsiToWideString(QByteArray(1, char(c)));
        qr.Model = 0;
        qr.further[0] = 4;
        qr.further[1] = -1;
        qr.JointFlag = 0;
        qr.JointData = 16;
        qr.JointAuto = 0;
        qr.JointSpace = 2;
        m_style.Protocol = LxBcd::QrCode;
        m_strText = data;
        m_strTextW = AnsiToWideString(data);
        BuildWithinBudget();
        return int(file.pos() - start);
    }

    const bool shortForm = version == 1;
    const int size = shortForm ? kLegacyShortBlock : kLegacyLongBlock;
    const QByteArray block = file.read(size);
    if (block.size() != size)
        return 0;
    const CBcdPanel* panel = DefaultsPanel();
    // The short form stores the protocol number directly. For the long form, having no panel
    // counts as not Japanese.
    const int protocol = shortForm ? type : LegacyLinearProtocol(type, panel && panel->m_bJapanese);
    const CBcdStyleData defaults;
    CBcdStyleData& s = m_style;
    s.Protocol = protocol;
    // The stored width is one below the index used here, so 0 becomes 1 and 2 becomes 3, the top
    // of the range.
    s.Width = BcdValueOrDefault(LegacyWord(block, 0) + 1, 0, 3, defaults.Width);
    const int limit = LegacyWord(block, 4);
    if (limit != 0) {
        s.LengthAuto = 0;
        s.Length = limit;
    } else {
        // Zero means no fixed length, so the protocol's maximum is used: 99 for Customer,
        // otherwise the engine's limit, or 0 when there is no engine.
        s.LengthAuto = 1;
        int minimum = 0, maximum = 0;
        if (protocol == LxBcd::Customer)
            maximum = kLegacyCustomerLength;
        else if (const LxBarcodeEngine* engine = Engine())
            engine->GetProtocolLimit(protocol, &minimum, &maximum);
        s.Length = maximum;
    }
    // The file's flag has the opposite sense, so zero switches this on.
    s.Char = LegacyWord(block, 8) == 0 ? 1 : 0;
    s.Align = BcdValueOrDefault(LegacyWord(block, 10), 0, 3, defaults.Align);
    s.CheckDigit = BcdValueOrDefault(LegacyWord(block, 12), 0, 1, defaults.CheckDigit);
    s.Ratio = BcdValueOrDefault(LegacyWord(block, 14), 0, 2, defaults.Ratio);

    const QByteArray data = LegacyDataField(block, shortForm ? kLegacyShortData : kLegacyLongData);
    const bool plain = shortForm || qFromLittleEndian<uint32_t>(block.constData() + kLegacyPlainFlagAt) != 0;
    if (plain) {
        m_strText = data;
        m_strTextW = AnsiToWideString(data);
        // The short form can only number its text as a whole, from 0 to its length; empty text
        // gets no range.
        if (shortForm && LegacyWord(block, 16) != 0 && !data.isEmpty())
            m_ranges[size_t(m_nRangeCount++)] = {0, int32_t(data.size())};
    } else {
        // The marks enclose the numbered parts; a close without an open, or an open never
        // closed, numbers nothing.
        int open = -1;
        // Marks are dropped and positions count the text already copied, so ranges refer to the
        // finished text. The bytes A, B, open, 1, 2, close, C give "AB12C" with the range 2 to 4.
        for (const char b : data) {
            const auto u = static_cast<unsigned char>(b);
            if (u == kLegacyNumberOpen) {
                open = int(m_strText.size());
            } else if (u == kLegacyNumberClose) {
                const int end = int(m_strText.size());
                // An empty pair is ignored, and once the ranges are full, further pairs lose their
                // numbering but keep their text.
                if (open >= 0 && open < end && m_nRangeCount < kNumberingRanges)
                    m_ranges[size_t(m_nRangeCount++)] = {open, end};
                open = -1;
            } else {
                m_strText += b;
            }
        }
    }
    BuildWithinBudget();
    return int(file.pos() - start);
}
