// The file prompt's dialog: where it starts, the places it shows first, its filters.
#include "common/ModalDriver.h"
#include "platform/LxFilePrompt.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

TEST(LxFilePrompt, TheDialogStartsInTheFolderAndShowsThePlacesFirst)
{
    QTemporaryDir start, place;
    ASSERT_TRUE(start.isValid() && place.isValid());
    LxFileRequest request;
    request.title = QStringLiteral("Open");
    request.open = true;
    request.filters = {QStringLiteral("Layout (*.lbx)"), QStringLiteral("All Files (*)")};
    // The index counts from zero, so 1 picks the second filter, "All Files (*)".
    request.filterIndex = 1;
    request.directory = start.path();
    request.places = {place.path()};

    // The checks run while the dialog is open, so they are handed over before Ask is called.
    // Rejecting the dialog at their end lets Ask return, and its answer then counts as false.
    WhenModalShows<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));
        // Both sides are made canonical, because a temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
        ASSERT_FALSE(dialog->sidebarUrls().isEmpty());
        EXPECT_EQ(dialog->sidebarUrls().first(), QUrl::fromLocalFile(place.path()));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
        dialog->reject();
    });
    EXPECT_FALSE(LxFilePrompt::Ask(request));
}
