#include "platform/LxXmlElement.h"

#include "platform/LxXmlDocument.h"

#include <libxml/tree.h>

namespace {

QString FromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// UTF-8 for libxml2. Characters that XML 1.0 cannot hold (control codes, lone surrogates,
// U+FFFE/U+FFFF) are dropped: writing them would give a file that no parser accepts,
// which would cost the user the whole layout instead of one character.
QByteArray ToXml(QStringView s)
{
    bool clean = true;
    for (qsizetype i = 0; i < s.size() && clean; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 ? (c != 0x9 && c != 0xA && c != 0xD) : (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            clean = false;
    }
    if (clean)
        return s.toUtf8();
    QString kept;
    kept.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            kept.append(c);
            kept.append(s[++i]);
        } else if (!c.isSurrogate() && IsXmlChar(c.unicode())) {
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

bool IsElement(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

bool ValidQName(const QByteArray& name)
{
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
    if (!m_node)
        return {};
    xmlNodePtr n = m_node->children;
    while (n && !IsElement(n))
        n = n->next;
    return LxXmlElement(n);
}

LxXmlElement LxXmlElement::NextSiblingElement() const
{
    if (!m_node)
        return {};
    xmlNodePtr n = m_node->next;
    while (n && !IsElement(n))
        n = n->next;
    return LxXmlElement(n);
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
    for (xmlNodePtr n = m_node->children; n; n = n->next) {
        if (IsElement(n) && xmlStrEqual(n->name, BAD_CAST local.constData()) && NamespaceIs(n, uri))
            ++count;
    }
    return count;
}

LxXmlElement LxXmlElement::Child(QStringView nsUri, QStringView localName, int index) const
{
    if (!m_node || index < 0)
        return {};
    const QByteArray uri = nsUri.toUtf8();
    const QByteArray local = localName.toUtf8();
    for (xmlNodePtr n = m_node->children; n; n = n->next) {
        if (IsElement(n) && xmlStrEqual(n->name, BAD_CAST local.constData()) && NamespaceIs(n, uri) && index-- == 0)
            return LxXmlElement(n);
    }
    return {};
}

int LxXmlElement::CountChildren(QStringView qualifiedName) const
{
    const qsizetype colon = qualifiedName.indexOf(u':');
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
        attr = xmlHasNsProp(m_node, BAD_CAST n.constData(), nullptr);
    } else {
        xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST n.left(colon).constData());
        if (!ns)
            return std::nullopt;
        attr = xmlHasNsProp(m_node, BAD_CAST n.constData() + colon + 1, ns->href);
    }
    if (!attr || attr->type != XML_ATTRIBUTE_NODE)
        return std::nullopt;
    const xmlNode* text = attr->children;
    if (!text)
        return QString();
    if (!text->next && text->type == XML_TEXT_NODE)
        return FromXml(text->content);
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
    const bool inScopeMatches = inScope ? xmlStrEqual(inScope->href, BAD_CAST uri.constData()) : uri.isEmpty();
    xmlNsPtr ns = inScopeMatches ? inScope : xmlNewNs(node, BAD_CAST uri.constData(),
                                                     prefix.isEmpty() ? nullptr : BAD_CAST prefix.constData());
    if (!inScopeMatches && !ns) {
        xmlFreeNode(node);
        return {};
    }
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
        xmlFreeNode(node);
        return false;
    }
    return true;
}
