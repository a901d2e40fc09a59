// "Select a program" of the Useful, KZQ and Calibration menus lists what its group folder of
// an installed layout holds: every program and every subfolder, and no file that cannot run.
#include "launcher/Menus.h"

#include "../support/TestSupport.h"
#include "InstalledBuild.h"
#include "LauncherTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace fs = std::filesystem;

namespace {

// Checks the file dialog that a launcher menu item opens against a listing of the same folder
// taken straight from disk. Each case adds a subfolder, a runnable script and a plain file to an
// installed group folder, points the group's logical name at it and triggers the menu item. A
// handler set up beforehand reads the dialog's view and rejects the dialog, and the names are
// compared as sets afterwards. The cases of a suite share one installed prefix, so what they add
// stays until the suite ends.
class GroupDialog : public InstalledBuild {};

struct GroupCase {
    std::string name;
    int menu;  // -1: a title of the bar
    std::string item;
    std::string logical;
    std::string folder;  // of the installed layout
};
void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class GroupDialogs : public GroupDialog, public testing::WithParamInterface<GroupCase> {};

// The names the dialog's view shows in the folder it opened on, once the folder is read.
QStringList ShownNames(QFileDialog* dialog, std::size_t expected)
{
    auto* view = dialog->findChild<QListView*>("listView");
    if (!view) return {"(no list view)"};
    // Reads the model afresh on each call, below the view's root index, because the rows arrive
    // while events are processed.
    const auto names = [view] {
        QStringList shown;
        const QModelIndex root = view->rootIndex();
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(root); ++row) shown << model->index(row, 0, root).data().toString();
        return shown;
    };
    // If the entries never arrive, the wait ends and the shorter list makes the comparison fail.
    ProcessUntil([&] { return static_cast<std::size_t>(names().size()) >= expected; }, 10);
    // Anything the folder's reader brings in after the expected entries is shown as well.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ProcessUntil([&] { return std::chrono::steady_clock::now() > settled; }, 5);
    return names();
}

TEST_P(GroupDialogs, ListTheFoldersProgramsAndSubfolders)
{
    const GroupCase& c = GetParam();
    ASSERT_EQ(status, 0) << ReadWholeFile(prefix->path() / "install.log");
    const fs::path folder = prefix->path() / c.folder;
    fs::create_directories(folder / "older");
    WriteScript(folder / "MyTool", "exit 0\n");
    prefix->Write(c.folder + "/notes.txt", "not a program");

    // Taken from the disk after the three additions, so the programs the install put there count
    // too. For Kzq, which is installed empty, the set is just older, MyTool and "..".
    std::set<std::string> expected;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() ||
            (entry.is_regular_file() && (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none))
            expected.insert(name);
    }
    // directory_iterator leaves out "..", but the dialog shows it, so it is added by hand.
    expected.insert("..");  // the way up
    ASSERT_TRUE(expected.contains("older"));
    ASSERT_TRUE(expected.contains("MyTool"));
    ASSERT_FALSE(expected.contains("notes.txt"));

    TestWindow test;
    bool done = false;
    launcher::DefineName(c.logical, folder.string() + "/", done);
    launcher::DefineName("workdir", prefix->path().string() + "/", done);
    const fs::path saved = fs::current_path();
    QStringList shown;
    QString directory;
    // Must be in place before the item is triggered, since the dialog is read and closed from
    // inside this handler. Both results are copied out for the checks below.
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        directory = dialog->directory().absolutePath();
        shown = ShownNames(dialog, expected.size());
        dialog->reject();
    });
    QAction* item = nullptr;
    // For menu -1 the item is a title on the bar itself, such as "&KZQ"; otherwise it is looked up
    // inside that menu.
    const QList<QAction*> actions =
        c.menu < 0 ? test.window->menuBar()->actions() : test.window->MenuAt(c.menu)->actions();
    for (QAction* action : actions)
        if (action->text() == QString::fromStdString(c.item)) item = action;
    ASSERT_NE(item, nullptr) << c.item;
    item->trigger();
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(saved);

    EXPECT_EQ(directory.toStdString(), folder.string());
    std::set<std::string> got;
    for (const QString& name : shown) got.insert(name.toStdString());
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Installed, GroupDialogs,
    testing::Values(GroupCase{"PlotPrograms", 3, "&Plot programs", "USEFUL_PLOT", "UsefulPlot"},
                    GroupCase{"AnalyseCfgPrograms", 3, "&Analyse CFG programs", "USEFUL_ANALYZECFG",
                              "UsefulAnalyzeCfg"},
                    GroupCase{"Kzq", -1, "&KZQ", "KZQ_PROGRAMS", "Kzq"},
                    GroupCase{"Calibration", -1, "&Calibration", "CORRECT_PROGRAMS", "Correct"}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

}  // namespace
