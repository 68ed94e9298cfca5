// One load or one save of a layout package (".lbx"): a zip archive holding "label.xml" (the
// layout), the part files "Object0", "Object1", ... and "prop.xml" (the document
// properties). The package works in a private working folder "LE..." in the temporary
// folder, where every member is a file while the package lives.
//
// Save: construct, CreateDomDocument, CreateDocumentRoot("document"), write the body,
// CollectProperties, Save, RemoveFolderTree(GetTempFolder()).
// Load: construct, CreateDomDocument, Load, ApplyProperties, GetRootElement / GetBodyElement,
// read the body, RemoveFolderTree(GetTempFolder()).
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlDocument.h"
#include "platform/LxXmlElement.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class CLxDoc;
class CSummaryInfo;

class CLayoutPackage {
public:
    // The 17 document properties, in the order the package keeps them.
    enum Property {
        propAppName,
        propTitle,
        propSubject,
        propCreator,
        propKeyword,
        propDescription,
        propTemplate,
        propModifiedBy,
        propRevision,
        propEditTime,
        propLastPrinted,
        propCreated,
        propModified,
        propPages,
        propWords,
        propCharacters,
        propSecurity,
        propCount
    };

    explicit CLayoutPackage(CLxDoc* doc);
    ~CLayoutPackage();
    CLayoutPackage(const CLayoutPackage&) = delete;
    CLayoutPackage& operator=(const CLayoutPackage&) = delete;

    // The namespace URI of one word of the format (main, meta, style, text, draw, image,
    // barcode, database, table, cable).
    static QString NamespaceURI(const QString& word);
    // Folds a URI written with another host onto ours: any URI whose path ends in
    // "/lumarix/2007/lbx/" and a word of the format. Other URIs come back unchanged.
    static QString CanonicalNamespace(const QString& uri);
    static const QString kDublinCoreURI;
    static const QString kDcTermsURI;

    // XML document and frame.
    BOOL CreateDomDocument(BOOL showErrors);
    LxXmlElement CreateDocumentRoot(const QString& localName);
    LxXmlElement CreateBodyElement();
    LxXmlElement GetRootElement();
    LxXmlElement GetBodyElement();

    // Element creation by qualified name; a name without prefix is "lx:" in the main
    // namespace. An empty namespace URI takes the prefix's URI from `prefixMap`.
    LxXmlElement CreateElement(const QString& name, LxXmlElement parent, const QString& nsUri = QString());
    LxXmlElement AddTextElement(const QString& name, const QString& text, LxXmlElement parent, const QString& nsUri,
                                BOOL escape);
    // Nothing is created when `text` is null.
    LxXmlElement AddTextElementIfSet(const QString& name, const QString* text, LxXmlElement parent,
                                     const QString& nsUri, BOOL escape);

    // Container.
    BOOL Save(const QString& path);
    BOOL Load(const QString& path);
    QString GetTempFolder() const;
    // The working-folder path of a part file of the loaded package, extracted on this first
    // request; empty when the package has no such member or it is over the part limits.
    QString ExtractPartFile(const QString& name);
    QString NextPartName();
    // A full path, or a bare part name taken in the working folder.
    BOOL AddPartFile(const QString& path);
    // Writes `bytes` as the next part file ("ObjectN", with ".extension" when one is given),
    // adds it and answers its name. A part that cannot be written raises the archive
    // exception, so the save fails as a whole instead of losing the object's data.
    QString WritePartFile(const QByteArray& bytes, const QString& extension = QString());

    // Properties.
    void CollectProperties(CSummaryInfo& info);
    void WritePropXml();
    void ReadPropXml();
    void ApplyProperties(CSummaryInfo& info);

    int partCounter = 0;
    QString tempFolder;
    QStringList partFiles;
    QString formatVersion;
    std::array<QString, propCount> properties;
    QMap<QString, QString> prefixMap;
    std::unique_ptr<LxXmlDocument> xmlDocument;
    CLxDoc* layoutDocument = nullptr;
    // Objects read so far in this load, for the package's object limit.
    int objectsRead = 0;

private:
    BOOL ZipParts(const QString& target, const QByteArray& label, const QByteArray& prop);
    BOOL UnzipParts(const QString& path, const QString& folder);
    QString MakeTempFolder();
    // The package file of a load, and the bytes of part files extracted from it so far.
    QString m_loadedFrom;
    qint64 m_partBytes = 0;
    void ApplyReadingSettings();
};

// Deletes a folder and everything in it (links are removed, never followed). TRUE when the
// folder is gone.
BOOL RemoveFolderTree(const QString& path);
