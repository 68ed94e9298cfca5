// What the address-label scenario and its benchmark share: a home of their own for the
// program, answers to its file prompts, the address layout made with the layout code and the
// end of a start as the end of the process would have it.
#pragma once

#include "addressbook/DBFrame.h"
#include "addressbook/DBViewEx.h"
#include "app/LxApp.h"
#include "app/MainFrame.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "platform/LxFilePrompt.h"
#include "printer/LxPrinterDescription.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "text/TextObj.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

// The contact columns the CSV file holds, named as the contact table's header names them.
inline const QStringList kColumns = {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Company"),
                              QStringLiteral("Street"),     QStringLiteral("City"),      QStringLiteral("Post Code"),
                              QStringLiteral("Country")};

inline QString CsvField(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The header line (kColumns) and the rows, comma-separated, in UTF-8.
inline bool WriteCsvFile(const QString& path, const std::vector<QStringList>& rows)
{
    QStringList lines{kColumns.join(QLatin1Char(','))};
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& v : row)
            fields << CsvField(v);
        lines << fields.join(QLatin1Char(','));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) > 0;
}

// The landed description of the label printer, copied into `folder` with `printerLines`
// added to its [Printer] section, made the only description the program sees.
inline bool SeedLabelPrinter(const QString& folder, const QByteArray& printerLines = QByteArray())
{
    QFile landed(QStringLiteral(CARDENO_SOURCE_DIR "/printer/models/quenral-lx620.ini"));
    if (!landed.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = landed.readAll();
    text.replace("[Printer]\n", "[Printer]\n" + printerLines);
    QFile seeded(folder + QStringLiteral("/quenral-lx620.ini"));
    if (!seeded.open(QIODevice::WriteOnly) || seeded.write(text) != text.size())
        return false;
    LxPrinterDescription::SetFolders({folder});
    return true;
}

// Acts on the next modal dialog of the class once it shows (the benchmark's stand-in for the
// tests' modal driver).
template <typename Dialog>
void AnswerNextModal(std::function<void(Dialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Clicks the command's item in the main window's menu, the menu opened first as a click on its
// title would; false, with nothing clicked, when the item is disabled.
inline bool ClickMenuItem(CMainFrame* frame, UINT id)
{
    QAction* item = frame->Commands().Action(id);
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>()) {
        if (menu->actions().contains(item))
            emit menu->aboutToShow();
    }
    if (!item->isEnabled())
        return false;
    item->trigger();
    QApplication::processEvents();
    return true;
}

inline bool Pump(const std::function<bool()>& done, int msecs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > msecs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A home of the test's own for the program: settings, data, runtime and cache folders, with
// the settings singletons started afresh. Everything is put back when it goes.
class ScenarioHome {
public:
    ScenarioHome()
    {
        for (const char* name : kVariables)
            m_saved.emplace_back(name, qgetenv(name));
        const QString root = m_dir.path();
        for (const char* sub : {"config", "data", "cache", "run", "tmp", "files"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/etc")));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
    }
    ~ScenarioHome()
    {
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString File(const QString& name) const { return m_dir.path() + QStringLiteral("/files/") + name; }

private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"};
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// Answers every file prompt with the next path of the list and notes what was asked.
class FileAnswers {
public:
    explicit FileAnswers(QStringList answers)
        : m_answers(std::move(answers)), m_previous(LxFilePrompt::SetHandler([this](LxFileRequest& request) {
              asked << (request.open ? QStringLiteral("open") : QStringLiteral("save"));
              if (m_answers.isEmpty())
                  return false;
              request.fileName = m_answers.takeFirst();
              return true;
          }))
    {
    }
    ~FileAnswers() { LxFilePrompt::SetHandler(std::move(m_previous)); }
    QStringList asked;

private:
    QStringList m_answers;
    LxFilePrompt::Handler m_previous;
};

inline void Command(UINT id)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainWnd()))
        frame->SendMessage(WM_COMMAND, id, 0);
}

// Ends the program as main() does (the frame goes, and with it the contact document it opened),
// then closes what the end of the process would take along, so that the next start in this
// process begins afresh.
inline void EndProgram(CLxApp& app)
{
    app.ExitInstance();
    if (CDocManager* documents = app.GetDocManager())
        documents->CloseAllDocuments(TRUE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The 62 x 29 mm die-cut label of the landed label printer description, and the address
// layout's two text objects on it (layout units: 1/720 inch).
constexpr int kDieCut62x29 = 274;
inline const RECT kNameRect(60, 60, 1700, 260);
inline const RECT kAddressRect(60, 300, 1700, 780);
// A text object for a preset field (the object's id names it), showing the field's name
// until a contact fills it in.
inline CTextObj* PresetText(const RECT& rect, int preset, int size)
{
    auto* text = new CTextObj(rect);
    text->m_nLock = 0;
    text->m_nID = preset;
    text->fontInfo.SetFaceName(u"DejaVu Sans");
    text->fontInfo.logFont.lfWeight = FW_NORMAL;
    text->fontInfo.SetSize(size);
    text->fontInfo.Resolve();
    WCHAR previous = 0xFFFF;
    for (QChar c : CLxObj::GetPresetName(preset)) {
        text->InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
    text->RecalcLayout(TRUE, TRUE, 0);
    return text;
}

// The address layout made with the layout code: Name (field 1) and Address (field 11) on the
// 62 x 29 mm label of the current printer.
inline bool WriteAddressLayout(const QString& path)
{
    CLxDoc doc;
    if (!doc.InitNewDocument(FALSE))
        return false;
    CLayoutPage* page = doc.GetCurrentPage();
    const DWORD change = page->sheet.SetAttribute(LxSheetAttr::Media, kDieCut62x29, TRUE, nullptr);
    page->sheet.SyncWithPrinter(change);
    for (CTextObj* text : {PresetText(kNameRect, 1, 120), PresetText(kAddressRect, 11, 80)}) {
        page->objects.AddTail(text);
        text->SetDocument(&doc);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return doc.SaveLbx(path, FALSE);
}

inline CDBViewEx* ContactView()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainWnd());
    auto* pane = frame ? dynamic_cast<CDBFrame*>(frame->GetContactPane()) : nullptr;
    return pane ? dynamic_cast<CDBViewEx*>(pane->GetContactView()) : nullptr;
}

