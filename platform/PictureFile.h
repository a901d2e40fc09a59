#pragma once
// A hardcopy picture that appears whole or not at all. The graphics library reports no failed
// write: it draws into a private file in the folder of the named file, and Commit then puts
// the picture in place with checked calls, or removes it and says why. Like every output of
// the suite, a picture never replaces a file the run has read: Begin and Commit refuse it.
//
// The named file is replaced by a rename when it is an ordinary file or does not exist yet; a
// link keeps its place and the file it names takes the picture; a device (or a link to one)
// is written in place. A library that writes one file per page ("plot_0000.png",
// "plot_0001.png", ...) has each page put in place under the named file's stem the same way.
#include <string>
#include <string_view>

// The query that tells whether a path names a file this run has read. The text I/O runtime,
// which records its inputs and sits above this library, installs it; without one no file
// counts as read.
using RunInputQuery = bool (*)(const std::string& path);
RunInputQuery SetRunInputQuery(RunInputQuery query);  // gives the previous one

class PictureFile {
public:
    PictureFile() = default;
    ~PictureFile();  // a picture never committed is removed
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Makes the private file for `target`, which is put in place under that name exactly. The
    // private file ends with `libraryExtension` (".png"), the ending the library keeps and gives
    // its page files; empty: the target's own. False, with Error() naming the file, when its
    // folder cannot take it or the run has read that file.
    bool Begin(std::string_view target, std::string_view libraryExtension = {});
    // The name to give the library. It has no dot but the extension's, even when the folder
    // has one: the library numbers page files after cutting the name at its first dot.
    const std::string& DrawingName() const { return drawing_; }
    const std::string& Target() const { return target_; }
    // Puts the picture (or its page files) in place; false, with Error() naming the file and
    // the reason, when it cannot be written. No private file is left either way. When a file
    // it would replace is one the run has read, nothing is put in place.
    bool Commit();
    // Removes the private file and every page file the library wrote.
    void Discard();
    const std::string& Error() const { return error_; }

    // The number of page files the library has written so far (0 for a picture in one file).
    int PageFiles() const;
    // The name page `page` (from 0) of a picture of several pages takes: "pic_0001.svg" for
    // "pic.svg".
    static std::string PageFileName(std::string_view target, int page);

private:
    static std::string PageName(std::string_view stem, int page, std::string_view extension);
    bool Put(const std::string& from, const std::string& to);

    std::string target_;
    std::string drawing_;   // the private file as the library sees it
    std::string extension_; // the library's, with its dot
    int slot_ = -1;         // the private file's place in the list a stopping signal clears
    std::string error_;
    int folder_ = -1;       // the target's folder, open while the picture is drawn
};
