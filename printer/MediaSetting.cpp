/*
 * Converts a media setting to and from its packed byte form and empties its rectangles. ToBytes
 * appends the fields through Writer, and FromBytes takes them back through Reader, which keeps its
 * own position in the input. Nothing in the bytes identifies a field, so both functions must list
 * the same fields in the same order and widths.
 */
#include "printer/MediaSetting.h"

namespace {

class Writer {
public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    void U16(WORD v) { for (int i = 0; i < 2; ++i) m_out.append(char(BYTE(v >> (8 * i)))); }
    void U32(DWORD v) { for (int i = 0; i < 4; ++i) m_out.append(char(BYTE(v >> (8 * i)))); }
    void Rect(const RECT& r) { U32(DWORD(r.left)); U32(DWORD(r.top)); U32(DWORD(r.right)); U32(DWORD(r.bottom)); }

private:
    QByteArray& m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}
    WORD U16() { return WORD(Get(2)); }
    DWORD U32() { return DWORD(Get(4)); }
    RECT Rect()
    {
        // Separate statements fix the reading order, since each U32 call moves the position.
        RECT r;
        r.left = LONG(U32());
        r.top = LONG(U32());
        r.right = LONG(U32());
        r.bottom = LONG(U32());
        return r;
    }

private:
    // Assembles n bytes lowest first: 0x34, 0x12 gives 0x1234. It does not check for the end of
    // the input.
    uint32_t Get(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t(BYTE(m_in[m_pos + i])) << (8 * i);
        m_pos += n;
        return v;
    }
    const QByteArray& m_in;
    qsizetype m_pos = 0;
};

}  // namespace

void _MEDIA_SETTING::Clear()
{
    margins.SetRectEmpty();
    printableArea.SetRectEmpty();
    tapeArea.SetRectEmpty();
    printOrigin.SetRectEmpty();
}

QByteArray _MEDIA_SETTING::ToBytes() const
{
    QByteArray out;
    out.reserve(StoredSize);
    Writer w(out);
    w.U16(reserved);
    w.U16(mediaId);
    w.U16(orientation);
    w.U32(width);
    w.U32(length);
    w.Rect(margins);
    w.U32(lengthMode);
    w.U32(labelsAcross);
    w.Rect(printableArea);
    w.Rect(tapeArea);
    w.Rect(printOrigin);
    w.U32(minimumLength);
    w.U32(tapeFlags);
    w.U32(paperColor);
    w.U32(inkColor);
    return out;
}

bool _MEDIA_SETTING::FromBytes(const QByteArray& bytes)
{
    // Reader relies on this check: 3 words, 8 double words and 4 rectangles make 6 + 32 + 64 =
    // 102.
    if (bytes.size() != StoredSize)
        return false;
    Reader r(bytes);
    reserved = r.U16();
    mediaId = r.U16();
    orientation = r.U16();
    width = r.U32();
    length = r.U32();
    margins = r.Rect();
    lengthMode = r.U32();
    labelsAcross = r.U32();
    printableArea = r.Rect();
    tapeArea = r.Rect();
    printOrigin = r.Rect();
    minimumLength = r.U32();
    tapeFlags = r.U32();
    paperColor = r.U32();
    inkColor = r.U32();
    return true;
}
