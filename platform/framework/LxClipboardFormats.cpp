/*
 * Keeps one list of names for the whole process, in which a name's position gives its number.
 * Register and Name take the list's mutex; the MIME type is derived from the stored name, and the
 * data queries look up that type in the object they are given. Names are not removed, so a number
 * stays valid once given out.
 */
#include "platform/framework/LxClipboardFormats.h"

#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <vector>

namespace {

struct Registry {
    QMutex mutex;
    std::vector<QString> names; // number First + i
};

Registry& formatRegistry()
{
    static Registry r;
    return r;
}

// The caller must hold the mutex, and the pointer lasts only until the next name is added, as the
// vector may move. Name therefore copies the string while still locked.
const QString* find(Registry& r, UINT format)
{
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // number.
    if (format < LxClipboardFormats::First || format - LxClipboardFormats::First >= r.names.size())
        return nullptr;
    return &r.names[format - LxClipboardFormats::First];
}

}  // namespace

UINT LxClipboardFormats::Register(const QString& name)
{
    if (name.isEmpty())
        return 0;
    Registry& r = formatRegistry();
    QMutexLocker lock(&r.mutex);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return First + UINT(i);
    // Last - First is 16383: with that many names one more fits and gets 0xFFFF, and with 16384
    // the range is full.
    if (r.names.size() > Last - First)
        return 0;
    r.names.push_back(name);
    return First + UINT(r.names.size() - 1);
}

QString LxClipboardFormats::Name(UINT format)
{
    Registry& r = formatRegistry();
    QMutexLocker lock(&r.mutex);
    const QString* name = find(r, format);
    return name ? *name : QString();
}

QString LxClipboardFormats::MimeType(UINT format)
{
    const QString name = Name(format);
    if (name.isEmpty())
        return {};
    // Names may hold blanks and slashes ("HTML Format"); percent-encoding keeps the type a
    // single token, and lower case matches names registered in another case.
    return QStringLiteral("application/x-cardeno-")
           + QString::fromLatin1(QUrl::toPercentEncoding(name.toLower()));
}

bool LxClipboardFormats::IsDataAvailable(const QMimeData* data, UINT format)
{
    const QString type = MimeType(format);
    return data && !type.isEmpty() && data->hasFormat(type);
}

QByteArray LxClipboardFormats::GetData(const QMimeData* data, UINT format)
{
    return IsDataAvailable(data, format) ? data->data(MimeType(format)) : QByteArray();
}
