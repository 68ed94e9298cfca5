// The layout tree and the thumbnail list: rebuilding a tree of 20 categories of 50 files,
// one thumbnail (open, field captions, drawing), and scrolling through 100 thumbnails whose
// bitmaps are cached. Uses the shipped layout styles the build writes beside the program.
#include <benchmark/benchmark.h>
#include "app/LayoutFileView.h"
#include "app/LxTreeView.h"
#include "layout/LxDoc.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/framework/MultiCell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Spells out the same company and program names that Sandbox gives LxProfile through
// SetRegistryKey and SetProfileName. Change them together, or the values written under this key
// and the profile will no longer share one place.
const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// Settings in a folder of their own, the user's layout-style folder registered there.
struct Sandbox {
    Sandbox()
    {
        // Both variables are set before the two instances are reset, so that settings looked up
        // afterwards come from the temporary folder. The second one redirects the system-wide
        // configuration folders, which could otherwise still supply values from the machine.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/etc")));
        LxRegistry::ResetInstance();
        LxProfile::ResetInstance();
        LxProfile::Instance().SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        LxProfile::Instance().SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        resources.LoadFromProgramFolder();
        resources.Install();
        QDir().mkpath(User());
        LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"),
                                           QStringLiteral("Default"), User());
    }
    QString User() const { return dir.path() + QStringLiteral("/user"); }
    // A shipped style beside the program.
    static QString Shipped()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/LayoutStyle/Label/Address 24mm/Name and Address.lbx");
    }
    QTemporaryDir dir;
    LxResourceLibrary resources;
};

// Made on the first call, from inside a benchmark, and shared by all of them. Its folder lasts
// until the program ends, so files one benchmark leaves there are still present for the next.
Sandbox& Box()
{
    static Sandbox box;
    return box;
}

// The benchmark library may call this function several times while it settles on an iteration
// count. Repeating the set-up is harmless: mkpath accepts folders that exist, and opening for
// writing just empties the same 20 x 50 = 1,000 files again.
void BM_Populate(benchmark::State& state)
{
    Sandbox& box = Box();
    const QString root = box.User() + QStringLiteral("/tree");
    QDir().mkpath(root);
    for (int c = 0; c < 20; ++c) {
        const QString category = root + QStringLiteral("/Category %1").arg(c);
        QDir().mkpath(category);
        for (int f = 0; f < 50; ++f) {
            QFile file(category + QStringLiteral("/Layout %1.lbx").arg(f));
            file.open(QIODevice::WriteOnly);
        }
    }
    // Points the shared style setting at the generated tree before the view is created; the write
    // after the loop puts the user's folder back, since the setting outlives this function.
    LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"),
                                       QStringLiteral("Default"), root);
    CLxTreeView tree;
    for (auto _ : state)
        tree.Populate();
    LxRegistry::Instance().WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"),
                                       QStringLiteral("Default"), box.User());
}
BENCHMARK(BM_Populate)->Unit(benchmark::kMillisecond);

void BM_OneThumbnail(benchmark::State& state)
{
    // Called only for its effect: the first call installs the resources and the settings folder.
    Box();
    if (!QFileInfo::exists(Sandbox::Shipped())) {
        state.SkipWithError("the shipped styles were not built");
        return;
    }
    const QString folder = QFileInfo(Sandbox::Shipped()).absolutePath();
    const QString name = QFileInfo(Sandbox::Shipped()).fileName();
    CLayoutFileView list;
    list.FillFromFolder(&folder, &name);
    DRAWITEMSTRUCT dis;
    // The item drawn is whatever the list has selected after the fill, so this relies on
    // FillFromFolder selecting the file whose name it was given.
    dis.itemID = UINT(list.GetCurSel());
    dis.rcItem = RECT(0, 0, 160, 120);
    for (auto _ : state) {
        QImage image = list.RenderThumbnail(&dis);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_OneThumbnail)->Unit(benchmark::kMillisecond);

// 100 files in 2 columns: 50 rows, two per page; every cell drawn once before timing.
void BM_ScrollThroughCachedThumbnails(benchmark::State& state)
{
    Sandbox& box = Box();
    if (!QFileInfo::exists(Sandbox::Shipped())) {
        state.SkipWithError("the shipped styles were not built");
        return;
    }
    const QString folder = box.User() + QStringLiteral("/scroll");
    QDir().mkpath(folder);
    // Numbers are padded to three digits, "Style 000" to "Style 099", so that order by name is
    // also order by number. QFile::copy does not overwrite, so a repeated call of this function
    // keeps the copies already there.
    for (int i = 0; i < 100; ++i)
        QFile::copy(Sandbox::Shipped(), folder + QStringLiteral("/Style %1.lbx").arg(i, 3, 10, QLatin1Char('0')));
    QWidget host;
    host.resize(400, 300);
    // The list belongs to host once setParent has run, and host deletes it when it goes out of
    // scope, so there is no delete here.
    auto* list = new CLayoutFileView;
    list->setParent(&host);
    list->setGeometry(0, 0, 356, 260);
    list->FillFromFolder(&folder, nullptr);
    host.show();
    // Each step paints the list as the screen would get it.
    auto scrollThrough = [list] {
        list->OnVScroll(SB_TOP, 0);
        // Scrolling alone would only schedule a repaint for the event loop, which does not run
        // here. Grabbing draws the list at once, giving 51 paintings a pass: one at the top and
        // one after each line down.
        benchmark::DoNotOptimize(list->grab());
        for (int row = 0; row < 50; ++row) {
            list->OnVScroll(SB_LINEDOWN, 0);
            benchmark::DoNotOptimize(list->grab());
        }
    };
    // This untimed pass fills the bitmap cache. The check after it makes sure all 100 thumbnails
    // have been rendered, so that no first drawing slips into the timed passes.
    scrollThrough();
    for (int i = 0; i < 100; ++i) {
        if (list->GetThumbState(i) != CLayoutFileView::ThumbState::Rendered) {
            state.SkipWithError("a thumbnail was not drawn");
            return;
        }
    }
    for (auto _ : state)
        scrollThrough();
}
BENCHMARK(BM_ScrollThroughCachedThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace
