/*
 * Turns name and pattern pairs separated by "|" into Qt dialog filters: "Books (*.a)|*.a;*.b|"
 * gives "Books (*.a *.b)".
 */
#include "addressbook/ContactFileFilter.h"

QStringList ContactFileFilters(const QString& resourceFilter)
{
    QStringList filters;
    const QStringList parts = resourceFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ').trimmed();
        if (name.isEmpty() || patterns.isEmpty())
            continue;
        const qsizetype open = name.lastIndexOf(u'(');
        // The old pattern list is cut off; a name that is nothing but parentheses stays whole.
        if (open > 0 && name.endsWith(u')'))
            name = name.left(open).trimmed();
        filters << name + QStringLiteral(" (") + patterns + u')';
    }
    return filters;
}
