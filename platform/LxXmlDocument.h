// A namespace-aware XML document over libxml2, kept behind handles so that no other header
// sees the library. Parsing is hardened: no network, no DTD loading, no entity
// declarations, and errors are collected for ErrorText(), never printed. Whitespace-only
// text is kept as it is; the document is written without added indentation.
#pragma once

#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LxXmlDocument {
public:
    LxXmlDocument();
    ~LxXmlDocument();
    LxXmlDocument(const LxXmlDocument&) = delete;
    LxXmlDocument& operator=(const LxXmlDocument&) = delete;

    // Empties the document. Handles into the old content stay valid while this object lives.
    void Clear();
    // Makes a new root element in the given namespace (declared on the root) and returns it;
    // an existing root is replaced. Null for an invalid name.
    LxXmlElement CreateRoot(QStringView qualifiedName, QStringView nsUri);
    LxXmlElement Root() const;

    // Largest file LoadFile accepts.
    static constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;

    // Bounds on a document before it is parsed. The element and attribute counts come from a
    // linear scan of the text, so that a document over them costs no tree and no time in the
    // parser (whose duplicate-attribute check grows with the square of an element's
    // attributes). 0 means no bound.
    struct Limits {
        qint64 maxBytes = kMaxFileSize;
        qint64 maxElements = 0;
        int maxAttributes = 0;  // per element, namespace declarations included
        // Attributes of the whole document: each is the tree's largest cost, two nodes.
        qint64 maxAttributesInAll = 0;
    };

    // Parses a file or a buffer; on failure the document is empty and ErrorText() says why.
    bool LoadFile(const QString& path, const Limits& limits);
    bool LoadFile(const QString& path) { return LoadFile(path, Limits()); }
    bool LoadData(const QByteArray& data, const Limits& limits);
    bool LoadData(const QByteArray& data) { return LoadData(data, Limits()); }
    // The document with the declaration version 1.0, encoding UTF-8.
    QByteArray ToByteArray() const;
    bool SaveFile(const QString& path);
    QString ErrorText() const;

    // Prefix bindings that qualified-name look-ups use ahead of the declarations in the file;
    // replaces the previous set.
    void SetSelectionNamespaces(std::vector<std::pair<QString, QString>> bindings);
    const std::vector<std::pair<QString, QString>>& SelectionNamespaces() const;

    // Passes every namespace URI declared in the document through `map` and replaces it with
    // the result (used to fold equivalent URIs into one before elements are matched).
    void RemapNamespaces(const std::function<QString(const QString&)>& map);


private:
    friend class LxXmlElement;
    // The selection namespaces of the document that holds the node, or null.
    static const std::vector<std::pair<QString, QString>>* SelectionOf(const _xmlNode* node);

    struct Impl;
    std::unique_ptr<Impl> d;
};
