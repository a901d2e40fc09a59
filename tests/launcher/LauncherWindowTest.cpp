// The launcher's window: frame, text pane and prompt line, the seven menus, message boxes,
// the open-file dialog and the items that start programs (started scripts write what they
// received to a log).
#include "launcher/Menus.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <atomic>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives the texts in list order with their ampersands kept, so a comparison checks the order, the
// wording and the mnemonic letters at once.
QStringList Titles(const QList<QAction*>& actions)
{
    QStringList titles;
    for (QAction* action : actions) titles << action->text();
    return titles;
}

// Finds an item by its exact text, ampersand included. A negative menu searches the titles of the
// bar, which is the way to reach "&KZQ" and "&Calibration": they have no menu behind them, so
// MenuAt gives null for them. A text that is not found records a failure and gives nullptr.
QAction* Item(launcher::LauncherWindow& window, int menu, const QString& text)
{
    const QList<QAction*> actions =
        menu < 0 ? window.menuBar()->actions() : window.MenuAt(menu)->actions();
    for (QAction* action : actions)
        if (action->text() == text) return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Sets a launcher name for the tests that follow the call. The flag is there because DefineName
// takes it; its value is dropped.
void Define(const std::string& name, const std::string& value)
{
    bool done = false;
    launcher::DefineName(name, value, done);
}

// Gives an empty string when getcwd fails. Below the root the result has no slash at its end, so
// the tests add one before they compare it with names such as workdir.
std::string CurrentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

TEST(LauncherWindow, FrameTextPaneAndPromptLine)
{
    TestWindow test;
    launcher::LauncherWindow& window = *test.window;
    EXPECT_EQ(window.windowTitle(), "HVZP Programs");
    EXPECT_EQ(window.geometry(), QRect(20, 20, 600, 200));
    EXPECT_TRUE(window.Pane()->isReadOnly());
    EXPECT_FALSE(window.PromptLine()->isReadOnly());
    // The start-up names the text window.
    CurrentWindowRunTime().ConfigureTextWindow({"HVZ Programs Info", 0});
    // The heading is waited for and then compared, so a heading that never changes fails with the
    // text found in its place.
    ProcessUntil([&] { return window.Heading()->text() == "HVZ Programs Info"; });
    EXPECT_EQ(window.Heading()->text(), "HVZ Programs Info");
}

TEST(LauncherWindow, MenusInBarOrderWithTheirItems)
{
    TestWindow test;
    launcher::LauncherWindow& window = *test.window;
    EXPECT_EQ(Titles(window.menuBar()->actions()),
              QStringList({"&File", "&Edit", "&Correct", "&Useful", "&KZQ", "&Calibration", "&Help"}));
    // The row number is the menu number. An empty row marks a title that is itself the command, as
    // with menus 4 and 5.
    const std::vector<QStringList> items{
        {"&Directory", "&Options", "Command &prompt", "&Run command file", "&Exit"},
        {"*.* &File", "&Templates", "T&ables", "Select te&xt", "Select &graphics", "Select &all", "&Copy", "&Paste",
         "C&lear paste"},
        {"Raw&Gather", "&T3X5Gather", "&Correct", "Raw&Merge"},
        {"&DATA programs", "&CFG programs", "&Analyse CFG programs", "Analyse &SCFG programs", "&Plot programs",
         "&User programs"},
        {},
        {},
        {"&Documentation", "&About"}};
    for (int menu = 0; menu < 7; ++menu) {
        SCOPED_TRACE(menu);
        if (items[menu].isEmpty()) {
            // The title itself is the command.
            EXPECT_EQ(window.MenuAt(menu), nullptr);
            EXPECT_EQ(window.menuBar()->actions()[menu]->menu(), nullptr);
            continue;
        }
        // Fatal on purpose: the next line dereferences the menu.
        ASSERT_NE(window.MenuAt(menu), nullptr);
        EXPECT_EQ(Titles(window.MenuAt(menu)->actions()), items[menu]);
    }
    EXPECT_FALSE(Item(window, 1, "Select &graphics")->isEnabled());
    EXPECT_TRUE(Item(window, 1, "Select &all")->isEnabled());
}

// A command thread inserts and removes "&Cancel command file" through the window thread.
TEST(LauncherWindow, CancelItemComesAndGoesFromAnotherThread)
{
    TestWindow test;
    launcher::LauncherWindow& window = *test.window;
    int clicks = 0;
    bool inserted = false;
    bool outOfRange = true;
    // Set as the last act of the thread. The window thread must go on processing events until
    // then, because the insertion is carried out there; joining first would leave both threads
    // waiting. The plain bools are read only after the join.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        // Positions count from 1 and the new item goes in front of the one that holds the
        // position. "&Exit" is fifth of five, so position 5 puts the new item before it, at index
        // 4 of the action list. Position 9 lies past the six items then present and is refused.
        inserted = CurrentWindowRunTime().InsertMenuItem(0, 5, "&Cancel command file", [&](bool) { ++clicks; });
        outOfRange = CurrentWindowRunTime().InsertMenuItem(0, 9, "x", [](bool) {});
        done = true;
    });
    ProcessUntil([&] { return done.load(); });
    thread.join();
    EXPECT_TRUE(inserted);
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(Titles(window.MenuAt(0)->actions()), QStringList({"&Directory", "&Options", "Command &prompt",
                                                                 "&Run command file", "&Cancel command file", "&Exit"}));
    // The routine has run by the time trigger returns, so the count is read without waiting.
    window.MenuAt(0)->actions()[4]->trigger();
    EXPECT_EQ(clicks, 1);
    bool removed = false;
    // Must be cleared before the second thread starts. Left true, it would end the wait at once,
    // and the join would stop the event processing that the removal needs.
    done = false;
    std::thread remover([&] {
        removed = CurrentWindowRunTime().RemoveMenuItem(0, 5);
        done = true;
    });
    ProcessUntil([&] { return done.load(); });
    remover.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(Titles(window.MenuAt(0)->actions()),
              QStringList({"&Directory", "&Options", "Command &prompt", "&Run command file", "&Exit"}));
    EXPECT_FALSE(CurrentWindowRunTime().RemoveMenuItem(4, 1));  // the KZQ title has no items
}

TEST(LauncherWindow, PromptLineFeedsTheReadingThreadAndEchoes)
{
    TestWindow test;
    launcher::LauncherWindow& window = *test.window;
    std::vector<std::string> lines;
    // Counts the lines taken by the reader and goes up only after the next prompt has been
    // written. The vector of lines belongs to the reader until the join.
    std::atomic<int> read{0};
    std::thread reader([&] {
        std::string line;
        // Ends after two lines, or sooner when ReadTextLine reports that there is no more input.
        for (int i = 0; i < 2 && CurrentWindowRunTime().ReadTextLine(line); ++i) {
            lines.push_back(line);
            CurrentWindowRunTime().WriteText(" > ");
            ++read;
        }
    });
    CurrentWindowRunTime().WriteText(" > ");
    QTest::keyClicks(window.PromptLine(), "  RawGather a b ");
    QTest::keyClick(window.PromptLine(), Qt::Key_Return);
    // Both conditions are needed: the counter moves on the reader's thread, while the pane shows
    // the text on the window thread. The first prompt gives one '>', and the prompt after the
    // first line gives the second.
    ProcessUntil([&] { return read == 1 && window.Pane()->toPlainText().count('>') == 2; });
    QTest::keyClicks(window.PromptLine(), "exit");
    QTest::keyClick(window.PromptLine(), Qt::Key_Return);
    ProcessUntil([&] { return read == 2 && window.Pane()->toPlainText().count('>') == 3; });
    reader.join();
    EXPECT_EQ(lines, (std::vector<std::string>{"  RawGather a b ", "exit"}));
    // The pieces are the prompt " > ", the typed line with its leading and trailing blanks and a
    // newline, the prompt, "exit" with a newline, and the last prompt. Blanks are neither trimmed
    // from the echo nor from the line handed to the reader.
    EXPECT_EQ(window.Pane()->toPlainText(), " >   RawGather a b \n > exit\n > ");
    EXPECT_TRUE(window.PromptLine()->text().isEmpty());
    // Nothing reads on the window thread itself.
    std::string line;
    EXPECT_FALSE(CurrentWindowRunTime().ReadTextLine(line));
    // After the end of input a read on another thread returns false instead of waiting. The join
    // below can therefore stand without any event processing.
    window.EndInput();
    std::thread ended([&] { EXPECT_FALSE(CurrentWindowRunTime().ReadTextLine(line)); });
    ended.join();
}

TEST(LauncherWindow, EditMenuSelectsCopiesAndPastes)
{
    TestWindow test;
    launcher::LauncherWindow& window = *test.window;
    window.AppendText("line one\nline two");
    Item(window, 1, "Select te&xt")->trigger();
    // Qt separates the lines of a selection with U+2029 and not with a newline, while the
    // clipboard text further down has the plain newline.
    EXPECT_EQ(window.Pane()->textCursor().selectedText(), QString("line one") + QChar(0x2029) + "line two");
    // Moving the cursor drops the selection, so "Select &all" has to make a new one for the copy
    // to work.
    window.Pane()->moveCursor(QTextCursor::End);
    Item(window, 1, "Select &all")->trigger();
    Item(window, 1, "&Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "line one\nline two");
    // Replaces what was just copied, so the prompt line can only get "RawMerge" from the clipboard
    // as it stands at the paste.
    QApplication::clipboard()->setText("RawMerge");
    Item(window, 1, "&Paste")->trigger();
    EXPECT_EQ(window.PromptLine()->text(), "RawMerge");
    Item(window, 1, "C&lear paste")->trigger();
    EXPECT_TRUE(window.PromptLine()->text().isEmpty());
}

// One row pairs a request (buttons and icon) and the button to press with the answer and the look
// expected from Qt. The button list is compared in order. The name becomes the end of the test's
// name.
struct BoxCase {
    const char* name;
    MessageButtons buttons;
    MessageIcon icon;
    QMessageBox::StandardButton pressed;
    MessageAnswer answer;
    QMessageBox::Icon shownIcon;
    QList<QMessageBox::StandardButton> shownButtons;
};

class MessageBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, ShowButtonsAndIconAndAnswerWhatWasPressed)
{
    const BoxCase& c = GetParam();
    TestWindow test;
    // The same box is asked for twice, first on the window thread itself and then from a worker,
    // since callers may be on either.
    for (bool fromThread : {false, true}) {
        SCOPED_TRACE(fromThread);
        // A new list for each pass, so that exactly one box is expected in it both times.
        auto seen = std::make_shared<std::vector<SeenBox>>();
        // The answer has to be arranged before the question: on the window thread the call does
        // not return until the box is closed.
        AnswerBox(c.pressed, seen);
        MessageAnswer answer{};
        auto ask = [&] { answer = CurrentWindowRunTime().AskMessageBox("Program error", "HVZ Programs", c.buttons, c.icon); };
        if (fromThread) {
            std::atomic<bool> done{false};
            std::thread thread([&] {
                ask();
                done = true;
            });
            // The worker waits for its answer while the box is shown by this thread, so events
            // must be processed before the join.
            ProcessUntil([&] { return done.load(); });
            thread.join();
        } else {
            ask();
        }
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(seen->size(), 1u);
        EXPECT_EQ((*seen)[0].caption, "HVZ Programs");
        EXPECT_EQ((*seen)[0].text, "Program error");
        EXPECT_EQ((*seen)[0].icon, c.shownIcon);
        EXPECT_EQ((*seen)[0].buttons, c.shownButtons);
    }
}

// Stop is shown as Critical, Exclamation as Warning and None without an icon. The two-button sets
// appear once for each button, so both answers are covered. GoogleTest needs the names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Window, MessageBoxes,
    testing::Values(
        BoxCase{"OkStop", MessageButtons::Ok, MessageIcon::Stop, QMessageBox::Ok, MessageAnswer::Ok,
                QMessageBox::Critical, {QMessageBox::Ok}},
        BoxCase{"OkExclamation", MessageButtons::Ok, MessageIcon::Exclamation, QMessageBox::Ok, MessageAnswer::Ok,
                QMessageBox::Warning, {QMessageBox::Ok}},
        BoxCase{"OkCancelOk", MessageButtons::OkCancel, MessageIcon::None, QMessageBox::Ok, MessageAnswer::Ok,
                QMessageBox::NoIcon, {QMessageBox::Ok, QMessageBox::Cancel}},
        BoxCase{"OkCancelCancel", MessageButtons::OkCancel, MessageIcon::None, QMessageBox::Cancel,
                MessageAnswer::Cancel, QMessageBox::NoIcon, {QMessageBox::Ok, QMessageBox::Cancel}},
        BoxCase{"YesNoYes", MessageButtons::YesNo, MessageIcon::None, QMessageBox::Yes, MessageAnswer::Yes,
                QMessageBox::NoIcon, {QMessageBox::Yes, QMessageBox::No}},
        BoxCase{"YesNoNo", MessageButtons::YesNo, MessageIcon::None, QMessageBox::No, MessageAnswer::No,
                QMessageBox::NoIcon, {QMessageBox::Yes, QMessageBox::No}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// The filters are pairs of a label and a pattern list separated by semicolons; expected holds the
// Qt form, one string for each pair.
struct FilterCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> filters;
    QStringList expected;
};

class DialogFilters : public testing::TestWithParam<FilterCase> {};

// The pattern list goes in parentheses after the label, with blanks for semicolons: "*.raw;*.sum"
// becomes "(*.raw *.sum)". Parentheses already in the label stay. "*.*" turns into "*", because in
// Qt it would leave out names without a dot, and an empty pattern also gives "*".
TEST_P(DialogFilters, BecomeQtNameFilters) { EXPECT_EQ(launcher::NameFilters(GetParam().filters), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Window, DialogFilters,
    testing::Values(
        FilterCase{"RawData",
                   {{"Raw data Files(*.raw,*.sum)", "*.raw;*.sum"}, {"All Files(*.*)", "*.*"}},
                   {"Raw data Files(*.raw,*.sum) (*.raw *.sum)", "All Files(*.*) (*)"}},
        FilterCase{"OnePattern", {{"Parameter Files(*.prm)", "*.prm"}}, {"Parameter Files(*.prm) (*.prm)"}},
        FilterCase{"CommandFiles",
                   {{"Com Files(*.com,*.bat)", "*.com;*.bat"}},
                   {"Com Files(*.com,*.bat) (*.com *.bat)"}},
        FilterCase{"EmptyPattern", {{"Program Files", ""}}, {"Program Files (*)"}},
        FilterCase{"None", {}, {}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(LauncherWindow, FileDialogStartsWhereAskedAndGivesThePath)
{
    TestWindow test;
    TempDirectory dir;
    dir.Write("run12.raw", "x");
    dir.Write("run13.sum", "x");
    // The canonical form is used because the temporary directory may be reached through a symbolic
    // link, and the paths below are compared as text.
    const QString base = QString::fromStdString(fs::canonical(dir.path()).string());
    FileDialogRequest request;
    request.title = "Select a file in desired RAW data directory";
    request.filters = {{"Raw data Files(*.raw,*.sum)", "*.raw;*.sum"}, {"All Files(*.*)", "*.*"}};
    request.initialDirectory = base.toStdString() + "/";
    request.initialName = base.toStdString() + "/run12.raw";
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    // Arranged beforehand, since ShowOpenFileDialog returns only when the dialog has been
    // answered.
    AnswerFileDialog(base + "/run13.sum", seen);
    const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
    ASSERT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.path, base.toStdString() + "/run13.sum");
    // The directory length counts the slash at its end, hence the 1. The base length leaves out
    // the extension: "run13" gives 5.
    EXPECT_EQ(chosen.directoryLength, base.size() + 1);
    EXPECT_EQ(chosen.baseLength, 5);
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, "Select a file in desired RAW data directory");
    EXPECT_EQ((*seen)[0].directory, base);
    // The initial name is a full path and arrives in the dialog as the selected file. The
    // directory was given with a slash at its end but is reported without one.
    EXPECT_EQ((*seen)[0].selected, QStringList{base + "/run12.raw"});
    EXPECT_EQ((*seen)[0].filters,
              QStringList({"Raw data Files(*.raw,*.sum) (*.raw *.sum)", "All Files(*.*) (*)"}));
    EXPECT_TRUE((*seen)[0].nonNative);
    // An ordinary file dialog does not restrict the list to executables; the dialogs that choose a
    // program do, as the group tests check.
    EXPECT_FALSE((*seen)[0].filter & QDir::Executable);

    // A blank title is "Select a file"; a cancel chooses nothing.
    request.title.clear();
    // An empty path stands for a cancel.
    AnswerFileDialog("", seen);
    const FileDialogResult cancelled = CurrentWindowRunTime().ShowOpenFileDialog(request);
    EXPECT_FALSE(cancelled.chosen);
    EXPECT_EQ(cancelled.directoryLength, 0);
    EXPECT_EQ(cancelled.baseLength, 0);
    // The list is added to and not replaced, so the second dialog is at index 1.
    EXPECT_EQ((*seen)[1].title, "Select a file");
}

// The items that start programs; the programs are scripts that log their arguments and
// their directory.
class MenuStarts : public testing::Test {
protected:
    void SetUp() override
    {
        // Ends in a slash, so names can be appended directly and directory values have the form
        // the launcher keeps.
        base = fs::canonical(dir.path()).string() + "/";
        fs::create_directories(base + "work");
        fs::create_directories(base + "docs");
        fs::create_directories(base + "with blanks");
        fs::create_directories(base + "group");
        fs::create_directories(base + "bin");
        dir.Write("with blanks/a file.txt", "text");
        dir.Write("docs/guide.pdf", "pdf");
        dir.Write("group/notes.txt", "not a program");
        Logger(base + "editor", "editor.log");
        Logger(base + "reader", "reader.log");
        Logger(base + "group/Tool", "tool.log");
        Logger(base + "bin/RawGather", "rawgather.log");
        Define("workdir", base + "work/");
        Define("EDIT", base + "editor");
        Define("ACROBAT", base + "reader");
        Define("HVZP_DOCUMENTATION", base + "docs/");
        // This directory is deliberately not created; the templates test depends on that.
        Define("HVZP_TEMPLATES", base + "missing/");
        Define("USER_PROGRAMS", base + "group/");
        Define("KZQ_PROGRAMS", base + "group/");
        Define("CORRECT_PROGRAMS", base + "group/");
        // The test's own bin comes first, so RawGather is found there. The system directories stay
        // because the scripts call tools such as mv and sleep.
        Define("PATH", base + "bin:/usr/bin:/bin");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        WriteFakeTerminal(dir / "terminal");
        Define("TERMINAL", base + "terminal");
        // The menu items change the directory of the whole process, so the old one is kept for
        // TearDown.
        saved = CurrentDirectory();
    }
    // Goes back to the directory held before the test. This happens before the members are
    // destroyed, so the process has left the temporary directory by then. A chdir that fails is
    // passed over.
    void TearDown() override
    {
        if (::chdir(saved.c_str()) != 0) {
        }
    }
    // Writes a script that logs its directory on the first line and then each argument in brackets
    // on a line of its own. A path with a blank thus shows as one bracketed line if it came as one
    // argument. A start without arguments leaves the directory line alone.
    void Logger(const std::string& path, const std::string& log)
    {
        // The log is written under another name and then renamed, because Log waits only for the
        // file to exist and could otherwise read half of it. The paths stand in single quotes, so
        // they must not contain one.
        WriteScript(path, "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + base + log + ".part' && mv '" +
                              base + log + ".part' '" + base + log + "'\n");
    }
    // The started program runs on its own, so the log may come after the menu item has returned;
    // the wait is limited to 20 seconds.
    std::string Log(const std::string& name)
    {
        EXPECT_TRUE(AppearsWithin(base + name)) << name;
        return ReadWholeFile(base + name);
    }

    TestWindow test;
    TempDirectory dir;
    std::string base;
    std::string saved;
};

TEST_F(MenuStarts, EditorGetsTheChosenPathUnquotedInItsDirectory)
{
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    AnswerFileDialog(QString::fromStdString(base + "with blanks/a file.txt"), seen);
    Item(*test.window, 1, "*.* &File")->trigger();
    // The editor runs in the directory of the chosen file, and the blank in the path does not
    // split it or bring quotes with it.
    EXPECT_EQ(Log("editor.log"), base + "with blanks\n[" + base + "with blanks/a file.txt]\n");
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, "Select a file");
    EXPECT_EQ((*seen)[0].directory.toStdString() + "/", base + "work/");
    EXPECT_EQ((*seen)[0].filters, QStringList{"All Files (*)"});
    // Only the editor runs in the file's directory; the launcher itself is in the working
    // directory afterwards.
    EXPECT_EQ(CurrentDirectory() + "/", base + "work/");
    // The second dialog offers the first choice.
    AnswerFileDialog("", seen);
    Item(*test.window, 1, "*.* &File")->trigger();
    EXPECT_EQ((*seen)[1].selected, QStringList{QString::fromStdString(base + "with blanks/a file.txt")});
}

// An editor taken from $VISUAL may carry arguments: they go before the file, without a shell.
TEST_F(MenuStarts, AnEditorWithItsOwnArgumentsGetsThemBeforeTheFile)
{
    // The text is split at blanks and nothing more. The two blanks give no empty argument, and
    // '$HOME' arrives with its quotes and dollar sign, which a shell would have removed or
    // expanded.
    Define("EDIT", base + "editor  -f '$HOME'");
    AnswerFileDialog(QString::fromStdString(base + "with blanks/a file.txt"));
    Item(*test.window, 1, "*.* &File")->trigger();
    EXPECT_EQ(Log("editor.log"), base + "with blanks\n[-f]\n['$HOME']\n[" + base + "with blanks/a file.txt]\n");
}

// The name for the templates points to a directory that does not exist. The dialog must still
// open, and the editor starts in the directory of whatever file is chosen, here docs.
TEST_F(MenuStarts, TemplatesInAMissingDirectoryStillStartTheEditor)
{
    AnswerFileDialog(QString::fromStdString(base + "docs/guide.pdf"));
    Item(*test.window, 1, "&Templates")->trigger();
    EXPECT_EQ(Log("editor.log"), base + "docs\n[" + base + "docs/guide.pdf]\n");
}

// The reader is started in the same way as the editor: in the document's directory, with the full
// path as its one argument.
TEST_F(MenuStarts, DocumentationOpensInTheReader)
{
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    AnswerFileDialog(QString::fromStdString(base + "docs/guide.pdf"), seen);
    Item(*test.window, 6, "&Documentation")->trigger();
    EXPECT_EQ(Log("reader.log"), base + "docs\n[" + base + "docs/guide.pdf]\n");
    EXPECT_EQ((*seen)[0].title, "Select a document");
    EXPECT_EQ((*seen)[0].directory.toStdString() + "/", base + "docs/");
    EXPECT_EQ((*seen)[0].filters, QStringList{"Documentation Files (*)"});
}

TEST_F(MenuStarts, AnEditorThatCannotStartIsAProgramError)
{
    Define("EDIT", base + "no-such-editor");
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    AnswerFileDialog(QString::fromStdString(base + "docs/guide.pdf"));
    // Both answers are arranged before the trigger, the dialog's and then that of the error box
    // which follows it.
    AnswerBox(QMessageBox::Ok, boxes);
    Item(*test.window, 1, "T&ables")->trigger();
    ProcessUntil([&] { return !boxes->empty(); });
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].text, "Program error");
    EXPECT_EQ((*boxes)[0].caption, "HVZ Programs");
    EXPECT_EQ((*boxes)[0].icon, QMessageBox::Critical);
    // The directory changed for the start is put back even when the start fails.
    EXPECT_EQ(CurrentDirectory() + "/", base + "work/");
}

TEST_F(MenuStarts, ACancelledDialogStartsNothingAndShowsNothing)
{
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    AnswerFileDialog("");
    Item(*test.window, 3, "&User programs")->trigger();
    AnswerFileDialog("");
    Item(*test.window, 1, "*.* &File")->trigger();
    // Nothing can be waited for when nothing should happen, so a program started by mistake gets a
    // short time to leave its log.
    QTest::qWait(200);
    EXPECT_TRUE(boxes->empty());
    EXPECT_FALSE(fs::exists(base + "tool.log"));
    EXPECT_FALSE(fs::exists(base + "editor.log"));
}

struct GroupCase {
    const char* name;
    int menu;  // -1: a title of the bar
    const char* item;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class GroupItems : public MenuStarts, public testing::WithParamInterface<GroupCase> {};

TEST_P(GroupItems, StartTheChosenProgramWithoutArgumentsInTheWorkingDirectory)
{
    const GroupCase& c = GetParam();
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    AnswerFileDialog(QString::fromStdString(base + "group/Tool"), seen);
    Item(*test.window, c.menu, c.item)->trigger();
    // One line only: no arguments, and the program runs in the working directory and not in its
    // own directory, unlike the editor and the reader.
    EXPECT_EQ(Log("tool.log"), base + "work\n");
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, "Select a program");
    EXPECT_EQ((*seen)[0].directory.toStdString() + "/", base + "group/");
    // With both flags the dialog lists files that can be executed, which leaves out
    // group/notes.txt.
    EXPECT_TRUE((*seen)[0].filter & QDir::Executable);
    EXPECT_TRUE((*seen)[0].filter & QDir::Files);
    // Chosen again: the dialog offers the program chosen before.
    AnswerFileDialog("", seen);
    Item(*test.window, c.menu, c.item)->trigger();
    EXPECT_EQ((*seen)[1].selected, QStringList{QString::fromStdString(base + "group/Tool")});
}

INSTANTIATE_TEST_SUITE_P(Window, GroupItems,
                         testing::Values(GroupCase{"UserPrograms", 3, "&User programs"},
                                         GroupCase{"Kzq", -1, "&KZQ"}, GroupCase{"Calibration", -1, "&Calibration"}),
                         [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(MenuStarts, GroupItemsLookInTheirOwnDirectories)
{
    const std::vector<std::pair<const char*, const char*>> items{
        {"&DATA programs", "USEFUL_DATA"},       {"&CFG programs", "USEFUL_CFG"},
        {"&Analyse CFG programs", "USEFUL_ANALYZECFG"}, {"Analyse &SCFG programs", "USEFUL_ANALYZESCFG"},
        {"&Plot programs", "USEFUL_PLOT"}};
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    for (const auto& [item, name] : items) {
        fs::create_directories(base + name);
        Define(name, base + name + "/");
        // Each dialog is cancelled, since only the directory it opens in matters here; no program
        // has to exist.
        AnswerFileDialog("", seen);
        Item(*test.window, 3, item)->trigger();
        // item refers to the first member of its pair, and a pair is two pointers long, so half
        // the distance from the first pair is the row number. For the third row the distance is 4,
        // which gives 2, and one more makes 3 dialogs so far.
        ASSERT_EQ(seen->size(), static_cast<std::size_t>(&item - &items[0].first) / 2 + 1);
        EXPECT_EQ(seen->back().directory.toStdString(), base + name) << item;
    }
}

TEST_F(MenuStarts, CorrectionProgramsStartByNameThroughPath)
{
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    // No dialog is arranged here: the program's name is fixed by the item, and it is found in the
    // test's bin directory.
    Item(*test.window, 2, "Raw&Gather")->trigger();
    EXPECT_EQ(Log("rawgather.log"), base + "work\n");
    EXPECT_EQ(CurrentDirectory() + "/", base + "work/");
    // Not on PATH: "Program error".
    AnswerBox(QMessageBox::Ok, boxes);
    Item(*test.window, 2, "Raw&Merge")->trigger();
    // RawMerge has no script in bin. The report may come after the trigger has returned, so it is
    // waited for.
    ProcessUntil([&] { return !boxes->empty(); });
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].text, "Program error");
    EXPECT_EQ((*boxes)[0].icon, QMessageBox::Critical);
}

// The box is answered while the trigger is still running, so its contents can be checked at once.
TEST_F(MenuStarts, AboutBox)
{
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    AnswerBox(QMessageBox::Ok, boxes);
    Item(*test.window, 6, "&About")->trigger();
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].caption, "About HVZ Programs");
    EXPECT_EQ((*boxes)[0].text, "HVZ Programs Version 1.5");
    EXPECT_EQ((*boxes)[0].icon, QMessageBox::Warning);
    EXPECT_EQ((*boxes)[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST_F(MenuStarts, ExitAsksAndOnlyOkEnds)
{
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    AnswerBox(QMessageBox::Cancel, boxes);
    Item(*test.window, 0, "&Exit")->trigger();
    // A cancel must leave the exit count alone; the OK that follows raises it to 1.
    EXPECT_EQ(test.exits, 0);
    AnswerBox(QMessageBox::Ok, boxes);
    Item(*test.window, 0, "&Exit")->trigger();
    EXPECT_EQ(test.exits, 1);
    ASSERT_EQ(boxes->size(), 2u);
    EXPECT_EQ((*boxes)[0].text, "Exit HVZ Programs ?");
    EXPECT_EQ((*boxes)[0].caption, "HVZ Programs");
    EXPECT_EQ((*boxes)[0].buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Cancel}));
    // Closing the frame asks the same.
    AnswerBox(QMessageBox::Cancel, boxes);
    test.window->close();
    // The count stays at 1 from the earlier OK, while the third box shows that the question was
    // asked again.
    EXPECT_EQ(test.exits, 1);
    EXPECT_EQ(boxes->size(), 3u);
}

TEST_F(MenuStarts, FileItemsChooseTheDirectoryAndStartTheShell)
{
    // Set before the item is chosen, so that Switchboard.ini is written to the temporary
    // directory, where the test reads it.
    launcher::LauncherDirectories() = {base, base};
    dir.Write("with blanks/any.txt", "x");
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    AnswerFileDialog(QString::fromStdString(base + "with blanks/any.txt"), seen);
    Item(*test.window, 0, "&Directory")->trigger();
    // Any file will do, since only its directory is kept: "any.txt" is cut off and the slash
    // stays. The same value goes to the name, to the ini file as one line and to the process's own
    // directory.
    EXPECT_EQ(launcher::CurrentValue("workdir"), base + "with blanks/");
    EXPECT_EQ(ReadWholeFile(base + "Switchboard.ini"), base + "with blanks/\n");
    EXPECT_EQ(CurrentDirectory() + "/", base + "with blanks/");
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, "Select any file in desired working directory");

    Logger(base + "shell", "shell.log");
    Define("SHELL", base + "shell");
    Item(*test.window, 0, "Command &prompt")->trigger();
    // The shell gets no arguments and starts in the directory just chosen, not in the one from
    // SetUp.
    EXPECT_EQ(Log("shell.log"), base + "with blanks\n");
}

// A command file asked for from the menu runs on its own thread: its dialog and the
// "&Cancel command file" item reach the window through the window thread.
TEST_F(MenuStarts, CommandFileFromTheMenuShowsTheCancelItemWhileItRuns)
{
    // Holds the command file at its first step until the file "go" appears. Without it the run
    // could be over before the menu is looked at, and the cancel item would never be seen.
    WriteScript(base + "bin/WaitForGo", "while [ ! -e '" + base + "go' ]; do sleep 0.02; done\n");
    // The second step checks that "!" starts a comment: the log shows the arguments one and two
    // and nothing after them.
    dir.Write("work/steps.bat", "WaitForGo\nRawGather one two ! comment\n");
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    AnswerFileDialog(QString::fromStdString(base + "work/steps.bat"), seen);
    Item(*test.window, 0, "&Run command file")->trigger();
    QMenu* file = test.window->MenuAt(0);
    // The menu has five items, and the cancel item makes six.
    EXPECT_TRUE(ProcessUntil([&] { return file->actions().size() == 6; }));
    EXPECT_EQ(Titles(file->actions()), QStringList({"&Directory", "&Options", "Command &prompt", "&Run command file",
                                                    "&Cancel command file", "&Exit"}));
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, "Select a file");
    dir.Write("go", "");
    // The item must be gone and the log present, which shows that the second step ran and that the
    // run cleaned up after itself.
    EXPECT_TRUE(ProcessUntil([&] { return file->actions().size() == 5 && fs::exists(base + "rawgather.log"); }));
    EXPECT_EQ(Log("rawgather.log"), base + "work\n[one]\n[two]\n");
    // The echoed command ends right after "two", without the comment. It is waited for because the
    // text comes from the command file's thread.
    EXPECT_TRUE(ProcessUntil([&] { return test.window->Pane()->toPlainText().contains("RawGather one two\n"); }));
}

// The argument is the present state and the result is the new one; the name OPENBROWSE follows as
// "TRUE" or "FALSE".
TEST(LauncherMenus, OpenBrowseSwitch)
{
    Define("OPENBROWSE", "FALSE");
    EXPECT_TRUE(launcher::SwitchOpenBrowse(false));
    EXPECT_EQ(launcher::CurrentValue("OPENBROWSE"), "TRUE");
    EXPECT_FALSE(launcher::SwitchOpenBrowse(true));
    EXPECT_EQ(launcher::CurrentValue("OPENBROWSE"), "FALSE");
}

}  // namespace

namespace {

// A null pointer stands for a variable that is not set, and an empty string for one that is set
// but blank. Both count as no display.
struct DisplayCase {
    const char* name;
    const char* display;
    const char* wayland;
    bool available;
};

class Displays : public testing::TestWithParam<DisplayCase> {};

// The socket directory holds X7 only.
TEST_P(Displays, DecideBetweenTheWindowAndTheConsole)
{
    // Stands in for the directory of the X server's sockets. An ordinary file is enough, as the
    // tests need no connection to a server.
    TempDirectory sockets;
    sockets.Write("X7", "");
    const DisplayCase& c = GetParam();
    EXPECT_EQ(launcher::DisplayAvailable(c.display, c.wayland, sockets.path().string()), c.available);
}

// ":7" and ":7.0" both lead to X7, so the screen number is ignored. ":8" has no socket and ":x"
// has no number, so both are refused. A display with a host name, or a Wayland name, is accepted
// without a matching entry in the directory.
INSTANTIATE_TEST_SUITE_P(Window, Displays,
                         testing::Values(DisplayCase{"None", nullptr, nullptr, false},
                                         DisplayCase{"Empty", "", "", false},
                                         DisplayCase{"LocalServer", ":7", nullptr, true},
                                         DisplayCase{"LocalScreen", ":7.0", nullptr, true},
                                         DisplayCase{"LocalNoServer", ":8", nullptr, false},
                                         DisplayCase{"Malformed", ":x", nullptr, false},
                                         DisplayCase{"OtherHost", "host:0", nullptr, true},
                                         DisplayCase{"Wayland", nullptr, "wayland-0", true}),
                         [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
