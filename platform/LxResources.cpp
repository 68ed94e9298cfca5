#include "platform/LxResources.h"

#include <atomic>

namespace {
std::atomic<const LxResourceSource*> g_source{nullptr};
}

const LxResourceSource* LxResources::SetSource(const LxResourceSource* source) { return g_source.exchange(source); }

const LxResourceSource* LxResources::Source() { return g_source.load(); }

bool LxResources::LoadString(UINT id, QString& out)
{
    out.clear();
    const LxResourceSource* s = g_source.load();
    if (!s)
        return false;
    if (!s->String(id, &out)) {
        out.clear();
        return false;
    }
    return true;
}

QString LxResources::LoadString(UINT id)
{
    QString s;
    LoadString(id, s);
    return s;
}

QStringList LxResources::SplitList(const QString& text, QChar separator)
{
    if (text.isEmpty())
        return {};
    return text.split(separator, Qt::KeepEmptyParts);
}

QStringList LxResources::LoadStringList(UINT id, QChar separator) { return SplitList(LoadString(id), separator); }

QImage LxResources::LoadBitmap(UINT id)
{
    const LxResourceSource* s = g_source.load();
    return s ? s->Bitmap(id) : QImage();
}
