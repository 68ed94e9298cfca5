// One load or one save of a layout package (".lbx"): a zip archive holding "label.xml" (the
// layout), the part files "Object0", "Object1", ... and "prop.xml" (the document
// properties). The package works in a private working folder "LE..." in the temporary
// folder, where every member is a file while the package lives.
//
// Save: construct, CreateDomDocument, CreateDocumentRoot("document"), write the body,
// CollectProperties, Save, RemoveTempFolder().
// Load: construct, CreateDomDocument, Load, ApplyProperties, GetRootElement / GetBodyElement,
// read the body, RemoveTempFolder().
#pragma once

#include "layout/files/PackageLimits.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlDocument.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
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
    // Deletes the working folder and forgets its name: a folder of that name made later (by
    // another program's package in the same tick) is not this package's to delete.
    void RemoveTempFolder();
    // The working-folder path of a part file of the loaded package, extracted on this first
    // request; empty when the package has no such member or it is over the part limits.
    QString ExtractPartFile(const QString& name);
    // The bytes of a part file of the loaded package, read once a load and, with `keep`, kept
    // for its rest: every object that names the part shares them (a write detaches its own
    // copy). Null when the part cannot be had, as for ExtractPartFile. A class that keeps what
    // it made of the bytes instead (FindDerived) reads them without keeping them.
    QByteArray ReadPart(const QString& name, bool keep = true);
    // What an object class made of a part (a decoded picture), kept for the rest of the load
    // under the part's name and a tag of the class's choosing, so that the next object naming
    // the part takes it instead of making it again. A null value is kept too: what could not be
    // made once is not tried again.
    bool FindDerived(const QString& name, const QString& tag, QByteArray& value) const;
    void KeepDerived(const QString& name, const QString& tag, const QByteArray& value);
    // Part files read from the working folder so far (each once; tests count them).
    int PartReads() const { return m_partReads; }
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
    // Objects read and table cells made so far in this load, for the package's object and
    // cell limits.
    int objectsRead = 0;
    int64_t cellsMade = 0;
    // An object is about to be read, in whatever container: it counts against the object
    // limit. False once the read must stop there and the load fail: past the object or the
    // cell limit, or once the read was refused for its barcodes, pictures or text.
    bool ReadsObject();
    // The bound of the package's limits that the load passed, if any.
    PackageLimits::Passed PassedBound() const;

private:
    BOOL ZipParts(const QString& target, const QByteArray& label, const QByteArray& prop);
    BOOL UnzipParts(const QString& path, const QString& folder);
    QString MakeTempFolder();
    // The package file of a load, and the bytes of part files extracted from it so far.
    QString m_loadedFrom;
    // "label.xml" or "prop.xml" unpacks to more than the load takes.
    bool m_bodyTooLarge = false;
    qint64 m_partBytes = 0;
    QHash<QString, QByteArray> m_parts;
    QHash<QString, QByteArray> m_derived;
    int m_partReads = 0;
    void ApplyReadingSettings();
};

// Deletes a folder and everything in it (links are removed, never followed). TRUE when the
// folder is gone.
BOOL RemoveFolderTree(const QString& path);
