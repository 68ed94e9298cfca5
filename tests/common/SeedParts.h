// The text form of a layout fuzz seed: the first part, then one after each "--part NAME--"
// line. The fuzz targets split their input so; the test that writes the seeds reads them back.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

inline std::vector<std::pair<QString, QByteArray>> SplitSeedParts(const QByteArray& input, const QString& firstName)
{
    static const QByteArray start("\n--part ");
    static const QByteArray end("--\n");
    std::vector<std::pair<QString, QByteArray>> parts;
    QString name = firstName;
    qsizetype from = 0;
    for (;;) {
        const qsizetype marker = input.indexOf(start, from);
        const qsizetype nameEnd = marker < 0 ? -1 : input.indexOf(end, marker + start.size());
        if (nameEnd < 0) {
            parts.emplace_back(name, input.mid(from));
            return parts;
        }
        parts.emplace_back(name, input.mid(from, marker - from));
        name = QString::fromUtf8(input.mid(marker + start.size(), nameEnd - marker - start.size()));
        from = nameEnd + end.size();
    }
}

// The parts joined into that form again.
inline QByteArray JoinSeedParts(const std::vector<std::pair<QString, QByteArray>>& parts)
{
    QByteArray seed;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            seed += "\n--part " + parts[i].first.toUtf8() + "--\n";
        seed += parts[i].second;
    }
    return seed;
}
