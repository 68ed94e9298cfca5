/*
 * Runs a separate reader program on a file and turns the byte stream it writes into contacts. Read
 * calls Begin, passes each piece of output to Feed and takes the verdict from Finish; the parser
 * can be driven directly in the same order. The stream is a magic, then records of a tag, a length
 * and a payload, closed by an end record. Contacts go into the table as they are parsed, so after
 * a failure it may hold some of them.
 */
#include "addressbook/PstContactReader.h"

#include "addressbook/ContactValueTable.h"
#include "addressbook/pstreader/PstRecord.h"

#include "platform/LxReaderProcess.h"

#include <cstring>

namespace {

LxReaderProcess& PstReaderProgram()
{
    static LxReaderProcess program(QStringLiteral("cardeno-pstreader"));
    return program;
}

}  // namespace

QString CPstContactReader::DefaultProgram()
{
    return PstReaderProgram().DefaultProgram();
}

void CPstContactReader::SetProgram(const QString& program)
{
    PstReaderProgram().SetProgram(program);
}

void CPstContactReader::SetTimeoutMs(int ms)
{
    PstReaderProgram().SetTimeoutMs(ms);
}

CPstContactReader::Result CPstContactReader::Read(const QString& path, CContactValueTable& out)
{
    Begin(out);
    switch (PstReaderProgram().Run(path, [this](QByteArrayView bytes) { return Feed(bytes); })) {
    case LxReaderProcess::Outcome::CannotStart: return Result::CannotOpen;
    // A program that fails after a complete stream turns Ok into BadFormat, while an error the
    // parser has already found keeps its own result.
    case LxReaderProcess::Outcome::Failed: Fail(Result::BadFormat); break;
    default: break;
    }
    return Finish();
}

void CPstContactReader::Begin(CContactValueTable& out)
{
    // Only the pointer is kept, so the table must outlive the feeding.
    m_out = &out;
    m_pending.clear();
    m_total = 0;
    m_magicSeen = false;
    m_inContact = false;
    m_finished = false;
    m_result = Result::BadFormat;
}

bool CPstContactReader::Fail(Result result)
{
    // Anything wrong after the end record still spoils the stream.
    if (!m_finished || m_result == Result::Ok) {
        m_finished = true;
        m_result = result;
    }
    return false;
}

bool CPstContactReader::Feed(QByteArrayView bytes)
{
    if (m_finished)
        return bytes.isEmpty() || Fail(Result::BadFormat);
    m_total += bytes.size();
    if (m_total > kMaxStreamBytes)
        return Fail(Result::TooLarge);
    m_pending += bytes;
    qsizetype at = 0;
    if (!m_magicSeen) {
        // The magic may arrive split over several pieces, so wait until all of it is there.
        if (m_pending.size() < qsizetype(sizeof PstRecord::kMagic))
            return true;
        if (std::memcmp(m_pending.constData(), PstRecord::kMagic, sizeof PstRecord::kMagic) != 0)
            return Fail(Result::BadFormat);
        m_magicSeen = true;
        at = sizeof PstRecord::kMagic;
    }
    while (m_pending.size() - at >= PstRecord::kHeaderBytes) {
        const auto* h = reinterpret_cast<const uint8_t*>(m_pending.constData() + at);
        const uint8_t tag = h[0];
        // The length is little-endian: bytes 5, 1, 0, 0 give 5 + 256 = 261.
        const uint32_t length = uint32_t(h[1]) | uint32_t(h[2]) << 8 | uint32_t(h[3]) << 16 | uint32_t(h[4]) << 24;
        if (tag < CContactValueTable::kProperties) {
            if (!m_inContact)
                return Fail(Result::BadFormat);
            // Checked before the payload has arrived, so an oversized length is refused at once
            // and not buffered for.
            if (length > uint32_t(kMaxValueBytes))
                return Fail(Result::TooLarge);
        } else if (length != 0) {
            return Fail(Result::BadFormat);
        }
        // The record is incomplete; at still points to its header, so the next Feed parses it from
        // the start.
        if (m_pending.size() - at - PstRecord::kHeaderBytes < qsizetype(length))
            break;
        const char* payload = m_pending.constData() + at + PstRecord::kHeaderBytes;
        at += PstRecord::kHeaderBytes + qsizetype(length);
        switch (tag) {
        case PstRecord::kContact:
            if (m_out->Count() >= kMaxContacts)
                return Fail(Result::TooLarge);
            m_out->AddContact();
            m_inContact = true;
            break;
        case PstRecord::kEnd:
            m_finished = true;
            m_result = Result::Ok;
            break;
        case PstRecord::kCannotOpen: return Fail(Result::CannotOpen);
        case PstRecord::kBadFormat: return Fail(Result::BadFormat);
        default:
            if (tag >= CContactValueTable::kProperties)
                return Fail(Result::BadFormat);
            m_out->Set(tag, QString::fromUtf8(payload, qsizetype(length)));
            break;
        }
        // The end record must be the last thing in the stream; bytes left behind it make the
        // stream bad.
        if (m_finished)
            return at == m_pending.size() || Fail(Result::BadFormat);
    }
    // Consumed records are dropped only now, as payload points into this buffer during the loop.
    m_pending.remove(0, at);
    return true;
}

CPstContactReader::Result CPstContactReader::Finish()
{
    // A stream that stops before its end record was cut short: the reader died or was killed.
    return m_finished ? m_result : Result::BadFormat;
}
