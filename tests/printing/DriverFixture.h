// Printer descriptions written for one test into a folder of its own, and a label printer
// with everything the driver layer reads: the private block with its extension, special tape,
// "Cut at end", forms, feeds and a colour table.
#pragma once

#include "printer/LxPrinterDescription.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

class DriverFixture {
public:
    DriverFixture() { LxPrinterDescription::SetFolders({m_dir.path()}); }
    ~DriverFixture() { LxPrinterDescription::SetFolders({}); }
    DriverFixture(const DriverFixture&) = delete;
    DriverFixture& operator=(const DriverFixture&) = delete;

    bool Write(const QString& file, const QByteArray& text) const
    {
        QFile f(m_dir.filePath(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    QString Path(const QString& file) const { return m_dir.filePath(file); }

    // A description of `name` with the given [Model] lines (none: a printer of another
    // maker), [Driver] lines, further sections and further [Printer] lines (its binding).
    bool Describe(const QString& file, const QByteArray& name, const QByteArray& model, const QByteArray& driver,
                  const QByteArray& rest, const QByteArray& printer = QByteArray()) const
    {
        QByteArray text = "[Printer]\nName=" + name + "\n" + printer + "[Driver]\n" + driver + "\n";
        if (!model.isNull())
            text += "[Model]\n" + model + "\n";
        return Write(file, text + rest);
    }

    static constexpr const char* kRich = "Quenral LX-900";
    // 300 x 300 and 300 x 600 dpi; continuous tapes 259 and 260 (type 16), the die-cut
    // 274, a cleaning sheet; a form; three feeds; colours and print length in the extension.
    // `printer` adds [Printer] lines, `name` and `file` make another printer of the model.
    bool WriteRich(const QByteArray& printer = QByteArray(), const QByteArray& name = kRich,
                   const QString& file = QStringLiteral("lx900.ini")) const
    {
        return Describe(file, name,
                        "Code=4X\nInfoFlags=0x04840010\nExtFlags=0x30\nFeeds=1:20,2:50,3:100\n"
                        "ColorTable=lx900-colors.ini\nPrintOrigin=10,20\nPrintableOffset=5,5\n",
                        "Resolutions=300x300,300x600\nResolution=300x300\nMinExtent=120,10\nMaxExtent=620,10000\n"
                        "Copies=50\nLandscapeAngle=90\n",
                        "[Media]\nId=259\nOrientation=portrait\nLength=1000\n"
                        "[Tape 1]\nId=259\nName=62mm\nWidth=620\nLength=10000\nMargins=30,0,30,0\n"
                        "[Tape 2]\nId=260\nName=62mm (16)\nWidth=620\nLength=10000\nMargins=30,0,30,0\nFlags=0x20\n"
                        "[Tape 3]\nId=274\nName=62mm x 29mm\nWidth=620\nLength=290\nMargins=15,15,15,15\nFlags=0x10\n"
                        "[Tape 4]\nId=256\nName=Cleaning\nWidth=620\nLength=1000\nFlags=0x100\n"
                        "[Form 1]\nId=400\nName=Shelf\nPaperId=259\nLength=500\n"
                        "[MediaTypes]\nlabels=0\ncontinuous=0\n",
                        printer) &&
               Write(QStringLiteral("lx900-colors.ini"),
                     "[Ink****]\n0=0 0 0 0 0 0 Black 0 ;Black;\n3=0 0 200 0 0 0 Blue 0 ;Blue;\n"
                     "7=10 20 30 0 0 0 Unlabelled 0\n"
                     "[Ink5834]\n3=0 0 255 0 0 0 DeepBlue 0 ;Deep blue;\n"
                     "[Paper****]\n0=255 255 255 0 0 0 White 0 ;White;\n2=255 255 0 0 0 0 Yellow 0 ;Yellow;\n"
                     "4=200 0 0 1 0 0 Red 0 ;Red;\n5=200 0 0 0 0 0 Red2 0 ;Red 2;\n"
                     "6=100 100 100 2 0 0 Grey 0 ;Grey;\n");
    }

private:
    QTemporaryDir m_dir;
};
