#include "app/LxCommandLineInfo.h"

void CLxCommandLineInfo::Parse(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString param = arguments[i];
        // Only "-" marks a flag here: a Linux path begins with "/".
        const bool flag = param.size() > 1 && param.startsWith(QLatin1Char('-'));
        if (flag)
            param.remove(0, param.startsWith(QLatin1String("--")) ? 2 : 1);
        ParseParam(param, flag, i + 1 == arguments.size());
    }
}

void CLxCommandLineInfo::ParseParam(const QString& param, bool flag, bool /*last*/)
{
    if (flag) {
        m_flags.append(param);
        return;
    }
    // A file name would open a document; the program has one layout document for the whole
    // run, so a name counts as an empty one: the file name stays empty and the start a new
    // document.
}
