/*
 * Reads and edits one element of a libxml2 tree through a bare node pointer; the tree belongs to
 * the document, and only nodes that could not be linked into it are freed here. Text leaves the
 * tree through FromXml, and values, text and namespace URIs enter it through ToXml, so the two
 * must agree on how control characters travel. Look-ups by qualified name resolve the prefix first
 * and then share the matching by URI and local name. The walks over siblings report their length
 * to one shared counter, g_nodesWalked.
 */
#include "platform/LxXmlElement.h"

#include "platform/LxWorkProbe.h"
#include "platform/LxXmlDocument.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// Control characters that XML 1.0 cannot hold at all, not even as references, travel as
// characters of the last private-use plane: U+10FF00 plus their code. Files of other writers
// never hold those (they cannot hold the control characters either), so the text reads back
// exactly as it was written.
constexpr char16_t kCarrierHigh = 0xDBFF;  // the high surrogate of U+10FF00..U+10FF1F
// A carrier is this value plus the code: U+0001 travels as DBFF DF01, and U+001F, the last one, as
// DBFF DF1F.
constexpr char16_t kCarrierLow = 0xDF00;   // the low surrogate of U+10FF00

bool XmlCannotHold(char16_t c)
{
    return c < 0x20 && c != 0x9 && c != 0xA && c != 0xD;
}

QString FromXml(const xmlChar* s)
{
    if (!s)
        return QString();
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(s));
    // The carriers' UTF-8 begins F4 8F BC; most texts hold no F4 byte at all.
    if (!std::strchr(reinterpret_cast<const char*>(s), '\xF4'))
        return text;
    // The text is rewritten in place: a step reads one or two units and writes one, so out never
    // passes i and no unread unit is overwritten.
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Both halves are tested, since other characters share the high surrogate: DBFF DF01
        // becomes U+0001, while DBFF DF20 lies just past the carriers and is copied unchanged.
        if (c == kCarrierHigh && i + 1 < text.size() && text[i + 1].unicode() >= kCarrierLow &&
            text[i + 1].unicode() < kCarrierLow + 0x20) {
            text[out++] = QChar(char16_t(text[++i].unicode() - kCarrierLow));
        } else {
            text[out++] = text[i];
        }
    }
    text.truncate(out);
    return text;
}

// UTF-8 for libxml2. Control characters go as their carriers; lone surrogates and
// U+FFFE/U+FFFF, which no text of ours means, are dropped: writing them would give a file
// that no parser accepts, which would cost the user the whole layout.
QByteArray ToXml(QStringView s)
{
    // The quick scan lets plain text go straight to UTF-8. It stops at any surrogate, even one of
    // a valid pair, which the loop below then keeps.
    bool clean = true;
    for (qsizetype i = 0; i < s.size() && clean; ++i) {
        const char16_t c = s[i].unicode();
        if (XmlCannotHold(c) || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            clean = false;
    }
    if (clean)
        return s.toUtf8();
    QString kept;
    kept.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // The pair must be tested first, or its halves would be dropped one by one as lone
        // surrogates. A, U+0001, a lone D800 and B come out as A, DBFF DF01, B.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            kept.append(c);
            kept.append(s[++i]);
        } else if (XmlCannotHold(c.unicode())) {
            kept.append(QChar(kCarrierHigh));
            kept.append(QChar(char16_t(kCarrierLow + c.unicode())));
        } else if (!c.isSurrogate() && c.unicode() < 0xFFFE) {
            kept.append(c);
        }
    }
    return kept.toUtf8();
}

bool NamespaceIs(const xmlNode* node, const QByteArray& uri)
{
    if (uri.isEmpty())
        return !node->ns || !node->ns->href || !*node->ns->href;
    return node->ns && xmlStrEqual(node->ns->href, BAD_CAST uri.constData());
}

// An element without a namespace and one whose namespace has an empty URI are alike.
bool SameNamespace(const xmlNode* a, const xmlNode* b)
{
    const xmlChar* uriA = a->ns ? a->ns->href : nullptr;
    const xmlChar* uriB = b->ns ? b->ns->href : nullptr;
    const bool noneA = !uriA || !*uriA, noneB = !uriB || !*uriB;
    return noneA || noneB ? noneA == noneB : xmlStrEqual(uriA, uriB) != 0;
}

bool IsElement(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

// The nodes the walks (neighbours, counting and finding children) have stepped over, for those
// who bound the work of a read.
LxWorkProbe g_nodesWalked("LxXmlElement.NodesWalked");

void CountWalked(qint64 nodes)
{
    g_nodesWalked.Add(nodes);
}

// The first node from n on that stop accepts, each node looked at counted as walked.
template <typename Stop>
xmlNodePtr WalkTo(xmlNodePtr n, Stop stop)
{
    // Starting at 1 includes the node that stop accepts: a walk that skips two text nodes and
    // takes the third node counts 3.
    qint64 walked = 1;
    for (; n && !stop(n); ++walked)
        n = n->next;
    CountWalked(walked);
    return n;
}

bool ValidQName(const QByteArray& name)
{
    // xmlValidateQName gives 0 for a valid name. It accepts a:b but neither :b nor a:, so callers
    // may split at the colon without meeting an empty half.
    return !name.isEmpty() && xmlValidateQName(BAD_CAST name.constData(), 0) == 0;
}

}  // namespace

QString LxXmlElement::LocalName() const
{
    return m_node ? FromXml(m_node->name) : QString();
}

QString LxXmlElement::Prefix() const
{
    return m_node && m_node->ns ? FromXml(m_node->ns->prefix) : QString();
}

QString LxXmlElement::NamespaceURI() const
{
    return m_node && m_node->ns ? FromXml(m_node->ns->href) : QString();
}

LxXmlElement LxXmlElement::FirstChildElement() const
{
    return m_node ? LxXmlElement(WalkTo(m_node->children, IsElement)) : LxXmlElement();
}

LxXmlElement LxXmlElement::NextSiblingElement() const
{
    return m_node ? LxXmlElement(WalkTo(m_node->next, IsElement)) : LxXmlElement();
}

LxXmlElement LxXmlElement::NextOfSameName() const
{
    if (!m_node)
        return {};
    const xmlNode* self = m_node;
    return LxXmlElement(WalkTo(m_node->next, [self](const xmlNode* n) {
        return IsElement(n) && xmlStrEqual(n->name, self->name) && SameNamespace(n, self);
    }));
}

LxXmlElement LxXmlElement::ParentElement() const
{
    return LxXmlElement(m_node && IsElement(m_node->parent) ? m_node->parent : nullptr);
}

int LxXmlElement::CountChildren(QStringView nsUri, QStringView localName) const
{
    if (!m_node)
        return 0;
    const QByteArray uri = nsUri.toUtf8();
    const QByteArray local = localName.toUtf8();
    int count = 0;
    qint64 walked = 0;
    for (xmlNodePtr n = m_node->children; n; n = n->next, ++walked) {
        if (IsElement(n) && xmlStrEqual(n->name, BAD_CAST local.constData()) && NamespaceIs(n, uri))
            ++count;
    }
    CountWalked(walked);
    return count;
}

LxXmlElement LxXmlElement::Child(QStringView nsUri, QStringView localName, int index) const
{
    if (!m_node || index < 0)
        return {};
    const QByteArray uri = nsUri.toUtf8();
    const QByteArray local = localName.toUtf8();
    qint64 walked = 0;
    xmlNodePtr n = m_node->children;
    for (; n; n = n->next, ++walked) {
        // The index is tested last, so only a full match lowers it: with index 2 the first two
        // matches take it to 0 and the third ends the loop.
        if (IsElement(n) && xmlStrEqual(n->name, BAD_CAST local.constData()) && NamespaceIs(n, uri) && index-- == 0)
            break;
    }
    // The break skips the step that counts, so the node found is added here.
    CountWalked(walked + (n ? 1 : 0));
    return LxXmlElement(n);
}

int LxXmlElement::CountChildren(QStringView qualifiedName) const
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    // Without a colon the URI is empty, which matches elements in no namespace even where a
    // default xmlns is in scope. For :item the prefix is empty, which ResolvePrefix refuses, so
    // the count is 0.
    if (colon < 0)
        return CountChildren(QStringView(), qualifiedName);
    const std::optional<QString> uri = ResolvePrefix(qualifiedName.left(colon));
    return uri ? CountChildren(*uri, qualifiedName.mid(colon + 1)) : 0;
}

LxXmlElement LxXmlElement::Child(QStringView qualifiedName, int index) const
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    if (colon < 0)
        return Child(QStringView(), qualifiedName, index);
    const std::optional<QString> uri = ResolvePrefix(qualifiedName.left(colon));
    return uri ? Child(*uri, qualifiedName.mid(colon + 1), index) : LxXmlElement();
}

std::optional<QString> LxXmlElement::ResolvePrefix(QStringView prefix) const
{
    if (!m_node || prefix.isEmpty())
        return std::nullopt;
    if (const auto* selection = LxXmlDocument::SelectionOf(m_node)) {
        // The first binding of a prefix wins; a later duplicate in the list has no effect.
        for (const auto& [p, uri] : *selection) {
            if (p == prefix)
                return uri;
        }
    }
    const QByteArray p = prefix.toUtf8();
    xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST p.constData());
    if (!ns || !ns->href)
        return std::nullopt;
    return FromXml(ns->href);
}

bool LxXmlElement::FirstChildValue(QString& value) const
{
    if (!m_node)
        return false;
    // An element b followed by the text x gives an empty value and still true. For a null handle
    // the value is left as it was.
    const xmlNode* first = m_node->children;
    if (first && (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE ||
                  first->type == XML_COMMENT_NODE || first->type == XML_PI_NODE))
        value = FromXml(first->content);
    else
        value.clear();
    return true;
}

std::optional<QString> LxXmlElement::Attribute(QStringView name) const
{
    if (!m_node)
        return std::nullopt;
    const QByteArray n = name.toUtf8();
    const int colon = n.indexOf(':');
    xmlAttrPtr attr = nullptr;
    if (colon < 0) {
        // A default xmlns does not apply to attributes, so a name without prefix is looked up with
        // a null URI, which finds only attributes in no namespace.
        attr = xmlHasNsProp(m_node, BAD_CAST n.constData(), nullptr);
    } else {
        xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST n.left(colon).constData());
        if (!ns)
            return std::nullopt;
        attr = xmlHasNsProp(m_node, BAD_CAST n.constData() + colon + 1, ns->href);
    }
    // Where a DTD declares a default, xmlHasNsProp may return that declaration instead of an
    // attribute node; it is not taken for a value.
    if (!attr || attr->type != XML_ATTRIBUTE_NODE)
        return std::nullopt;
    const xmlNode* text = attr->children;
    if (!text)
        return QString();
    if (!text->next && text->type == XML_TEXT_NODE)
        return FromXml(text->content);
    // Several child nodes, such as text around an entity reference, are joined into a new buffer,
    // which FromXml copies before it is freed.
    xmlChar* joined = xmlNodeListGetString(m_node->doc, attr->children, 1);
    QString value = FromXml(joined);
    xmlFree(joined);
    return value;
}

bool LxXmlElement::SetAttribute(QStringView name, QStringView value)
{
    if (!m_node)
        return false;
    const QByteArray n = name.toUtf8();
    if (!ValidQName(n))
        return false;
    const QByteArray v = ToXml(value);
    const int colon = n.indexOf(':');
    xmlNsPtr ns = nullptr;
    if (colon >= 0) {
        // No declaration is made here: the prefix must already be bound on this element or an
        // ancestor, or nothing is set.
        ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST n.left(colon).constData());
        if (!ns)
            return false;
    }
    return xmlSetNsProp(m_node, ns, BAD_CAST(colon >= 0 ? n.constData() + colon + 1 : n.constData()),
                        BAD_CAST v.constData()) != nullptr;
}

bool LxXmlElement::DeclareNamespace(QStringView prefix, QStringView nsUri)
{
    if (!m_node || nsUri.isEmpty())
        return false;
    const QByteArray p = prefix.toUtf8();
    if (!p.isEmpty() && xmlValidateNCName(BAD_CAST p.constData(), 0) != 0)
        return false;
    const QByteArray uri = ToXml(nsUri);
    // An empty prefix goes as null and declares the default namespace. xmlNewNs returns null when
    // this element already declares the prefix, so an existing binding is not changed.
    return xmlNewNs(m_node, BAD_CAST uri.constData(), p.isEmpty() ? nullptr : BAD_CAST p.constData()) != nullptr;
}

LxXmlElement LxXmlElement::AppendElement(QStringView qualifiedName, QStringView nsUri)
{
    if (!m_node)
        return {};
    const QByteArray qname = qualifiedName.toUtf8();
    if (!ValidQName(qname))
        return {};
    const int colon = qname.indexOf(':');
    const QByteArray prefix = colon > 0 ? qname.left(colon) : QByteArray();
    const QByteArray local = colon > 0 ? qname.mid(colon + 1) : qname;
    const QByteArray uri = ToXml(nsUri);
    if (!prefix.isEmpty() && uri.isEmpty())
        return {};

    xmlNodePtr node = xmlNewDocNode(m_node->doc, nullptr, BAD_CAST local.constData(), nullptr);
    if (!node)
        return {};
    // Reuse the binding in scope when it says the same; otherwise declare it here, as a
    // serialiser of a namespace-aware DOM must.
    xmlNsPtr inScope = xmlSearchNs(m_node->doc, m_node, prefix.isEmpty() ? nullptr : BAD_CAST prefix.constData());
    // With p bound to urn:a above, p:item in urn:a reuses that binding, while p:item in urn:b
    // declares its own. An unprefixed name with an empty URI below a default namespace gets an
    // empty xmlns, without which it would be read back in that default namespace.
    const bool inScopeMatches = inScope ? xmlStrEqual(inScope->href, BAD_CAST uri.constData()) : uri.isEmpty();
    xmlNsPtr ns = inScopeMatches ? inScope
                                 : xmlNewNs(node, BAD_CAST uri.constData(),
                                            prefix.isEmpty() ? nullptr : BAD_CAST prefix.constData());
    if (!inScopeMatches && !ns) {
        xmlFreeNode(node);
        return {};
    }
    // An empty xmlns is declared but not attached, so the node's ns stays null.
    if (ns && ns->href && *ns->href)
        xmlSetNs(node, ns);
    if (!xmlAddChild(m_node, node)) {
        xmlFreeNode(node);
        return {};
    }
    return LxXmlElement(node);
}

bool LxXmlElement::AppendText(QStringView text)
{
    if (!m_node)
        return false;
    const QByteArray t = ToXml(text);
    xmlNodePtr node = xmlNewDocTextLen(m_node->doc, BAD_CAST t.constData(), int(t.size()));
    if (!node)
        return false;
    // xmlAddChild may merge the node into a text node before it and free it.
    if (!xmlAddChild(m_node, node)) {
        // Only a failed add leaves the node to be freed here. After a successful one the pointer
        // may be gone, so it is not used again.
        xmlFreeNode(node);
        return false;
    }
    return true;
}
