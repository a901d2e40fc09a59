// File/Options: the dialog's controls, what OK defines and saves, the Browse rows and
// "Reset all", driven on the offscreen platform.
#include "launcher/Options.h"

#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Defines a name through the launcher's own DefineName and drops the done flag, so a refused
// definition would show only in a later expectation.
void Define(const std::string& name, const std::string& value)
{
    bool done = false;
    launcher::DefineName(name, value, done);
}

// The dialog's controls carry their number as object name, so id 1004 is looked up as "1004". The
// lookup also fails when the control is of another class than Widget. The check is EXPECT because
// gtest's ASSERT macros need a function returning void.
template <typename Widget>
Widget* Control(QDialog* dialog, int id)
{
    auto* widget = dialog->findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Gives the table's names in table order, so comparisons with it also check the order of the
// entries.
std::vector<std::string> TableNames()
{
    std::vector<std::string> names;
    for (const launcher::NameEntry& entry : launcher::Names().Entries()) names.push_back(entry.name);
    return names;
}

// Gives a test a main window, a temporary installation and a known set of logical names, all in
// place before the dialog is opened.
class OptionsDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // The canonical path has its symbolic links resolved, so texts built from base can equal
        // what fs::current_path() reports later. The closing slash lets the tests append names
        // directly.
        base = fs::canonical(dir.path()).string() + "/";
        fs::create_directories(base + "start");
        fs::create_directories(base + "inst");
        fs::create_directories(base + "work");
        fs::create_directories(base + "raw data");
        dir.Write("raw data/run1.raw", "x");
        dir.Write("cal.prm", "x");
        // The first folder is where a save writes HVZP_logicals.ini, the second where "Reset all"
        // reads the installation's list.
        launcher::LauncherDirectories() = {base + "start/", base + "inst/"};
        Define("HVZDIR", base + "inst/");
        Define("workdir", base + "work/");
        Define("HVZP_FORMAT", "TEXT");
        // The editor and the reader are programs of the test's own, the only ones on PATH.
        fs::create_directories(base + "bin");
        WriteScript(base + "bin/ed", "exit 0\n");
        WriteScript(base + "bin/pdf", "exit 0\n");
        // With PATH cut down to this folder, what the machine has installed cannot change which
        // editor or reader is found.
        Define("PATH", base + "bin");
        // The values are matched to kOptionNames by position: the second belongs to VEXA_RAW, the
        // last two to EDIT and ACROBAT. Reordering either list breaks the texts expected in the
        // edits.
        const std::string values[9] = {"/c/vexa.prm", "/raw/vexa/", "/c/t3x5.prm", "/raw/t3x5/", "/t/",
                                       "/tp/",        "/u/",        base + "bin/ed", base + "bin/pdf"};
        for (int i = 0; i < 9; ++i) Define(launcher::kOptionNames[i], values[i]);
        Define("OPENBROWSE", "FALSE");
        Define("PROMPTPRM", "FALSE");
        // The table starts with four names although more are defined. A save writes the table's
        // names, so the tests can tell a name that is merely defined from one that is also listed.
        launcher::Names().Clear();
        for (const char* name : {"HVZP_FORMAT", "VEXA_RAW", "OPENBROWSE", "EDIT"}) launcher::Names().Add({name, {}});
        saved = fs::current_path();
    }
    // The tests leave the process in the work folder. TearDown runs before the fixture's members
    // are destroyed, so the process has left the temporary folder by the time dir goes.
    void TearDown() override { fs::current_path(saved); }

    // Opens File/Options; `act` works the dialog and closes it.
    void Options(std::function<void(QDialog*)> act)
    {
        // The handler has to be in place before the action is triggered, as it is what works the
        // dialog once that is on the screen. The callers read their results as soon as Options
        // returns.
        WhenShown<QDialog>([act](QDialog* dialog) {
            ASSERT_EQ(dialog->objectName(), "101");
            act(dialog);
        });
        // The action's text includes the mnemonic's ampersand, so the comparison needs it too.
        for (QAction* action : test.window->MenuAt(0)->actions())
            if (action->text() == "&Options") action->trigger();
    }
    // Text of the list saved in the start folder. "(none)" keeps a list that was never written
    // apart from an empty one.
    std::string List() { return dir.Exists("start/HVZP_logicals.ini") ? dir.Read("start/HVZP_logicals.ini") : "(none)"; }

    TestWindow test;
    TempDirectory dir;
    // Canonical path of dir, ending in a slash.
    std::string base;
    // Working directory before the test, put back by TearDown.
    fs::path saved;
};

// One expected control: its object name as a number, its exact Qt class name and the text it shows
// when the dialog opens.
struct ControlCase {
    int id;
    const char* type;
    std::string text;
};

// Compares the freshly opened dialog with a table of controls, then clicks radio buttons and
// cancels, to show that the groups are independent and that the clicks define nothing.
TEST_F(OptionsDialog, HoldsEveryControlWithItsText)
{
    const std::vector<ControlCase> controls{
        {1, "QPushButton", "OK"},          {2, "QPushButton", "Cancel"},        {1013, "QLabel", "HVZP_FORMAT"},
        {1014, "QRadioButton", "GENIE"},   {1015, "QRadioButton", "DATA"},      {1016, "QRadioButton", "TEXT"},
        {1012, "QLabel", "VEXA_CAL_CUR"},  {1003, "QLineEdit", "/c/vexa.prm"},  {1000, "QPushButton", "Browse"},
        {1022, "QPushButton", "Reset all"}, {1010, "QLabel", "VEXA_RAW"},       {1004, "QLineEdit", "/raw/vexa/"},
        {1001, "QPushButton", "Browse"},   {1011, "QLabel", "T3X5_CAL_CUR"},    {1005, "QLineEdit", "/c/t3x5.prm"},
        {1002, "QPushButton", "Browse"},   {1019, "QLabel", "T3X5_RAW"},        {1009, "QLineEdit", "/raw/t3x5/"},
        {1006, "QPushButton", "Browse"},   {1020, "QLabel", "HVZP_TABLES"},     {1017, "QLineEdit", "/t/"},
        {1007, "QPushButton", "Browse"},   {1021, "QLabel", "HVZP_TEMPLATES"},  {1018, "QLineEdit", "/tp/"},
        {1008, "QPushButton", "Browse"},   {1031, "QLabel", "USER_PROGRAMS"},   {1030, "QLineEdit", "/u/"},
        {1029, "QPushButton", "Browse"},   {1028, "QLabel", "EDIT"},            {1027, "QLineEdit", base + "bin/ed"},
        {1026, "QPushButton", "Browse"},   {1034, "QLabel", "ACROBAT"},         {1033, "QLineEdit", base + "bin/pdf"},
        {1032, "QPushButton", "Browse"},   {1023, "QLabel", "Open files with browser"},
        {1024, "QRadioButton", "ON"},      {1025, "QRadioButton", "OFF"},
        {1035, "QLabel", "Prompt parameter files"},
        {1036, "QRadioButton", "ON"},      {1037, "QRadioButton", "OFF"}};
    bool seen = false;
    Options([&](QDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Options");
        for (const ControlCase& c : controls) {
            SCOPED_TRACE(c.id);
            QWidget* widget = dialog->findChild<QWidget*>(QString::number(c.id));
            ASSERT_NE(widget, nullptr);
            // className() gives the object's own class, so a push button where a radio button is
            // expected fails here even if its text is right.
            EXPECT_STREQ(widget->metaObject()->className(), c.type);
            QString text;
            // QWidget has no text() of its own, so the text is fetched through whichever class
            // fits; push and radio buttons share QAbstractButton. A widget of another class would
            // leave the text empty.
            if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
            if (auto* e = qobject_cast<QLineEdit*>(widget)) text = e->text();
            EXPECT_EQ(text.toStdString(), c.text);
        }
        // Counts direct children, not widgets nested deeper. The table above has 40 entries and
        // does not name everything, so this number must be changed along with it when a control is
        // added or removed.
        EXPECT_EQ(dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 43);
        EXPECT_TRUE(Control<QPushButton>(dialog, 1)->isDefault());
        // Three radio groups: the formats, then OPENBROWSE, then PROMPTPRM.
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1016)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1025)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1037)->isChecked());
        // Clicks in two of the groups must clear just the old choice there: 1014 replaces 1016 and
        // 1024 replaces 1025, while 1037 in the third group stays on.
        Control<QRadioButton>(dialog, 1014)->click();
        Control<QRadioButton>(dialog, 1024)->click();
        EXPECT_FALSE(Control<QRadioButton>(dialog, 1016)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(dialog, 1025)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1014)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1037)->isChecked());
        Control<QPushButton>(dialog, 2)->click();
    });
    EXPECT_TRUE(seen);
    // Cancel defines nothing.
    EXPECT_EQ(launcher::CurrentValue("HVZP_FORMAT"), "TEXT");
    EXPECT_EQ(launcher::CurrentValue("OPENBROWSE"), "FALSE");
    // Even a cancelled dialog leaves the process in the folder that workdir names.
    EXPECT_EQ(fs::current_path().string() + "/", base + "work/");
}

// DATAE is not a button's text but begins with DATA, so the DATA button is checked, and OK then
// stores that button's text: DATAE becomes DATA. Answering No keeps the definitions for the
// running program without writing a list.
TEST_F(OptionsDialog, OkStoresThePrefixedFormatAndNoLeavesTheListAlone)
{
    Define("HVZP_FORMAT", "DATAE");
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    Options([&](QDialog* dialog) {
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1015)->isChecked());
        // The box comes up while OK's click is still being handled, so its answer must be arranged
        // before the click.
        AnswerBox(QMessageBox::No, boxes);
        Control<QPushButton>(dialog, 1)->click();
    });
    EXPECT_EQ(launcher::CurrentValue("HVZP_FORMAT"), "DATA");
    EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/raw/vexa/");
    EXPECT_EQ(launcher::CurrentValue("ACROBAT"), base + "bin/pdf");
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ((*boxes)[0].text, "Save as default ?");
    EXPECT_EQ((*boxes)[0].caption, "HVZ Programs");
    EXPECT_EQ((*boxes)[0].buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    EXPECT_EQ(List(), "(none)");
    EXPECT_EQ(fs::current_path().string() + "/", base + "work/");
}

// The saved list follows the table's order and takes the values just defined. PROMPTPRM becomes
// TRUE as well but is missing from the list, because SetUp did not put it in the table.
TEST_F(OptionsDialog, OkAndYesSaveTheTableWithTheNewValues)
{
    Options([&](QDialog* dialog) {
        Control<QLineEdit>(dialog, 1004)->setText("/raw/elsewhere/");
        Control<QRadioButton>(dialog, 1024)->click();
        Control<QRadioButton>(dialog, 1036)->click();
        AnswerBox(QMessageBox::Yes);
        Control<QPushButton>(dialog, 1)->click();
    });
    EXPECT_EQ(launcher::CurrentValue("PROMPTPRM"), "TRUE");
    EXPECT_EQ(List(), " ! Logical names to be defined for HVZ Programs\n"
                      " HVZP_FORMAT = TEXT\n"
                      " VEXA_RAW = /raw/elsewhere/\n"
                      " OPENBROWSE = TRUE\n"
                      " EDIT = " + base + "bin/ed\n"
                      " EOF\n");
}

// XYZ and "maybe" match no button, so their groups open with nothing checked, and OK leaves such a
// name as it was instead of blanking it. Defining VEXA_RAW as blank removes it, which the edit
// shows as empty text.
TEST_F(OptionsDialog, ValuesThatSetNoButtonAreKeptAndUndefinedNamesShowEmpty)
{
    Define("HVZP_FORMAT", "XYZ");
    Define("OPENBROWSE", "maybe");
    Define("VEXA_RAW", "");
    Options([&](QDialog* dialog) {
        for (int id : {1014, 1015, 1016, 1024, 1025}) EXPECT_FALSE(Control<QRadioButton>(dialog, id)->isChecked()) << id;
        EXPECT_EQ(Control<QLineEdit>(dialog, 1004)->text(), "");
        AnswerBox(QMessageBox::No);
        Control<QPushButton>(dialog, 1)->click();
    });
    EXPECT_EQ(launcher::CurrentValue("HVZP_FORMAT"), "XYZ");
    EXPECT_EQ(launcher::CurrentValue("OPENBROWSE"), "maybe");
    EXPECT_EQ(launcher::CurrentValue("PROMPTPRM"), "FALSE");
}

// OK checks the EDIT and ACROBAT edits as the start-up questions check an answer: a program
// that does not exist is refused and the dialog stays open; an empty edit takes the program
// chosen without an answer, with a line saying which.
struct ProgramEditCase {
    // Becomes the end of the test's name, where gtest accepts letters, digits and underscores.
    const char* name;
    std::string editor;  // the edits' texts; "@": the test folder
    std::string reader;
    std::vector<std::string> installed;  // more programs on PATH
    // Value for VISUAL; when empty, the test does not define VISUAL.
    std::string visual;
    std::string refused;  // the box's text; empty: OK is taken
    std::string edit;     // EDIT and ACROBAT afterwards
    std::string acrobat;
    std::string said;  // a line of the text window
};
// gtest finds this by argument-dependent lookup and prints the case's name in messages, instead of
// a dump of the struct's bytes.
void PrintTo(const ProgramEditCase& c, std::ostream* out) { *out << c.name; }

class OptionsProgramEdits : public OptionsDialog, public testing::WithParamInterface<ProgramEditCase> {};

// Fills both program edits, presses OK and follows one of two courses: a refusal, with a warning
// and the dialog still open, or acceptance, with the save question answered No.
TEST_P(OptionsProgramEdits, AreCheckedAsTheQuestionsCheckAnAnswer)
{
    const ProgramEditCase& c = GetParam();
    // Replaces the first "@" only, which is enough as no text in the cases has two. Since base
    // ends in a slash, "@bin/ed" becomes the full name of the script ed.
    const auto resolved = [this](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, base);
        return text;
    };
    for (const std::string& name : c.installed) WriteScript(base + "bin/" + name, "exit 0\n");
    if (!c.visual.empty()) Define("VISUAL", c.visual);
    auto boxes = std::make_shared<std::vector<SeenBox>>();
    bool openAfterOk = false;
    Options([&](QDialog* dialog) {
        Control<QLineEdit>(dialog, 1027)->setText(QString::fromStdString(resolved(c.editor)));
        Control<QLineEdit>(dialog, 1033)->setText(QString::fromStdString(resolved(c.reader)));
        // An unrelated edit is changed too, to show whether a refused OK has already defined
        // something: VEXA_RAW must then still be /raw/vexa/.
        Control<QLineEdit>(dialog, 1004)->setText("/raw/changed/");
        AnswerBox(c.refused.empty() ? QMessageBox::No : QMessageBox::Ok, boxes);
        Control<QPushButton>(dialog, 1)->click();
        // An accepted OK has closed the dialog by now. After a refusal it is still open and must
        // be cancelled, or Options would not come back.
        openAfterOk = dialog->isVisible();
        if (openAfterOk) Control<QPushButton>(dialog, 2)->click();
    });
    // Exactly one box in both courses: a refused program stops OK before the save question is
    // reached.
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(openAfterOk, !c.refused.empty());
    if (c.refused.empty()) {
        EXPECT_EQ((*boxes)[0].text, "Save as default ?");
        EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/raw/changed/");
    } else {
        EXPECT_EQ((*boxes)[0].text.toStdString(), resolved(c.refused));
        EXPECT_EQ((*boxes)[0].caption, "HVZ Programs");
        EXPECT_EQ((*boxes)[0].icon, QMessageBox::Warning);
        EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/raw/vexa/");
    }
    EXPECT_EQ(launcher::CurrentValue("EDIT"), resolved(c.edit));
    EXPECT_EQ(launcher::CurrentValue("ACROBAT"), resolved(c.acrobat));
    if (!c.said.empty()) {
        // The line may reach the text window later, so events are processed until it is there. The
        // comparison then covers the whole pane, so an extra line fails as well.
        ProcessUntil([&] { return test.window->Pane()->toPlainText().contains("chosen"); });
        EXPECT_EQ(test.window->Pane()->toPlainText().toStdString(), resolved(c.said));
    }
}

// The accepted texts are stored as typed, arguments included: "ed -x" stays "ed -x". For an empty
// editor an installed kate goes before VISUAL, and two blanks count as empty. For the reader
// evince wins although the case lists okular first, so the order of preference is the launcher's
// own.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionsProgramEdits,
    testing::Values(
        ProgramEditCase{"ExistingProgramsAreTaken", "@bin/pdf", "ed", {}, "", "", "@bin/pdf", "ed", ""},
        ProgramEditCase{"ProgramWithArgumentsIsTaken", "ed -x", "@bin/pdf", {}, "", "", "ed -x", "@bin/pdf", ""},
        ProgramEditCase{"MissingEditorIsRefused", "@nothere", "", {}, "",
                        "No program @nothere; give an existing program (on PATH or by its full name)", "@bin/ed",
                        "@bin/pdf", ""},
        ProgramEditCase{"MissingReaderIsRefused", "", "gone -f", {}, "",
                        "No program gone -f; give an existing program (on PATH or by its full name)", "@bin/ed",
                        "@bin/pdf", ""},
        ProgramEditCase{"EmptyEditorTakesTheInstalledDefault", "", "@bin/pdf", {"kate"}, "ed -x", "", "@bin/kate",
                        "@bin/pdf", " EDIT: no editor chosen; @bin/kate is used\n"},
        ProgramEditCase{"EmptyEditorTakesVisual", "  ", "@bin/pdf", {}, "ed -x", "", "ed -x", "@bin/pdf",
                        " EDIT: no editor chosen; ed -x is used (from VISUAL)\n"},
        ProgramEditCase{"EmptyReaderTakesTheFirstInstalled", "@bin/ed", "", {"okular", "evince"}, "ed", "",
                        "@bin/ed", "@bin/evince", " ACROBAT: no document reader chosen; @bin/evince is used (the "
                                                  "first installed)\n"}),
    [](const testing::TestParamInfo<ProgramEditCase>& info) { return std::string(info.param.name); });

// One press of a Browse button: the button, the edit it fills, the title and filters its file
// dialog must have, and the file picked there.
struct BrowseCase {
    const char* name;
    int button;
    int edit;
    const char* title;
    QStringList filters;
    const char* chosen;    // relative to the test directory; empty: cancel
    // An empty text here means the test directory itself, with its closing slash; that is why
    // "unchanged" needs a mark of its own.
    const char* expected;  // the edit afterwards, relative to the test directory; "=" unchanged
};

class OptionsBrowse : public OptionsDialog, public testing::WithParamInterface<BrowseCase> {};

// Presses one Browse button with a prepared answer and reads the edit while the dialog is still
// open, then cancels.
TEST_P(OptionsBrowse, FillsTheEditByItsRowsRule)
{
    const BrowseCase& c = GetParam();
    auto seen = std::make_shared<std::vector<SeenDialog>>();
    QString before;
    QString after;
    Options([&](QDialog* dialog) {
        QLineEdit* edit = Control<QLineEdit>(dialog, c.edit);
        // The case's name decides this: one containing "Empty" starts with a cleared edit. The
        // text is recorded after the clearing, so "=" then means that the edit stays empty.
        if (std::string(c.name).find("Empty") != std::string::npos) edit->clear();
        before = edit->text();
        // A null string stands for cancelling the file dialog. It has to be arranged before the
        // click that opens it.
        AnswerFileDialog(*c.chosen ? QString::fromStdString(base + c.chosen) : QString(), seen, dialog);
        Control<QPushButton>(dialog, c.button)->click();
        after = edit->text();
        Control<QPushButton>(dialog, 2)->click();
    });
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, c.title);
    EXPECT_EQ((*seen)[0].filters, c.filters);
    EXPECT_EQ(after.toStdString(), std::string(c.expected) == "=" ? before.toStdString() : base + c.expected);
}

// In a Qt name filter the last pair of brackets holds the patterns, separated by blanks; what
// comes before is the label. So "(*.raw,*.sum)" is for reading and "(*.raw *.sum)" does the
// matching.
const QStringList kPrm{"Parameter Files(*.prm) (*.prm)", "All Files(*.*) (*)"};
const QStringList kRaw{"Raw data Files(*.raw,*.sum) (*.raw *.sum)", "All Files(*.*) (*)"};
const QStringList kDat{"Data Files(*.dat) (*.dat)", "All Files(*.*) (*)"};
const QStringList kAll{"All Files(*.*) (*)"};

// The calibration, editor and reader rows take the chosen file itself. The raw data, tables,
// templates and user program rows take its folder with a closing slash: "raw data/run1.raw" gives
// "raw data/", and cal.prm, directly in the test directory, gives that directory.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionsBrowse,
    testing::Values(
        BrowseCase{"VexaCalibration", 1000, 1003, "Select a parameter file", kPrm, "cal.prm", "cal.prm"},
        BrowseCase{"VexaRaw", 1001, 1004, "Select a file in desired RAW data directory", kRaw, "raw data/run1.raw",
                   "raw data/"},
        BrowseCase{"T3x5Calibration", 1002, 1005, "Select a parameter file", kPrm, "cal.prm", "cal.prm"},
        BrowseCase{"T3x5Raw", 1006, 1009, "Select a file in desired RAW data directory", kRaw, "raw data/run1.raw",
                   "raw data/"},
        BrowseCase{"Tables", 1007, 1017, "Select a file in desired TABLES directory", kDat, "cal.prm", ""},
        BrowseCase{"Templates", 1008, 1018, "Select a file in desired TEMPLATES directory", kDat,
                   "raw data/run1.raw", "raw data/"},
        BrowseCase{"UserPrograms", 1029, 1030, "Select a file in desired USER_PROGRAMS directory", kAll, "cal.prm",
                   ""},
        BrowseCase{"Editor", 1026, 1027, "Select your favourite editor", kAll, "cal.prm", "cal.prm"},
        BrowseCase{"Reader", 1032, 1033, "Select Acrobat Reader program", kAll, "raw data/run1.raw",
                   "raw data/run1.raw"},
        BrowseCase{"RawCancelled", 1001, 1004, "Select a file in desired RAW data directory", kRaw, "", "="},
        BrowseCase{"RawCancelledEmpty", 1001, 1004, "Select a file in desired RAW data directory", kRaw, "", "="},
        BrowseCase{"EditorCancelled", 1026, 1027, "Select your favourite editor", kAll, "", "="}),
    [](const testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

// "Reset all" defines its values at once, so Cancel does not take them back. It also replaces the
// table by the names in the installation's list, which drops OPENBROWSE.
TEST_F(OptionsDialog, ResetAllThenCancelKeepsTheInstallationValues)
{
    // The list mixes the forms a reader of it meets: a "!" comment, uneven blanks, no blanks
    // around "=", and a line without "=". " EOF trailing" does not end the list, so T3X5_RAW is
    // taken; the bare EOF does, so HVZP_TABLES keeps /t/.
    dir.Write("inst/HVZP_logicals.ini", " ! installation\n"
                                        "  HVZP_FORMAT = GENIE\n"
                                        "VEXA_RAW=/net/vexa/\n"
                                        " EDIT = /usr/bin/other\n"
                                        "no equals sign\n"
                                        " USER_PROGRAMS = /inst/user/\n"
                                        " EOF trailing\n"
                                        " T3X5_RAW = /net/t3x5/\n"
                                        " EOF\n"
                                        " HVZP_TABLES = /after/\n");
    Options([&](QDialog* dialog) {
        Control<QLineEdit>(dialog, 1027)->setText("/typed/editor");
        Control<QPushButton>(dialog, 1022)->click();
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1014)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(dialog, 1016)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dialog, 1004)->text(), "/net/vexa/");
        EXPECT_EQ(Control<QLineEdit>(dialog, 1009)->text(), "/net/t3x5/");
        EXPECT_EQ(Control<QLineEdit>(dialog, 1030)->text(), "/inst/user/");
        EXPECT_EQ(Control<QLineEdit>(dialog, 1017)->text(), "/t/");
        // The editor's edit is not refreshed.
        EXPECT_EQ(Control<QLineEdit>(dialog, 1027)->text(), "/typed/editor");
        Control<QPushButton>(dialog, 2)->click();
    });
    EXPECT_EQ(launcher::CurrentValue("HVZP_FORMAT"), "GENIE");
    EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/net/vexa/");
    EXPECT_EQ(launcher::CurrentValue("T3X5_RAW"), "/net/t3x5/");
    EXPECT_EQ(launcher::CurrentValue("HVZP_TABLES"), "/t/");
    // EDIT enters the table from the list, but the list's value is not applied. The save below
    // therefore writes the current editor, not /usr/bin/other.
    EXPECT_EQ(launcher::CurrentValue("EDIT"), base + "bin/ed");
    EXPECT_EQ(TableNames(),
              (std::vector<std::string>{"HVZP_FORMAT", "VEXA_RAW", "EDIT", "USER_PROGRAMS", "T3X5_RAW"}));

    // A later save writes only the installation list's names.
    Options([&](QDialog* dialog) {
        AnswerBox(QMessageBox::Yes);
        Control<QPushButton>(dialog, 1)->click();
    });
    EXPECT_EQ(List(), " ! Logical names to be defined for HVZ Programs\n"
                      " HVZP_FORMAT = GENIE\n"
                      " VEXA_RAW = /net/vexa/\n"
                      " EDIT = " + base + "bin/ed\n"
                      " USER_PROGRAMS = /inst/user/\n"
                      " T3X5_RAW = /net/t3x5/\n"
                      " EOF\n");
}

// With no list in the installation folder, the table, the values and the checked buttons stay as
// they were, and the text window names the file that could not be opened.
TEST_F(OptionsDialog, ResetAllWithoutTheInstallationListChangesNothing)
{
    Options([&](QDialog* dialog) {
        Control<QPushButton>(dialog, 1022)->click();
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1016)->isChecked());
        Control<QPushButton>(dialog, 2)->click();
    });
    ProcessUntil([&] { return test.window->Pane()->toPlainText().contains("Cannot open"); });
    EXPECT_EQ(test.window->Pane()->toPlainText().toStdString(), " Cannot open " + base + "inst/HVZP_logicals.ini\n");
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"HVZP_FORMAT", "VEXA_RAW", "OPENBROWSE", "EDIT"}));
    EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/raw/vexa/");
}

// The list has 41 names, and VEXA_RAW comes last on purpose: its new value shows that lines far
// down are still applied as well as listed.
TEST_F(OptionsDialog, ResetAllTakesMoreThanThirtyNames)
{
    std::string list;
    std::vector<std::string> expected;
    for (int i = 1; i <= 40; ++i) {
        list += " NAME" + std::to_string(i) + " = v\n";
        expected.push_back("NAME" + std::to_string(i));
    }
    dir.Write("inst/HVZP_logicals.ini", list + " VEXA_RAW = /forty/\n");
    expected.push_back("VEXA_RAW");
    EXPECT_TRUE(launcher::ResetAll());
    EXPECT_EQ(TableNames(), expected);
    EXPECT_EQ(launcher::CurrentValue("VEXA_RAW"), "/forty/");
    // Names outside the eight keep their values.
    EXPECT_EQ(launcher::CurrentValue("NAME1"), "");
}

// The line with nothing before "=" is reported and skipped, and reading goes on: T3X5_RAW after it
// is still listed, and ResetAll still returns true.
TEST_F(OptionsDialog, ResetAllLeavesALineWithoutANameOutOfTheTable)
{
    dir.Write("inst/HVZP_logicals.ini", " HVZP_FORMAT = DATA\n   = orphan\n T3X5_RAW = /t3/\n");
    EXPECT_TRUE(launcher::ResetAll());
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"HVZP_FORMAT", "T3X5_RAW"}));
    EXPECT_EQ(launcher::CurrentValue("HVZP_FORMAT"), "DATA");
    ProcessUntil([&] { return test.window->Pane()->toPlainText().contains("orphan"); });
    // The line is quoted with its own three leading blanks, hence the four blanks after
    // "evaluate".
    EXPECT_EQ(test.window->Pane()->toPlainText(), " Sorry, can't evaluate    = orphan\n");
}

}  // namespace
