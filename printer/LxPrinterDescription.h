// A printer model description: the data file that stands for a printer's driver and the
// driver's information library. It is an INI file (LxIniFile); lengths are in 0.1 mm so that
// one description serves every resolution the printer offers, and the printer converts them
// to dots when it loads its tables.
//
//   [Printer]   Name (the printer's name), Driver, Port, Class (2 the maker's label printers,
//               1 other printers), and what the printer is bound to: Queue (a CUPS
//               destination) or Uri (an ipp or ipps printer); a printer bound to neither
//               prints to a PDF file
//   [Driver]    what the driver reports: Resolutions ("180x180,180x360"), Resolution (the
//               default one), MinExtent and MaxExtent ("across,along"), Copies, LandscapeAngle,
//               Color (1 for a colour device)
//   [Model]     what the maker's information library answers: Code (the family and model
//               characters, "4P"), InfoFlags and ExtFlags (the information and extended flag
//               words the model flags, options and default media kind derive from), InkCount
//               (asked only with information flag 0x1000000), Feeds ("code:margin,..."),
//               PrintOrigin and PrintableOffset ("x,y"), ColorTable (the colour-table file
//               beside the description); a description without it is a printer of another
//               maker (generic model)
//   [Media]     the driver's initial setting: Id, Orientation (portrait or landscape), Width
//               and Length (a size of its own, optional)
//   [Tape ...]  one section per tape or paper, in table order: Id, PaperId, Name, InchName,
//               Width, Length, Margins ("left,top,right,bottom"), Flags, LabelsAcross, and the
//               extras: ExtraFlags (added to the flags) with LabelRect ("x,y,width,height")
//   [Form ...]  the driver's forms, at most 20: Id, Name, Name2, PaperId (the paper id of its
//               tape), LabelsAcross, Length and Width
//
// Numbers are decimal or "0x" hexadecimal. Nothing read from a description is trusted: every
// value is range-checked and a value out of range counts as missing.
#pragma once

#include "platform/LxIniFile.h"
#include "platform/LxTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class LxPrinterDescription {
public:
    // Reads the file now.
    explicit LxPrinterDescription(const QString& path);
    // A description made in memory from sections of "key=value" lines (a queue of another
    // maker described by what its destination reports); its path is empty.
    static LxPrinterDescription FromSections(const QList<std::pair<QString, QStringList>>& sections);
    // The description as the printer of a CUPS queue its model was found behind: the queue's
    // name is the printer name, the queue is bound and where it prints is the port
    // (LxCupsDestination::Port).
    LxPrinterDescription BoundToQueue(const QString& queue, const QString& port) const;
    // The description that names its queue (Queue=), with where that queue prints as its port.
    LxPrinterDescription AtQueueDevice(const QString& port) const;

    // Folders searched for descriptions, in order: those set by SetFolders, else the
    // "printers" folder beside the program.
    static QStringList Folders();
    // An empty list returns to the default.
    static void SetFolders(const QStringList& folders);
    // Every readable description ("*.ini") of the folders, in folder order and then by file
    // name; of two descriptions of the same printer name the first counts.
    static QList<LxPrinterDescription> Installed();
    // The installed description of the printer name (compared without regard to case).
    static std::optional<LxPrinterDescription> Find(const QString& printerName);

    const QString& Path() const { return m_path; }
    // A description names its printer.
    bool IsValid() const { return !m_name.isEmpty(); }
    const QString& PrinterName() const { return m_name; }
    QString DriverName() const;
    QString PortName() const;
    // The CUPS destination and the IPP printer the description binds; empty when unbound.
    QString Queue() const;
    QString Uri() const;
    // Bound to neither a queue nor an IPP printer: its jobs go to PDF files.
    bool PrintsToFile() const;
    // The description names its queue or its IPP printer itself (a queue found by its make
    // and model does not count).
    bool NamesItsDestination() const;
    // The make and model of a queue names this printer or its driver (case does not count),
    // maybe followed by what the scheduler adds after a space or a comma.
    bool IsModelOf(const QString& makeAndModel) const;
    // 2 for the maker's label printers, 1 for others.
    int PrinterClass() const;
    // The description carries a model block (the maker's information library).
    bool HasModel() const;
    // The model code of [Model] "Code"; 0 when missing or malformed.
    DWORD ModelCode() const;

    std::optional<QString> Text(const QString& section, const QString& key) const;
    // A whole decimal or "0x" hexadecimal number within [min, max].
    std::optional<int64_t> Number(const QString& section, const QString& key, int64_t min, int64_t max) const;
    // Exactly `count` numbers separated by commas, each within [min, max].
    bool Numbers(const QString& section, const QString& key, int count, int64_t min, int64_t max, int64_t* out) const;
    // "AxB" pairs separated by commas; nothing when any pair is malformed or out of range.
    std::optional<QList<SIZE>> Sizes(const QString& section, const QString& key, int min, int max) const;
    // The "[Tape ...]" and "[Form ...]" sections in file order.
    QStringList TapeSections() const;
    QStringList FormSections() const;

    // The size of a "[Tape ...]" section in 0.1 mm; nothing when the id, the size or the
    // margins are missing or out of range, or when the margins leave nothing to print on.
    struct TapeGeometry {
        WORD id = 0;
        LONG width = 0;
        LONG length = 0;
        RECT margins;  // left, top, right, bottom
    };
    std::optional<TapeGeometry> Tape(const QString& section) const;

    // Parses "AxB".
    static std::optional<SIZE> ParseSize(QStringView text, int min, int max);
    static std::optional<int64_t> ParseNumber(QStringView text, int64_t min, int64_t max);

private:
    QStringList SectionsStartingWith(const QString& prefix) const;

    QString m_path;
    LxIniFile m_ini;
    QString m_name;
    // Set for a description bound to a queue by its make and model.
    QString m_modelName;
    QString m_boundQueue;
    // The device of its queue, for a description bound to one or naming one.
    QString m_boundPort;
};
