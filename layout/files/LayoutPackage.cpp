#include "layout/files/LayoutPackage.h"

#include "platform/ArchiveException.h"

#include "layout/files/SummaryInfo.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/PackageLimits.h"
#include "platform/ArchiveException.h"
#include "platform/LxFileTime.h"
#include "platform/LxFormat.h"
#include "platform/LxMessageBox.h"
#include "platform/LxNumber.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxZipArchive.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <sys/stat.h>

namespace {

const QString kSchemaBase = QStringLiteral("http://schemas.quenral.com/lumarix/2007/lbx/");
const QString kPathStem = QStringLiteral("/lumarix/2007/lbx/");

// Prefix and namespace word of every namespace of the format, in the order of the table.
constexpr const char16_t* kNamespaces[][2] = {
    {u"lx", u"main"},       {u"meta", u"meta"},         {u"style", u"style"},  {u"text", u"text"},
    {u"draw", u"draw"},     {u"image", u"image"},       {u"barcode", u"barcode"},
    {u"database", u"database"}, {u"table", u"table"}, {u"cable", u"cable"},
};

// Declared on the root of "label.xml" after "lx", in this order; "meta" is not among them.
constexpr const char16_t* kRootDeclarations[] = {u"style", u"text", u"draw", u"image", u"barcode", u"database", u"table", u"cable"};

// The selection namespaces of a loaded "label.xml".
constexpr const char16_t* kReadingPrefixes[] = {u"lx", u"style", u"text", u"draw", u"image", u"barcode", u"database", u"table", u"cable"};

enum class PropNs { Meta, Dc, DcTerms };

struct PropElement {
    PropNs ns;
    const char16_t* name;  // qualified
    CLayoutPackage::Property property;
};

// The elements of "prop.xml" in the order they are written and read.
constexpr PropElement kPropElements[] = {
    {PropNs::Meta, u"meta:appName", CLayoutPackage::propAppName},
    {PropNs::Dc, u"dc:title", CLayoutPackage::propTitle},
    {PropNs::Dc, u"dc:subject", CLayoutPackage::propSubject},
    {PropNs::Dc, u"dc:creator", CLayoutPackage::propCreator},
    {PropNs::Meta, u"meta:keyword", CLayoutPackage::propKeyword},
    {PropNs::Dc, u"dc:description", CLayoutPackage::propDescription},
    {PropNs::Meta, u"meta:template", CLayoutPackage::propTemplate},
    {PropNs::DcTerms, u"dcterms:created", CLayoutPackage::propCreated},
    {PropNs::DcTerms, u"dcterms:modified", CLayoutPackage::propModified},
    {PropNs::Meta, u"meta:lastPrinted", CLayoutPackage::propLastPrinted},
    {PropNs::Meta, u"meta:modifiedBy", CLayoutPackage::propModifiedBy},
    {PropNs::Meta, u"meta:revision", CLayoutPackage::propRevision},
    {PropNs::Meta, u"meta:editTime", CLayoutPackage::propEditTime},
    {PropNs::Meta, u"meta:numPages", CLayoutPackage::propPages},
    {PropNs::Meta, u"meta:numWords", CLayoutPackage::propWords},
    {PropNs::Meta, u"meta:numChars", CLayoutPackage::propCharacters},
    {PropNs::Meta, u"meta:security", CLayoutPackage::propSecurity},
};
static_assert(std::size(kPropElements) == CLayoutPackage::propCount);

QString PropNamespace(PropNs ns)
{
    switch (ns) {
    case PropNs::Dc:
        return CLayoutPackage::kDublinCoreURI;
    case PropNs::DcTerms:
        return CLayoutPackage::kDcTermsURI;
    case PropNs::Meta:
        break;
    }
    return CLayoutPackage::NamespaceURI(QStringLiteral("meta"));
}

const QString kLabelXml = QStringLiteral("label.xml");
const QString kPropXml = QStringLiteral("prop.xml");

}  // namespace

const QString CLayoutPackage::kDublinCoreURI = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString CLayoutPackage::kDcTermsURI = QStringLiteral("http://purl.org/dc/terms/");

QString CLayoutPackage::NamespaceURI(const QString& word)
{
    return kSchemaBase + word;
}

QString CLayoutPackage::CanonicalNamespace(const QString& uri)
{
    if (uri.startsWith(kSchemaBase))
        return uri;
    for (const auto& ns : kNamespaces) {
        const QString word = QString::fromUtf16(ns[1]);
        if (uri.endsWith(kPathStem + word))
            return NamespaceURI(word);
    }
    return uri;
}

CLayoutPackage::CLayoutPackage(CLxDoc* doc)
    : layoutDocument(doc)
{
    for (const auto& ns : kNamespaces)
        prefixMap.insert(QString::fromUtf16(ns[0]), NamespaceURI(QString::fromUtf16(ns[1])));
}

CLayoutPackage::~CLayoutPackage()
{
    // The creator removes the working folder after Save or Load; doing it here as well
    // means no path out of a load or save can leave the user's data in the temporary folder.
    RemoveTempFolder();
}

BOOL CLayoutPackage::CreateDomDocument(BOOL showErrors)
{
    try {
        xmlDocument = std::make_unique<LxXmlDocument>();
    } catch (const std::bad_alloc&) {
        xmlDocument.reset();
    }
    partFiles.clear();
    formatVersion = QStringLiteral("1.4");
    if (!xmlDocument) {
        if (showErrors)
            LxMessageBox::Show(LxFormat::Sprintf(u"XML Error\n%s", {QStringLiteral("Out of memory.")}));
        return FALSE;
    }
    RemoveTempFolder();
    tempFolder = MakeTempFolder();
    return tempFolder.isEmpty() ? FALSE : TRUE;
}

LxXmlElement CLayoutPackage::CreateDocumentRoot(const QString& localName)
{
    if (!xmlDocument)
        return {};
    xmlDocument->Clear();
    LxXmlElement root = xmlDocument->CreateRoot(QStringLiteral("lx:") + localName, prefixMap.value(QStringLiteral("lx")));
    if (!root)
        return {};
    for (const char16_t* prefix : kRootDeclarations) {
        const QString p = QString::fromUtf16(prefix);
        if (!root.DeclareNamespace(p, prefixMap.value(p)))
            return {};
    }
    QString generator;
    QString title;
    if (LxResourceStrings::LoadString(128, title))
        generator = title.section(QLatin1Char('\n'), 0, 0) + QLatin1Char(' ') + GetProgramFileVersion() +
                    QStringLiteral(" Windows");
    if (!SetStringAttribute(QStringLiteral("version"), QStringLiteral("1.4"), root) ||
        !SetStringAttribute(QStringLiteral("generator"), generator, root))
        return {};
    return root;
}

LxXmlElement CLayoutPackage::CreateBodyElement()
{
    const LxXmlElement root = GetRootElement();
    if (!root)
        return {};
    return CreateElement(QStringLiteral("body"), root, QString());
}

LxXmlElement CLayoutPackage::GetRootElement()
{
    return xmlDocument ? xmlDocument->Root() : LxXmlElement();
}

LxXmlElement CLayoutPackage::GetBodyElement()
{
    const LxXmlElement root = GetRootElement();
    if (!root || root.LocalName() != u"document" || root.NamespaceURI() != prefixMap.value(QStringLiteral("lx")))
        return {};
    return GetChildElement(QStringLiteral("body"), root, 0);
}

LxXmlElement CLayoutPackage::CreateElement(const QString& name, LxXmlElement parent, const QString& nsUri)
{
    if (!xmlDocument || !parent)
        return {};
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    QString qualified;
    QString uri;
    if (colon <= 0) {
        // Unprefixed names belong to the main namespace and cannot be put in another one.
        if (!nsUri.isEmpty())
            return {};
        qualified = QStringLiteral("lx:") + (colon == 0 ? name.mid(1) : name);
        uri = prefixMap.value(QStringLiteral("lx"));
    } else {
        qualified = name;
        if (nsUri.isEmpty()) {
            const auto it = prefixMap.constFind(name.left(colon));
            if (it == prefixMap.constEnd())
                return {};
            uri = *it;
        } else {
            uri = nsUri;
        }
    }
    return parent.AppendElement(qualified, uri);
}

LxXmlElement CLayoutPackage::AddTextElement(const QString& name, const QString& text, LxXmlElement parent,
                                            const QString& nsUri, BOOL escape)
{
    LxXmlElement element = CreateElement(name, parent, nsUri);
    if (!element || !element.AppendText(escape ? EscapeText(text) : text))
        return {};
    return element;
}

LxXmlElement CLayoutPackage::AddTextElementIfSet(const QString& name, const QString* text, LxXmlElement parent,
                                                 const QString& nsUri, BOOL escape)
{
    if (!text)
        return {};
    return AddTextElement(name, *text, parent, nsUri, escape);
}

QString CLayoutPackage::GetTempFolder() const
{
    return tempFolder;
}

void CLayoutPackage::RemoveTempFolder()
{
    if (!tempFolder.isEmpty())
        RemoveFolderTree(tempFolder);
    tempFolder.clear();
}

QString CLayoutPackage::NextPartName()
{
    return LxFormat::Sprintf(u"Object%d", {partCounter++});
}

BOOL CLayoutPackage::AddPartFile(const QString& path)
{
    if (QFileInfo(path).isRelative())
        partFiles.append(tempFolder + QLatin1Char('/') + path);
    else
        partFiles.append(path);
    return TRUE;
}

QString CLayoutPackage::WritePartFile(const QByteArray& bytes, const QString& extension)
{
    QString name = NextPartName();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    const QString path = tempFolder + QLatin1Char('/') + name;
    QFile file(path);
    if (tempFolder.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        if (file.isOpen())
            file.remove();
        AfxThrowArchiveException(CArchiveException::genericException, path);
    }
    file.close();
    AddPartFile(path);
    return name;
}

QString CLayoutPackage::MakeTempFolder()
{
    // "LE" and the local time as an OLE automation date (days since 30 December 1899) and a
    // random number. The date ticks only every 86 ms, so a name that is taken is tried again
    // with the next random number rather than failing the save or load. The numbers come from
    // a generator seeded for each program: programs started together (a print beside a render)
    // would otherwise try the same names in the same order.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QDateTime now = QDateTime::currentDateTime();
        const double oleDate = double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
        const QString path =
            QDir::tempPath() + QLatin1Char('/') +
            LxFormat::Sprintf(u"LE%f%d", {oleDate, int(QRandomGenerator::global()->bounded(RAND_MAX))});
        // Private to the user; an existing folder of that name is not ours to use.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    return QString();
}

BOOL CLayoutPackage::Save(const QString& path)
{
    if (tempFolder.isEmpty() || !xmlDocument)
        return FALSE;
    // Both XML members go from memory into the archive: writing them into the working
    // folder only to read them back again was the largest cost of a save besides deflate.
    const QByteArray label = xmlDocument->ToByteArray();
    if (label.isEmpty())
        return FALSE;
    WritePropXml();
    return ZipParts(path, label, xmlDocument->ToByteArray());
}

BOOL CLayoutPackage::ZipParts(const QString& target, const QByteArray& label, const QByteArray& prop)
{
    // Members are named relative to the working folder, so they lie at the top level of the
    // archive; a file registered from elsewhere goes in under its own name. A name given
    // twice is stored once.
    const QDir base(tempFolder);
    std::vector<LxZipArchive::Member> members{{kLabelXml, QString(), label}};
    QSet<QString> seen{kLabelXml};
    for (const QString& file : partFiles) {
        QString name = base.relativeFilePath(file);
        if (!LxZipArchive::IsSafeMemberName(name))
            name = QFileInfo(file).fileName();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        members.push_back({name, file, QByteArray()});
    }
    // A "prop.xml" that could not be built is left out, as a missing one is on loading.
    if (!prop.isEmpty() && !seen.contains(kPropXml))
        members.push_back({kPropXml, QString(), prop});
    return LxZipArchive::Create(target, members) ? TRUE : FALSE;
}

bool CLayoutPackage::ReadsObject()
{
    const PackageLimits::Bounds bounds = PackageLimits::Current();
    return ++objectsRead <= bounds.objects && cellsMade <= bounds.cells && !LxSymbolBudget::OperationRefused();
}

PackageLimits::Passed CLayoutPackage::PassedBound() const
{
    const PackageLimits::Bounds bounds = PackageLimits::Current();
    if (objectsRead > bounds.objects)
        return PackageLimits::Passed::Objects;
    if (cellsMade > bounds.cells)
        return PackageLimits::Passed::Cells;
    return m_bodyTooLarge ? PackageLimits::Passed::BodySize : PackageLimits::Passed::None;
}

BOOL CLayoutPackage::Load(const QString& path)
{
    if (tempFolder.isEmpty() || !xmlDocument)
        return FALSE;
    if (!UnzipParts(path, tempFolder))
        return FALSE;
    m_loadedFrom = path;
    LxXmlDocument::Limits limits;
    const PackageLimits::Bounds bounds = PackageLimits::Current();
    limits.maxBytes = bounds.xmlBytes;
    limits.maxElements = bounds.elements;
    limits.maxAttributes = PackageLimits::kMaxAttributes;
    limits.maxAttributesInAll = PackageLimits::kMaxAttributesInAll;
    // A missing or unreadable "prop.xml" leaves the properties as they are.
    const QString prop = tempFolder + QLatin1Char('/') + kPropXml;
    if (QFileInfo::exists(prop) && xmlDocument->LoadFile(prop, limits)) {
        xmlDocument->RemapNamespaces(&CLayoutPackage::CanonicalNamespace);
        ReadPropXml();
    }
    if (!xmlDocument->LoadFile(tempFolder + QLatin1Char('/') + kLabelXml, limits))
        return FALSE;
    xmlDocument->RemapNamespaces(&CLayoutPackage::CanonicalNamespace);
    ApplyReadingSettings();
    return TRUE;
}

void CLayoutPackage::ApplyReadingSettings()
{
    std::vector<std::pair<QString, QString>> selection;
    for (const char16_t* prefix : kReadingPrefixes) {
        const QString p = QString::fromUtf16(prefix);
        selection.emplace_back(p, prefixMap.value(p));
    }
    xmlDocument->SetSelectionNamespaces(std::move(selection));
    formatVersion = GetStringAttribute(QStringLiteral("version"), GetRootElement(), QStringLiteral("1.4"));
}

BOOL CLayoutPackage::UnzipParts(const QString& path, const QString& folder)
{
    // Only what the load reads: a part file waits until an object asks for it, so members
    // nobody reads cost nothing however large they claim to be.
    LxZipArchive::Limits limits;
    limits.maxMemberSize = PackageLimits::Current().xmlBytes;
    limits.maxTotalSize = 2 * limits.maxMemberSize;
    const bool extracted =
        LxZipArchive::ExtractMembers(path, folder, {kLabelXml, kPropXml}, limits, nullptr, &m_bodyTooLarge);
    return extracted ? TRUE : FALSE;
}

QString CLayoutPackage::ExtractPartFile(const QString& name)
{
    if (m_loadedFrom.isEmpty() || tempFolder.isEmpty() || name == kLabelXml || name == kPropXml ||
        !LxZipArchive::IsSafeMemberName(name))
        return QString();
    const QString path = tempFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    LxZipArchive::Limits limits;
    limits.maxMemberSize = PackageLimits::kMaxPartBytes;
    limits.maxTotalSize = PackageLimits::kMaxPartTotal - m_partBytes;
    if (limits.maxTotalSize <= 0 || !LxZipArchive::ExtractMembers(m_loadedFrom, tempFolder, {name}, limits))
        return QString();
    const QFileInfo extracted(path);
    if (!extracted.isFile())
        return QString();
    m_partBytes += extracted.size();
    return path;
}

QByteArray CLayoutPackage::ReadPart(const QString& name, bool keep)
{
    if (const auto kept = m_parts.constFind(name); kept != m_parts.constEnd())
        return *kept;
    QByteArray bytes;
    const QString path = ExtractPartFile(name);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        ++m_partReads;
        bytes = file.readAll();
        if (bytes.size() != file.size())
            bytes = QByteArray();
        else if (bytes.isNull())
            bytes = QByteArray("");
    }
    if (keep)
        m_parts.insert(name, bytes);
    return bytes;
}

bool CLayoutPackage::FindDerived(const QString& name, const QString& tag, QByteArray& value) const
{
    const auto kept = m_derived.constFind(name + QChar(0) + tag);
    if (kept == m_derived.constEnd())
        return false;
    value = *kept;
    return true;
}

void CLayoutPackage::KeepDerived(const QString& name, const QString& tag, const QByteArray& value)
{
    m_derived.insert(name + QChar(0) + tag, value);
}

void CLayoutPackage::WritePropXml()
{
    if (!xmlDocument)
        return;
    xmlDocument->Clear();
    LxXmlElement root = xmlDocument->CreateRoot(u"meta:properties", PropNamespace(PropNs::Meta));
    if (!root || !root.DeclareNamespace(u"dc", kDublinCoreURI) || !root.DeclareNamespace(u"dcterms", kDcTermsURI))
        return;
    for (const PropElement& e : kPropElements) {
        if (!AddTextElement(QString::fromUtf16(e.name), properties[e.property], root, PropNamespace(e.ns), FALSE))
            return;
    }
}

void CLayoutPackage::ReadPropXml()
{
    if (!xmlDocument)
        return;
    const QString meta = PropNamespace(PropNs::Meta);
    xmlDocument->SetSelectionNamespaces({{QStringLiteral("meta"), meta},
                                         {QStringLiteral("dc"), kDublinCoreURI},
                                         {QStringLiteral("dcterms"), kDcTermsURI}});
    const LxXmlElement root = xmlDocument->Root();
    if (!root || root.LocalName() != u"properties" || root.NamespaceURI() != meta)
        return;
    for (const PropElement& e : kPropElements)
        GetChildTextBstr(QString::fromUtf16(e.name), root, properties[e.property], 0, FALSE);
}

namespace {

// A stored time as prop.xml text: true UTC, or empty when the summary has none.
QString TimeText(uint64_t fileTime)
{
    return fileTime ? FormatXmlDateTime(LxFileTime::ToDateTime(fileTime)) : QString();
}

// The file time of a prop.xml date-time text; nothing for an empty or unreadable text.
std::optional<uint64_t> TextTime(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime value = ParseXmlDateTime(text);
    if (!value.isValid())
        return std::nullopt;
    return LxFileTime::FromDateTime(value);
}

int32_t LeadingInt32(const QString& text)
{
    const long v = LxNumber::StrToL(text);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

void CLayoutPackage::CollectProperties(CSummaryInfo& info)
{
    properties[propAppName] = info.GetAppName();
    properties[propTitle] = info.GetTitle();
    properties[propSubject] = info.GetSubject();
    properties[propCreator] = info.GetAuthor();
    properties[propKeyword] = info.GetKeywords();
    properties[propDescription] = info.GetComments();
    properties[propTemplate] = info.GetTemplate();
    properties[propModifiedBy] = info.GetLastAuthor();
    properties[propRevision] = info.GetRevision();

    // Whole minutes of the stored editing time plus the time since the document was opened,
    // counted here rather than read back from the translated "%lu min" text.
    const uint64_t now = LxFileTime::Now();
    const uint64_t session = now > info.GetOpenTime() ? now - info.GetOpenTime() : 0;
    properties[propEditTime] = LxNumber::FromUInt((info.GetEditTime() + session) / LxFileTime::TicksPerMinute);

    // The summary keeps UTC file times; they are written as they are, so a time saved in
    // summer time does not come back an hour off.
    properties[propLastPrinted] = TimeText(info.GetLastPrintedTime());
    properties[propCreated] = TimeText(info.GetCreatedTime());
    properties[propModified] = TimeText(info.GetLastSavedTime());

    properties[propPages] = info.GetPageCount();
    properties[propWords] = info.GetWordCount();
    properties[propCharacters] = info.GetCharCount();
    properties[propSecurity] = info.GetSecurity();
}

void CLayoutPackage::ApplyProperties(CSummaryInfo& info)
{
    info.SetAppName(properties[propAppName]);
    info.SetTitle(properties[propTitle]);
    info.SetSubject(properties[propSubject]);
    info.SetAuthor(properties[propCreator]);
    info.SetKeywords(properties[propKeyword]);
    info.SetComments(properties[propDescription]);
    info.SetTemplate(properties[propTemplate]);

    // Times that are missing or unreadable leave the summary's own.
    if (const auto t = TextTime(properties[propLastPrinted]))
        info.SetLastPrinted(*t);
    if (const auto t = TextTime(properties[propCreated]))
        info.SetCreated(*t);
    if (const auto t = TextTime(properties[propModified]))
        info.SetLastSaved(*t);

    info.SetLastAuthor(properties[propModifiedBy]);
    info.SetRevision(LxNumber::FromUInt(uint32_t(LeadingInt32(properties[propRevision]))));

    // Minutes to file-time units; a negative or absurd count must not wrap around.
    const long minutes = LxNumber::StrToL(properties[propEditTime]);
    const uint64_t maxMinutes = LxFileTime::Max / LxFileTime::TicksPerMinute;
    info.SetEditTime(minutes <= 0 ? 0 : uint64_t(minutes) > maxMinutes ? maxMinutes * LxFileTime::TicksPerMinute
                                                                      : uint64_t(minutes) * LxFileTime::TicksPerMinute);

    info.SetPageCount(LeadingInt32(properties[propPages]));
    info.SetWordCount(LeadingInt32(properties[propWords]));
    info.SetCharCount(LeadingInt32(properties[propCharacters]));
    info.SetSecurity(LeadingInt32(properties[propSecurity]));
}

BOOL RemoveFolderTree(const QString& path)
{
    if (path.isEmpty())
        return FALSE;
    // Only a real folder: removing through a link would delete what it points to.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FALSE;
    return QDir(path).removeRecursively() ? TRUE : FALSE;
}
