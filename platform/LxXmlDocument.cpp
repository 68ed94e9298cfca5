/*
 * Owns a libxml2 tree and loads, builds, saves and renames namespaces in it. Input passes a size
 * check and a cheap scan of its shape before the parser builds anything, and a failed load leaves
 * an empty document with the reason in the error text. Replaced trees and roots are retired rather
 * than freed, so element handles stay usable until the document object goes. Each tree points back
 * to the shared state, which lets a bare node find the selection namespaces.
 */
#include "platform/LxXmlDocument.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>

struct LxXmlDocument::Impl {
    xmlDocPtr doc = nullptr;
    // Earlier contents; freed with the document so that stale handles never dangle.
    std::vector<xmlDocPtr> retiredDocs;
    // Roots replaced by CreateRoot, which no longer hang in any tree and so need freeing on their
    // own.
    std::vector<xmlNodePtr> retiredNodes;
    std::vector<std::pair<QString, QString>> selection;
    QString error;

    ~Impl()
    {
        // Nodes go before the documents: xmlFreeNode consults the node's document to learn which
        // strings belong to its dictionary.
        for (xmlNodePtr n : retiredNodes)
            xmlFreeNode(n);
        for (xmlDocPtr d : retiredDocs)
            xmlFreeDoc(d);
        if (doc)
            xmlFreeDoc(doc);
    }

    // Takes ownership of d and retires the current tree, so memory grows with each load or Clear
    // for as long as the object lives.
    void Adopt(xmlDocPtr d)
    {
        if (doc)
            retiredDocs.push_back(doc);
        doc = d;
        // The way back from a node to this object, used by SelectionOf. Retired trees keep their
        // pointer, so old handles still find the selection.
        if (doc)
            doc->_private = this;
    }
};

namespace {

// What one parse collects through the libxml2 callbacks.
struct ParseState {
    QString error;
    bool refused = false;
};

// Keeps the first real error only; warnings are passed over, and later errors are often mere
// consequences of the first.
void OnParseError(void* userData, xmlErrorPtr err)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* state = ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
    if (!state || !err || err->level < XML_ERR_ERROR || !state->error.isEmpty())
        return;
    state->error = QStringLiteral("line %1: %2")
                       .arg(err->line)
                       .arg(QString::fromUtf8(err->message ? err->message : "error").trimmed());
}

// Entity declarations are refused outright: layout XML never has them, and refusing them
// closes every entity-expansion attack at once.
void RefuseDeclaration(xmlParserCtxtPtr ctxt)
{
    if (auto* state = static_cast<ParseState*>(ctxt->_private)) {
        // LoadData checks this flag as well, so the load fails whatever the parser returns after
        // being stopped.
        state->refused = true;
        if (state->error.isEmpty())
            state->error = QStringLiteral("line %1: entity declarations are not allowed").arg(xmlSAX2GetLineNumber(ctxt));
    }
    xmlStopParser(ctxt);
}

void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    RefuseDeclaration(static_cast<xmlParserCtxtPtr>(ctx));
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    RefuseDeclaration(static_cast<xmlParserCtxtPtr>(ctx));
}

// Counts start tags and the attributes of each in one pass over the text, skipping
// comments, CDATA sections, processing instructions, declarations, end tags and quoted
// values. The counts are upper bounds of what the parser would build; the text need not be
// well-formed for the scan, only for the parse that follows.
bool WithinShape(const QByteArray& data, const LxXmlDocument::Limits& limits, QString& why)
{
    const qint64 maxElements = limits.maxElements;
    const int maxAttributes = limits.maxAttributes;
    const char* p = data.constData();
    const char* const end = p + data.size();
    // An unterminated construct yields the end of the text, which finishes the scan.
    auto skipPast = [&](const char* from, const char* token, size_t length) {
        const char* hit = std::search(from, end, token, token + length);
        return hit == end ? end : hit + length;
    };
    qint64 elements = 0;
    qint64 attributesInAll = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        ++p;
        if (p >= end)
            break;
        if (*p == '!') {
            // The search starts behind the opening dashes, so they cannot serve as part of the
            // closing ones.
            if (end - p >= 3 && p[1] == '-' && p[2] == '-')
                p = skipPast(p + 3, "-->", 3);
            else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
                p = skipPast(p + 8, "]]>", 3);
            else
                p = skipPast(p, ">", 1);
            continue;
        }
        if (*p == '?') {
            p = skipPast(p, "?>", 2);
            continue;
        }
        if (*p == '/') {
            p = skipPast(p, ">", 1);
            continue;
        }
        // A limit of zero or less switches the check off. With a limit of 2, the third start tag
        // fails.
        if (maxElements > 0 && ++elements > maxElements) {
            why = QStringLiteral("more than %1 elements").arg(maxElements);
            return false;
        }
        int attributes = 0;
        while (p < end && *p != '>') {
            // Jumps over a quoted value, in which an equals sign or a closing bracket is plain
            // text.
            if (*p == '"' || *p == '\'') {
                const char* close = static_cast<const char*>(std::memchr(p + 1, *p, size_t(end - p - 1)));
                p = close ? close + 1 : end;
                continue;
            }
            // Attributes are counted by their equals signs outside quotes: a="1" b="x=y" counts 2.
            if (*p == '=' && maxAttributes > 0 && ++attributes > maxAttributes) {
                why = QStringLiteral("an element with more than %1 attributes").arg(maxAttributes);
                return false;
            }
            // Unlike the count above, this one runs on across elements, catching many modest tags
            // that add up.
            if (*p == '=' && limits.maxAttributesInAll > 0 && ++attributesInAll > limits.maxAttributesInAll) {
                why = QStringLiteral("more than %1 attributes").arg(limits.maxAttributesInAll);
                return false;
            }
            ++p;
        }
    }
    return true;
}

}  // namespace

LxXmlDocument::LxXmlDocument()
    : d(std::make_unique<Impl>())
{
    d->Adopt(xmlNewDoc(BAD_CAST "1.0"));
}

LxXmlDocument::~LxXmlDocument() = default;

// Leaves the error text and the selection namespaces alone, so the failure paths set their message
// themselves.
void LxXmlDocument::Clear()
{
    d->Adopt(xmlNewDoc(BAD_CAST "1.0"));
}

LxXmlElement LxXmlDocument::Root() const
{
    return LxXmlElement(d->doc ? xmlDocGetRootElement(d->doc) : nullptr);
}

// Returns a null element on failure, with the existing tree unchanged, because the new node is
// attached only as the last step.
LxXmlElement LxXmlDocument::CreateRoot(QStringView qualifiedName, QStringView nsUri)
{
    if (!d->doc)
        return {};
    const QByteArray qname = qualifiedName.toUtf8();
    if (qname.isEmpty() || xmlValidateQName(BAD_CAST qname.constData(), 0) != 0)
        return {};
    const int colon = qname.indexOf(':');
    const QByteArray prefix = colon > 0 ? qname.left(colon) : QByteArray();
    const QByteArray local = colon > 0 ? qname.mid(colon + 1) : qname;
    // A prefix without a URI would be an undeclared prefix, which LoadData would refuse on reading
    // it back.
    if (!prefix.isEmpty() && nsUri.isEmpty())
        return {};
    xmlNodePtr node = xmlNewDocNode(d->doc, nullptr, BAD_CAST local.constData(), nullptr);
    if (!node)
        return {};
    if (!nsUri.isEmpty()) {
        const QByteArray uri = nsUri.toUtf8();
        // Declared on the new root itself; without a prefix it becomes the default namespace.
        xmlNsPtr ns = xmlNewNs(node, BAD_CAST uri.constData(), prefix.isEmpty() ? nullptr : BAD_CAST prefix.constData());
        if (!ns) {
            xmlFreeNode(node);
            return {};
        }
        xmlSetNs(node, ns);
    }
    // libxml2 unlinks the old root and hands it back; freeing it here would invalidate handles
    // into it.
    if (xmlNodePtr old = xmlDocSetRootElement(d->doc, node))
        d->retiredNodes.push_back(old);
    return LxXmlElement(node);
}

bool LxXmlDocument::LoadFile(const QString& path, const Limits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        d->error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // A caller's limit can lower the built-in maximum but not raise it. Checked before reading, so
    // an oversized file is not pulled into memory.
    if (file.size() > (limits.maxBytes > 0 ? std::min(limits.maxBytes, kMaxFileSize) : kMaxFileSize)) {
        Clear();
        d->error = QStringLiteral("%1 is too large").arg(path);
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll has no failure result of its own; a partial read shows only here.
    if (file.error() != QFileDevice::NoError) {
        Clear();
        d->error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    return LoadData(data, limits);
}

bool LxXmlDocument::LoadData(const QByteArray& data, const Limits& limits)
{
    d->error.clear();
    // The parser takes its length as an int, hence the bound even without a caller's limit.
    if (data.size() > INT_MAX || (limits.maxBytes > 0 && data.size() > limits.maxBytes)) {
        Clear();
        d->error = QStringLiteral("document too large");
        return false;
    }
    QString why;
    if (!WithinShape(data, limits, why)) {
        Clear();
        d->error = QStringLiteral("document has %1").arg(why);
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        Clear();
        d->error = QStringLiteral("out of memory");
        return false;
    }
    // Lives on the stack, which suffices because the context pointing to it is freed before this
    // function returns.
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->serror = OnParseError;
    ctxt->sax->entityDecl = OnEntityDecl;
    ctxt->sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;
    xmlDocPtr parsed = xmlCtxtReadMemory(ctxt, data.constData(), int(data.size()), nullptr, nullptr, options);
    // Namespace errors are checked separately, since libxml2 still returns a tree for an
    // undeclared prefix.
    const bool ok = parsed && ctxt->wellFormed && ctxt->nsWellFormed && !state.refused && xmlDocGetRootElement(parsed);
    if (!ok && state.error.isEmpty())
        state.error = ctxt->nsWellFormed ? QStringLiteral("not a well-formed document") : QStringLiteral("undeclared namespace prefix");
    // The flags above are read first, as they go with the context.
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (parsed)
            xmlFreeDoc(parsed);
        Clear();
        d->error = state.error;
        return false;
    }
    d->Adopt(parsed);
    return true;
}

QByteArray LxXmlDocument::ToByteArray() const
{
    if (!d->doc)
        return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(d->doc, &mem, &size, "UTF-8");
    QByteArray out(reinterpret_cast<const char*>(mem), mem ? size : 0);
    xmlFree(mem);
    return out;
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was. Success does not clear an earlier error text.
bool LxXmlDocument::SaveFile(const QString& path)
{
    const QByteArray bytes = ToByteArray();
    QSaveFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        d->error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString LxXmlDocument::ErrorText() const
{
    return d->error;
}

void LxXmlDocument::SetSelectionNamespaces(std::vector<std::pair<QString, QString>> bindings)
{
    d->selection = std::move(bindings);
}

const std::vector<std::pair<QString, QString>>& LxXmlDocument::SelectionNamespaces() const
{
    return d->selection;
}

// Null for a node outside a tree adopted here. The result points into the document object and must
// not outlive it.
const std::vector<std::pair<QString, QString>>* LxXmlDocument::SelectionOf(const _xmlNode* node)
{
    if (!node || !node->doc || !node->doc->_private)
        return nullptr;
    return &static_cast<const Impl*>(node->doc->_private)->selection;
}

// Changes declarations in place, so elements and attributes that refer to them follow without
// being touched. The walk uses parent and sibling links instead of recursion, so deep trees cost
// no stack.
void LxXmlDocument::RemapNamespaces(const std::function<QString(const QString&)>& map)
{
    xmlNodePtr top = d->doc ? xmlDocGetRootElement(d->doc) : nullptr;
    QHash<QString, QByteArray> replaced;  // every declaration of a URI gets the same answer
    for (xmlNodePtr cur = top; cur;) {
        if (cur->type == XML_ELEMENT_NODE) {
            for (xmlNsPtr ns = cur->nsDef; ns; ns = ns->next) {
                const QString old = QString::fromUtf8(reinterpret_cast<const char*>(ns->href));
                auto it = replaced.find(old);
                if (it == replaced.end()) {
                    const QString mapped = map(old);
                    // Empty bytes mark a URI to leave alone; a map that answers an empty string
                    // therefore changes nothing either.
                    it = replaced.insert(old, mapped == old ? QByteArray() : mapped.toUtf8());
                }
                if (!it->isEmpty()) {
                    // Copied before the old string is freed, so a failed allocation keeps the old
                    // URI.
                    xmlChar* href = xmlStrdup(BAD_CAST it->constData());
                    if (href) {
                        xmlFree(const_cast<xmlChar*>(ns->href));
                        ns->href = href;
                    }
                }
            }
            if (cur->children) {
                cur = cur->children;
                continue;
            }
        }
        // Climbs to the nearest ancestor with a next sibling but never above the root, so comments
        // after the root are not visited.
        while (cur != top && !cur->next)
            cur = cur->parent;
        if (cur == top)
            break;
        cur = cur->next;
    }
}
