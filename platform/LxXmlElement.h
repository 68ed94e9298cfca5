// A handle to one element of an LxXmlDocument. Handles are cheap to copy and compare; a
// default-constructed handle is null, and every operation on a null handle fails quietly
// (null result, false, empty text). A handle stays usable while its document lives, also
// after the document was cleared or reloaded (the old content is kept until then).
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

struct _xmlNode;
class LxXmlDocument;

class LxXmlElement {
public:
    LxXmlElement() = default;

    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const LxXmlElement& other) const = default;

    QString LocalName() const;
    QString Prefix() const;
    QString NamespaceURI() const;

    // Neighbours that are elements; text, comments and other nodes are skipped.
    LxXmlElement FirstChildElement() const;
    LxXmlElement NextSiblingElement() const;
    // The next sibling element of the same local name and namespace: the children of one name
    // are walked once this way, where finding each by its index walks those before it again.
    LxXmlElement NextOfSameName() const;
    LxXmlElement ParentElement() const;

    // Child elements matched by namespace URI and local name; the prefix in the file does
    // not matter. An empty URI matches elements in no namespace.
    int CountChildren(QStringView nsUri, QStringView localName) const;
    LxXmlElement Child(QStringView nsUri, QStringView localName, int index) const;

    // The same by qualified name ("prefix:local"), the prefix resolved as ResolvePrefix
    // does. A name without prefix means no namespace. An unknown prefix gives 0 / null.
    int CountChildren(QStringView qualifiedName) const;
    LxXmlElement Child(QStringView qualifiedName, int index) const;

    // The document's selection namespaces first, then the declarations in scope here.
    std::optional<QString> ResolvePrefix(QStringView prefix) const;

    // The value of the first child node when that node carries text (text, CDATA, comment,
    // processing instruction); empty for no children or an element first. Only the first
    // child is read. False for a null handle.
    bool FirstChildValue(QString& value) const;

    // Attributes by name; a prefixed name is resolved through the declarations in scope.
    std::optional<QString> Attribute(QStringView name) const;
    bool SetAttribute(QStringView name, QStringView value);
    // Adds a namespace declaration (xmlns:prefix="uri") to this element.
    bool DeclareNamespace(QStringView prefix, QStringView nsUri);

    // Creates an element and appends it as the last child. The prefix is bound to the URI
    // here unless an ancestor already binds it to the same URI. Null when the name is not
    // a valid qualified name or a prefix comes without a URI.
    LxXmlElement AppendElement(QStringView qualifiedName, QStringView nsUri);
    // Appends one text node (possibly empty).
    bool AppendText(QStringView text);

private:
    friend class LxXmlDocument;
    explicit LxXmlElement(_xmlNode* node) : m_node(node) {}
    _xmlNode* m_node = nullptr;
};
