// Hardcopy pictures appear whole or not at all: where a drawn picture goes (a new file, an
// ordinary file replaced, the file behind a link, a device written in place, page files), what
// a picture that cannot be written leaves (nothing of its own, the named file as it was) and
// that giza's pictures take that way.
#include "platform/Graphics.h"
#include "platform/PictureFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every name under the folder, links not followed, with "@" and the link's target for a link.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    // The iterator does not enter linked folders, and folders count as entries themselves, so a
    // file in sub gives both "sub" and "sub/pic.png". The set sorts the names, which makes
    // comparisons independent of the order in which the file system returns them.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).string();
        // The target is the text stored in the link, unresolved, so a link whose target does not
        // exist is listed as well. A link replaced by an ordinary file would lose its "@" part and
        // show up as a difference.
        if (entry.is_symlink()) name += "@" + fs::read_symlink(entry.path()).string();
        names.insert(name);
    }
    return names;
}

void WriteFile(const std::string& name, const std::string& text)
{
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the caller goes on. An existing file is emptied first, and a link is written through
    // to its target.
    std::ofstream(name, std::ios::binary) << text;
}

// The files the run has read, as the text I/O runtime answers: the same file under any name.
std::vector<std::string>& ReadFiles()
{
    // The query is a plain function with no test object to carry the list, so the list is static
    // and must be emptied between tests.
    static std::vector<std::string> files;
    return files;
}

bool ReadByTheRun(const std::string& path)
{
    // With an error code, a path that does not exist yet, such as a new picture, gives false
    // instead of an exception. Comparing files and not spellings makes in.png, ./in.png and a link
    // to in.png the same input.
    std::error_code error;
    for (const std::string& file : ReadFiles())
        if (fs::equivalent(path, file, error)) return true;
    return false;
}

// Puts the query in place for one test, with no file read yet.
class ReadFilesQuery {
public:
    ReadFilesQuery() : previous_(SetRunInputQuery(ReadByTheRun)) { ReadFiles().clear(); }
    ~ReadFilesQuery()
    {
        // The earlier query returns before the list is emptied, so later tests do not run against
        // this one.
        SetRunInputQuery(previous_);
        ReadFiles().clear();
    }

private:
    RunInputQuery previous_;
};

// Runs each case in a fresh folder that is also the working directory, so names are relative
// as the users type them.
class InAFolder : public testing::Test {
protected:
    // Members are set up first, so the old working directory is noted before the body changes it.
    // The destructor's body goes back before dir_ is destroyed, so the temporary folder is no
    // longer the working directory when it goes.
    InAFolder() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~InAFolder() override { fs::current_path(previous_); }
    TempDirectory dir_;

private:
    fs::path previous_;
};

// ---- where a picture goes

struct PlaceCase {
    const char* name;
    const char* target;
    // Made before the picture: files ("name=text"), folders ("name/"), links ("name->target").
    std::vector<std::string> before;
    // What the library writes: the whole picture, or (when pages > 0) that many page files.
    int pages;
    // The folder afterwards (as Listing gives it) and the files with the picture's texts.
    std::set<std::string> after;
    // Need not cover each name in `after`: the null device's row lists no text, as nothing can be
    // read back from there.
    std::vector<std::pair<std::string, std::string>> texts;
};

// Items are made in the order given, so a folder must come before the files in it. The arrow is
// looked for first, then the closing slash, and what remains must hold an equals sign.
// "pic.png->real.png" is cut at position 7 into the link pic.png and its target real.png.
void Make(const std::vector<std::string>& before)
{
    for (const std::string& item : before) {
        if (const auto arrow = item.find("->"); arrow != std::string::npos)
            fs::create_symlink(item.substr(arrow + 2), item.substr(0, arrow));
        else if (item.back() == '/')
            fs::create_directories(item);
        else
            WriteFile(item.substr(0, item.find('=')), item.substr(item.find('=') + 1));
    }
}

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

// The folder fixture is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PicturePlaces : public InAFolder, public testing::WithParamInterface<PlaceCase> {};

// The test plays the plotting library: Begin supplies a private drawing name, the test writes
// there, and Commit moves the result to the named place. A drawing left under its private name
// would appear in the final listing.
TEST_P(PicturePlaces, TheDrawnPictureTakesTheNamedPlaceAndNothingElseStays)
{
    const PlaceCase& c = GetParam();
    Make(c.before);
    PictureFile picture;
    ASSERT_TRUE(picture.Begin(c.target)) << picture.Error();
    const std::string drawing = picture.DrawingName();
    // The library cuts a name at its first dot to number pages: the only dot is the extension's.
    EXPECT_EQ(fs::path(drawing).filename().string().find('.'), fs::path(drawing).filename().string().rfind('.'));
    // The page names below cut off the last four characters, which is right only for this
    // extension.
    EXPECT_TRUE(drawing.ends_with(".png")) << drawing;
    if (c.pages == 0) {
        WriteFile(drawing, "picture");
    } else {
        // Pages are numbered as the library does it: page 1 of a drawing X.png goes to X_0001.png,
        // and X.png itself is never made. Commit has to find these files from the drawing name
        // alone. The fixed zeros suit page numbers below ten.
        const std::string stem = drawing.substr(0, drawing.size() - 4);
        for (int page = 0; page < c.pages; ++page)
            WriteFile(stem + "_000" + std::to_string(page) + ".png", "page " + std::to_string(page));
    }
    EXPECT_TRUE(picture.Commit()) << picture.Error();
    EXPECT_EQ(Listing(dir_.path()), c.after);
    for (const auto& [name, text] : c.texts) EXPECT_EQ(dir_.Read(name), text) << name;
    // Once committed, the object no longer holds a drawing.
    EXPECT_TRUE(picture.DrawingName().empty());
}

// A link stays a link and its target takes the picture, even when the target is yet to be made.
// With pages, the number goes before the extension of the named file and not at the first dot of
// the path, so d.x/pic.png gives d.x/pic_0000.png.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PicturePlaces,
    testing::Values(
        PlaceCase{"NewFile", "pic.png", {}, 0, {"pic.png"}, {{"pic.png", "picture"}}},
        PlaceCase{"OrdinaryFileReplaced", "pic.png", {"pic.png=old picture"}, 0, {"pic.png"},
                  {{"pic.png", "picture"}}},
        PlaceCase{"InAFolder", "sub/pic.png", {"sub/"}, 0, {"sub", "sub/pic.png"}, {{"sub/pic.png", "picture"}}},
        PlaceCase{"InAFolderWithADot", "d.x/pic.png", {"d.x/"}, 0, {"d.x", "d.x/pic.png"},
                  {{"d.x/pic.png", "picture"}}},
        PlaceCase{"LinkKeepsItsPlace", "pic.png", {"real.png=old", "pic.png->real.png"}, 0,
                  {"pic.png@real.png", "real.png"}, {{"real.png", "picture"}}},
        PlaceCase{"LinkToAFileNotYetMade", "pic.png", {"sub/", "pic.png->sub/made.png"}, 0,
                  {"pic.png@sub/made.png", "sub", "sub/made.png"}, {{"sub/made.png", "picture"}}},
        PlaceCase{"LinkToTheNullDevice", "pic.png", {"pic.png->/dev/null"}, 0, {"pic.png@/dev/null"}, {}},
        PlaceCase{"PagesUnderTheNamedStem", "pic.png", {}, 2, {"pic_0000.png", "pic_0001.png"},
                  {{"pic_0000.png", "page 0"}, {"pic_0001.png", "page 1"}}},
        PlaceCase{"PagesInAFolderWithADot", "d.x/pic.png", {"d.x/"}, 2, {"d.x", "d.x/pic_0000.png", "d.x/pic_0001.png"},
                  {{"d.x/pic_0001.png", "page 1"}}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// ---- pictures that cannot be written

struct FailureCase {
    const char* name;
    const char* target;
    std::vector<std::string> before;
    bool begins;              // the private file can be made
    // Looked for as a part of the error text, which names the file as the user gave it and not the
    // private one.
    const char* message;      // in Error()
    // A file the run has read: before the picture begins, or (readWhileDrawn) after.
    const char* input = "";
    bool readWhileDrawn = false;
    int pages = 0;            // page files the library writes; 0: one picture file
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class PictureFailures : public InAFolder, public testing::WithParamInterface<FailureCase> {};

// A case may fail at two points: Begin refuses it, or the drawing is made and Commit fails. Either
// way the error must be set and the folder must hold the same names as before.
TEST_P(PictureFailures, SayWhichFileAndLeaveTheFolderAsItWas)
{
    const FailureCase& c = GetParam();
    Make(c.before);
    // Taken after the set-up, so the files the case needs count as already there.
    const std::set<std::string> before = Listing(dir_.path());
    ReadFilesQuery query;
    // With pages, this entry is one of the page files. Begin("pic.png") still succeeds with
    // pic_0001.png on the list, because the clash appears only when Commit gives the pages their
    // names.
    if (*c.input && !c.readWhileDrawn) ReadFiles().push_back(c.input);
    PictureFile picture;
    ASSERT_EQ(picture.Begin(c.target), c.begins) << picture.Error();
    if (c.begins) {
        const std::string drawing = picture.DrawingName();
        // Writing the drawing succeeds even for the full device, since it goes to the private
        // file; the error belongs to Commit.
        if (c.pages == 0) WriteFile(drawing, std::string(100000, 'p'));
        for (int page = 0; page < c.pages; ++page)
            WriteFile(drawing.substr(0, drawing.size() - 4) + "_000" + std::to_string(page) + ".png", "page");
        // The file was not yet an input when Begin looked, so only a second check in Commit can
        // refuse it.
        if (*c.input && c.readWhileDrawn) ReadFiles().push_back(c.input);
        EXPECT_FALSE(picture.Commit());
    }
    EXPECT_NE(picture.Error().find(c.message), std::string::npos) << picture.Error();
    // For the page case this also means that pic_0000.png, which clashes with nothing, must not
    // stay behind when pic_0001.png is refused.
    EXPECT_EQ(Listing(dir_.path()), before);
    // Moving a file onto the link's target would put an ordinary file in the place of the device;
    // the picture has to be written into it.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A missing folder stops Begin, as the private file cannot be made, while a folder bearing the
// picture's own name is met only by Commit.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureFailures,
    testing::Values(
        FailureCase{"FullDevice", "full.png", {"full.png->/dev/full"}, true,
                    "Error writing file full.png (No space left on device)"},
        FailureCase{"FolderMissing", "nofolder/pic.png", {}, false,
                    "Cannot create the picture file nofolder/pic.png (No such file or directory)"},
        FailureCase{"NameOfAFolder", "pic.png", {"pic.png/"}, true, "Error writing file pic.png (Is a directory)"},
        FailureCase{"FileTheRunHasRead", "in.png", {"in.png=data"}, false,
                    "Output file in.png is an input of this run: it is not replaced", "in.png"},
        FailureCase{"LinkToAFileTheRunHasRead", "pic.png", {"in.png=data", "pic.png->in.png"}, false,
                    "Output file pic.png is an input of this run: it is not replaced", "in.png"},
        FailureCase{"FileReadWhileThePictureIsDrawn", "in.png", {"in.png=data"}, true,
                    "Output file in.png is an input of this run: it is not replaced", "in.png", true},
        FailureCase{"PageFileTheRunHasRead", "pic.png", {"pic_0001.png=data"}, true,
                    "Output file pic_0001.png is an input of this run: it is not replaced", "pic_0001.png", false,
                    2}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(InAFolder, APictureNeverCommittedLeavesNothingAndTheOldFileStays)
{
    WriteFile("pic.png", "old picture");
    {
        // The block ends both objects before the folder is looked at: one is discarded by a call,
        // the other simply goes out of scope.
        PictureFile discarded;
        ASSERT_TRUE(discarded.Begin("pic.png"));
        WriteFile(discarded.DrawingName(), "half");
        discarded.Discard();
        PictureFile dropped;
        ASSERT_TRUE(dropped.Begin("pic.png"));
        const std::string stem = dropped.DrawingName().substr(0, dropped.DrawingName().size() - 4);
        // Written as a page file, so the destructor has to clear away the numbered files too and
        // not just the drawing name itself.
        WriteFile(stem + "_0000.png", "page");
    }
    EXPECT_EQ(Listing(dir_.path()), std::set<std::string>{"pic.png"});
    EXPECT_EQ(dir_.Read("pic.png"), "old picture");
}

TEST_F(InAFolder, APictureGetsThePermissionsOfANewFile)
{
    // A new file asks for 0666, and the mask 027 takes away group write and all rights of others,
    // leaving 0640. A private file open to its owner alone would show 0600 here if its mode were
    // kept.
    const mode_t previous = ::umask(027);
    PictureFile picture;
    ASSERT_TRUE(picture.Begin("pic.png"));
    WriteFile(picture.DrawingName(), "picture");
    ASSERT_TRUE(picture.Commit());
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat("pic.png", &st), 0);
    // st_mode also holds the file type, which the mask 0777 removes.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---- through giza

class Console : public GraphicsConsole {
public:
    // Writes into a list owned by the fixture, so the lines can be read while the adapter owns the
    // console. The list must outlive it.
    explicit Console(std::vector<std::string>& lines) : lines_(lines) {}
    void Flush() override {}
    void WriteLine(std::string_view line) override { lines_.emplace_back(line); }
    // Answers as at the end of input; the tests name their devices themselves.
    bool Ask(std::string_view, std::string&) override { return false; }

private:
    std::vector<std::string>& lines_;
};

// One picture drawn through the real library: the device string a user would type, the pages to
// draw, and what the folder, the console and the FILE query must then show.
struct GizaCase {
    const char* name;
    const char* device;
    std::vector<std::string> before;
    int pages;
    bool written;
    std::set<std::string> after;
    const char* line;  // on the console; empty: none
    const char* file;  // the FILE answer before the close: the files written
};

void PrintTo(const GizaCase& c, std::ostream* out) { *out << c.name; }

class GizaPictures : public InAFolder, public testing::WithParamInterface<GizaCase> {
protected:
    void SetUp() override
    {
        // Both setters hand back what was in place, which is kept for TearDown. Each test so
        // starts with a new adapter and no device open.
        previousGraphics_ = SetGraphics(MakeGizaGraphics());
        previousConsole_ = SetGraphicsConsole(std::make_unique<Console>(lines_));
    }
    void TearDown() override
    {
        // The giza adapter is destroyed in this statement, while the recording console is still in
        // place and the test's folder is still the working directory. The other order would let
        // its last lines go to the earlier console.
        SetGraphics(std::move(previousGraphics_));
        SetGraphicsConsole(std::move(previousConsole_));
    }
    std::vector<std::string> lines_;

private:
    std::unique_ptr<Graphics> previousGraphics_;
    std::unique_ptr<GraphicsConsole> previousConsole_;
};

TEST_P(GizaPictures, CloseSaysWhetherThePictureWasWritten)
{
    const GizaCase& c = GetParam();
    Make(c.before);
    Graphics& graphics = CurrentGraphics();
    ASSERT_GT(graphics.Open(c.device), 0);
    // Each page gets a frame with ticks and numbers, zeros leaving the spacing to the library, so
    // every page has something drawn on it.
    for (int page = 0; page < c.pages; ++page) {
        graphics.Page();
        graphics.SetViewport(0.1f, 0.9f, 0.1f, 0.9f);
        ASSERT_TRUE(graphics.SetWindow(0, 1, 0, 1));
        graphics.Box("BCNST", 0, 0, "BCNST", 0, 0);
    }
    // Asked while the device is open, since the answer depends on the pages drawn so far: one page
    // gives pic.png, two give "pic_0000.png to pic_0001.png".
    EXPECT_EQ(graphics.QueryInfo("FILE"), c.file);
    // The result tells of the finished file, not of the drawing: for the full device all drawing
    // calls succeed and only the close returns false.
    EXPECT_EQ(graphics.Close(), c.written);
    EXPECT_EQ(Listing(dir_.path()), c.after);
    if (*c.line)
        EXPECT_EQ(lines_, std::vector<std::string>{c.line});
    else
        EXPECT_TRUE(lines_.empty());
    for (const std::string& name : c.after) {
        // Links are passed over because their listed name is not a file name. The ending is
        // matched in small letters, so SPHERE.PNG and the other formats are checked by name only.
        if (name.find('@') != std::string::npos || !name.ends_with(".png")) continue;
        std::ifstream in(name, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        // A PNG file starts with one byte that is not text and then the letters PNG, so bytes 1 to
        // 3 are compared. A file that is too short leaves zeros in the array and fails.
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
    }
}

// PNG and SVG put each page into a file of its own once there are two, while the PDF row keeps
// both pages in two.PDF. Numbered names keep the extension as typed and split at the last dot:
// x.y.PNG gives x.y_0000.PNG. Console lines are expected with a leading blank.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GizaPictures,
    testing::Values(
        GizaCase{"OnePage", "pic/png", {}, 1, true, {"pic.png"}, "", "pic.png"},
        GizaCase{"GifAsPng", "pic.gif/GIF", {}, 1, true, {"pic.gif.png"}, " GIF pictures are written as PNG",
                 "pic.gif.png"},
        GizaCase{"BesideAFileOfAnotherKind", "one.cfg/png", {"one.cfg=configuration"}, 1, true,
                 {"one.cfg", "one.cfg.png"}, "", "one.cfg.png"},
        GizaCase{"TwoPagesBesideAFileOfAnotherKind", "one.cfg/png", {"one.cfg=configuration"}, 2, true,
                 {"one.cfg", "one.cfg_0000.png", "one.cfg_0001.png"}, "", "one.cfg_0000.png to one.cfg_0001.png"},
        GizaCase{"OnePageReplacingAnOldOne", "pic.png/png", {"pic.png=old"}, 1, true, {"pic.png"}, "", "pic.png"},
        GizaCase{"UpperCaseName", "SPHERE.PNG/PNG", {}, 1, true, {"SPHERE.PNG"}, "", "SPHERE.PNG"},
        GizaCase{"TwoPagesInAFolderWithADot", "d.x/pic/png", {"d.x/"}, 2, true,
                 {"d.x", "d.x/pic_0000.png", "d.x/pic_0001.png"}, "", "d.x/pic_0000.png to d.x/pic_0001.png"},
        GizaCase{"ThreePagesOfADottedUpperCaseName", "x.y.PNG/png", {}, 3, true,
                 {"x.y_0000.PNG", "x.y_0001.PNG", "x.y_0002.PNG"}, "", "x.y_0000.PNG to x.y_0002.PNG"},
        GizaCase{"PostScript", "pic/CPS", {}, 1, true, {"pic.ps"}, "", "pic.ps"},
        GizaCase{"UpperCasePostScript", "PIC.PS/CPS", {}, 1, true, {"PIC.PS"}, "", "PIC.PS"},
        GizaCase{"PostScriptOfAnotherExtension", "pic.eps/VCPS", {}, 1, true, {"pic.eps.ps"}, "", "pic.eps.ps"},
        GizaCase{"PngOfAPostScriptName", "pic.ps/png", {"pic.ps=PostScript"}, 1, true, {"pic.ps", "pic.ps.png"}, "",
                 "pic.ps.png"},
        GizaCase{"MixedCasePdf", "doc.Pdf/PDF", {}, 1, true, {"doc.Pdf"}, "", "doc.Pdf"},
        GizaCase{"UpperCasePdfOfTwoPages", "two.PDF/pdf", {}, 2, true, {"two.PDF"}, "", "two.PDF"},
        GizaCase{"SvgOnePage", "pic.svg/svg", {}, 1, true, {"pic.svg"}, "", "pic.svg"},
        GizaCase{"SvgTwoPages", "pic.svg/svg", {}, 2, true, {"pic_0000.svg", "pic_0001.svg"}, "",
                 "pic_0000.svg to pic_0001.svg"},
        GizaCase{"UpperCaseSvgThreePages", "PIC.SVG/svg", {}, 3, true, {"PIC_0000.SVG", "PIC_0001.SVG", "PIC_0002.SVG"},
                 "", "PIC_0000.SVG to PIC_0002.SVG"},
        GizaCase{"FullDevice", "full.png/png", {"full.png->/dev/full"}, 1, false, {"full.png@/dev/full"},
                 " Error writing file full.png (No space left on device)", "full.png"},
        GizaCase{"FullDevicePostScript", "full.ps/CPS", {"full.ps->/dev/full"}, 1, false, {"full.ps@/dev/full"},
                 " Error writing file full.ps (No space left on device)", "full.ps"}),
    [](const testing::TestParamInfo<GizaCase>& info) { return info.param.name; });

// Uses the fixture without a table row, as do the tests below, so GetParam must not be called in
// them.
TEST_F(GizaPictures, AFolderThatCannotTakeThePictureRefusesTheDevice)
{
    // Zero or less means that no device was opened; the failure comes at Open, before anything is
    // drawn.
    EXPECT_LE(CurrentGraphics().Open("nofolder/pic.png/png"), 0);
    EXPECT_EQ(lines_, std::vector<std::string>{
                          " Cannot create the picture file nofolder/pic.png (No such file or directory)"});
    EXPECT_TRUE(Listing(dir_.path()).empty());
}

TEST_F(GizaPictures, AFileTheRunHasReadRefusesTheDeviceAndStaysAsItWas)
{
    WriteFile("in.png", "data");
    ReadFilesQuery query;
    ReadFiles().push_back("in.png");
    // Three spellings of one file: the second gets its extension from the device, the third takes
    // another path. A comparison of the names as typed would let these two through.
    for (const char* device : {"in.png/png", "in/PNG", "./in.png/PNG"}) {
        lines_.clear();
        EXPECT_LE(CurrentGraphics().Open(device), 0) << device;
        EXPECT_EQ(lines_.size(), 1u) << device;
        EXPECT_TRUE(lines_.front().ends_with(" is an input of this run: it is not replaced")) << lines_.front();
    }
    // The list holds the last device's line, which repeats the path as typed, with its "./".
    EXPECT_EQ(lines_.front(), " Output file ./in.png is an input of this run: it is not replaced");
    EXPECT_EQ(Listing(dir_.path()), std::set<std::string>{"in.png"});
    EXPECT_EQ(dir_.Read("in.png"), "data");
}

// The list is not cleared between the devices, so two GIF pictures and a PNG one must add up to a
// single line.
TEST_F(GizaPictures, GifIsSaidOnceToBeWrittenAsPng)
{
    Graphics& graphics = CurrentGraphics();
    for (const char* device : {"a.gif/GIF", "b/gif", "c.png/png"}) {
        ASSERT_GT(graphics.Open(device), 0);
        // A page with nothing drawn on it is enough for a file to be written.
        graphics.Page();
        EXPECT_TRUE(graphics.Close());
    }
    EXPECT_EQ(lines_, std::vector<std::string>{" GIF pictures are written as PNG"});
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"a.gif.png", "b.png", "c.png"}));
}

TEST_F(GizaPictures, AnAbandonedPictureLeavesNoFileAndTheOldOneStays)
{
    WriteFile("old.png", "old picture");
    Graphics& graphics = CurrentGraphics();
    // One name has an old file to protect, the other has none and must leave nothing new.
    for (const char* device : {"old.png/png", "new/png"}) {
        ASSERT_GT(graphics.Open(device), 0);
        graphics.Page();
        graphics.Box("BC", 0, 0, "BC", 0, 0);
        graphics.Abandon();
    }
    // Abandoning must also close the device, or the adapter would still count it as open.
    EXPECT_EQ(graphics.QueryInfo("STATE"), "CLOSED");
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(Listing(dir_.path()), std::set<std::string>{"old.png"});
    EXPECT_EQ(dir_.Read("old.png"), "old picture");
}

TEST_F(GizaPictures, EndWritesThePicturesStillOpenAndSaysWhichFailed)
{
    fs::create_symlink("/dev/full", "full.png");
    Graphics& graphics = CurrentGraphics();
    // Neither device is closed here, so both are open at the same time and End has to finish them.
    for (const char* device : {"pic.png/png", "full.png/png"}) {
        ASSERT_GT(graphics.Open(device), 0);
        graphics.Page();
        graphics.Box("BC", 0, 0, "BC", 0, 0);
    }
    // One failure makes the whole result false, yet the other picture must still be written, as
    // the listing shows.
    EXPECT_FALSE(graphics.End());
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"full.png@/dev/full", "pic.png"}));
    EXPECT_EQ(lines_, std::vector<std::string>{" Error writing file full.png (No space left on device)"});
}

}  // namespace
