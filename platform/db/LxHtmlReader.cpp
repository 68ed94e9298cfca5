#include "platform/db/LxHtmlReader.h"

#include "platform/db/LxSourceTable.h"

#include <QSet>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace {

bool IsHtmlElement(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

QString NodeText(xmlNode* n)
{
    xmlChar* raw = xmlNodeGetContent(n);
    const QString text = raw ? QString::fromUtf8(reinterpret_cast<const char*>(raw)).simplified() : QString();
    xmlFree(raw);
    return text;
}

// The rows of one table, not descending into tables nested in its cells. cells counts the
// cells of the page against LxSourceTable's budget; false once it is spent.
bool CollectRows(xmlNode* parent, LxHtmlReader::Table& table, QString& caption, qint64& cells)
{
    for (xmlNode* n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || IsHtmlElement(n, "table"))
            continue;
        if (IsHtmlElement(n, "caption")) {
            if (caption.isEmpty())
                caption = NodeText(n);
            continue;
        }
        if (IsHtmlElement(n, "tr")) {
            QStringList row;
            for (xmlNode* cell = n->children; cell; cell = cell->next) {
                if (IsHtmlElement(cell, "td") || IsHtmlElement(cell, "th")) {
                    // Past the widest table there is, the row only has to show that it is too wide.
                    if (row.size() > LxSourceTable::kMaxColumns)
                        break;
                    const QString text = NodeText(cell);
                    row << (text.isEmpty() ? QString() : text);
                }
            }
            cells += row.size();
            if (cells > LxSourceTable::kMaxCells)
                return false;
            if (!row.isEmpty())
                table.rows.push_back(row);
            continue;
        }
        if (!CollectRows(n, table, caption, cells))
            return false;
    }
    return true;
}

void FindTables(xmlNode* parent, std::vector<xmlNode*>& tables)
{
    for (xmlNode* n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (IsHtmlElement(n, "table"))
            tables.push_back(n);
        FindTables(n, tables);
    }
}

} // namespace

bool LxHtmlReader::Parse(QByteArrayView bytes)
{
    m_tables.clear();
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                           HTML_PARSE_COMPACT),
        xmlFreeDoc);
    if (!doc || !xmlDocGetRootElement(doc.get()))
        return false;
    std::vector<xmlNode*> found;
    FindTables(reinterpret_cast<xmlNode*>(doc.get()), found);
    QSet<QString> taken;
    int unnamed = 0;
    qint64 cells = 0;
    for (xmlNode* node : found) {
        Table table;
        QString caption;
        if (!CollectRows(node, table, caption, cells)) {
            m_tables.clear();
            return false;
        }
        if (caption.isEmpty() || taken.contains(caption.toCaseFolded())) {
            do
                caption = QStringLiteral("Table%1").arg(++unnamed);
            while (taken.contains(caption.toCaseFolded()));
        }
        taken.insert(caption.toCaseFolded());
        table.name = caption;
        m_tables.push_back(std::move(table));
    }
    return true;
}
