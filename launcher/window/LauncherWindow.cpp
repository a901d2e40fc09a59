/*
 * Puts the launcher into a Qt window and lets code on other threads use it through the window run
 * time. RunWindowed keeps Qt's event loop on the calling thread and runs start-up and the prompt
 * on a second one. Run time calls that only show something are posted to the window thread, while
 * calls that need an answer block until it has done the work. Typed lines travel the other way,
 * through a queue guarded by a mutex that Typed fills and NextLine empties. The process ends
 * through _Exit after flushing the output.
 */
#include "launcher/window/LauncherWindow.h"

#include "launcher/LogicalNames.h"
#include "launcher/Prompt.h"
#include "platform/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <thread>

namespace launcher {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString FromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool OnWindowThreadNow() { return QThread::currentThread() == qApp->thread(); }

// Runs the work on the window thread without waiting (at once when called there).
void PostToWindow(QObject* receiver, std::function<void()> work)
{
    // Posted work may run after the caller has returned, so it must hold copies rather than
    // references to the caller's variables.
    if (OnWindowThreadNow()) work();
    else QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
}

}  // namespace

// Returns only when the work is done, so the work may refer to the caller's locals. The direct
// call is essential on the window thread: a blocking queued call from that thread to itself would
// deadlock.
void OnWindowThread(const std::function<void()>& work)
{
    if (OnWindowThreadNow()) work();
    else QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

LauncherWindow::LauncherWindow(std::function<void()> exit) : exit_(std::move(exit))
{
    setWindowTitle(kFrameTitle);
    setGeometry(kFramePlacement.x, kFramePlacement.y, kFramePlacement.width, kFramePlacement.height);
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    heading_ = new QLabel(centre);
    heading_->setObjectName("heading");
    pane_ = new QPlainTextEdit(centre);
    pane_->setObjectName("pane");
    pane_->setReadOnly(true);
    // Beyond this number of lines Qt drops the oldest ones, which bounds the memory a long session
    // takes.
    pane_->setMaximumBlockCount(20000);
    pane_->setFont(QFont("Monospace"));
    prompt_ = new QLineEdit(centre);
    prompt_->setObjectName("prompt");
    prompt_->setFont(QFont("Monospace"));
    layout->addWidget(heading_);
    layout->addWidget(pane_, 1);
    layout->addWidget(prompt_);
    setCentralWidget(centre);
    // The first call creates the status bar, so the layout has it from the start.
    statusBar();
    connect(prompt_, &QLineEdit::returnPressed, this, [this] { Typed(); });
    BuildMenus();
    prompt_->setFocus();
}

// Turns the menu table into Qt menus. menus_ receives one entry for each table row, so an index
// into it equals the menu's position in the bar.
void LauncherWindow::BuildMenus()
{
    auto showOptions = [this](bool) { ShowOptions(this); };
    auto exit = [this](bool) { exit_(); };
    for (Menu& menu : MenuTable(showOptions, exit)) {
        if (menu.items.empty()) {
            // A title that is a command itself.
            QAction* action = menuBar()->addAction(FromText(menu.title));
            // Copied because the table is a temporary that is gone once the loop ends, while the
            // connection lasts as long as the window.
            MenuRoutine command = menu.command;
            connect(action, &QAction::triggered, this, [command](bool checked) { command(checked); });
            // A command title has no drop-down, but its null entry keeps the indexes of the later
            // menus right.
            menus_.push_back(nullptr);
            continue;
        }
        QMenu* bar = menuBar()->addMenu(FromText(menu.title));
        for (MenuItem& item : menu.items) {
            QAction* action = bar->addAction(FromText(item.text));
            action->setEnabled(item.enabled);
            if (item.routine) {
                MenuRoutine routine = item.routine;
                connect(action, &QAction::triggered, this, [routine](bool checked) { routine(checked); });
            } else {
                const WindowAction chosen = item.action;
                connect(action, &QAction::triggered, this, [this, chosen] { WindowActionChosen(chosen); });
            }
        }
        menus_.push_back(bar);
    }
}

// Counts menus from 0. The result is null both for an index out of range and for a title that is
// itself a command, and InsertItem and RemoveItem then report failure.
QMenu* LauncherWindow::MenuAt(int menu) const
{
    return menu >= 0 && menu < static_cast<int>(menus_.size()) ? menus_[static_cast<std::size_t>(menu)] : nullptr;
}

// Pasting and clearing act on the prompt, since the pane is read-only. Copying prefers a selection
// in the prompt and falls back to the pane.
void LauncherWindow::WindowActionChosen(WindowAction action)
{
    switch (action) {
    case WindowAction::SelectText:
    case WindowAction::SelectAll: pane_->selectAll(); break;
    case WindowAction::Copy:
        if (prompt_->hasSelectedText()) prompt_->copy();
        else pane_->copy();
        break;
    case WindowAction::Paste: prompt_->paste(); break;
    case WindowAction::ClearPaste: prompt_->clear(); break;
    case WindowAction::SelectGraphics:
    case WindowAction::None: break;
    }
}

void LauncherWindow::AppendText(const QString& text)
{
    // Inserting at the end, unlike appendPlainText, starts no new paragraph, so the prompt mark
    // and the typed text share a line. Moving the cursor first also drops any selection, which
    // insertText would otherwise replace.
    QTextCursor cursor = pane_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();
}

// Positions count from 1, and one past the last item is allowed: with three items, 1 to 4 are
// valid and 4 appends.
bool LauncherWindow::InsertItem(int menu, int position, const QString& text, MenuRoutine routine)
{
    QMenu* bar = MenuAt(menu);
    if (!bar || position < 1) return false;
    const QList<QAction*> actions = bar->actions();
    if (position > actions.size() + 1) return false;
    auto* action = new QAction(text, bar);
    connect(action, &QAction::triggered, this, [routine](bool checked) { routine(checked); });
    // A null action as the place to insert before makes Qt append.
    bar->insertAction(position <= actions.size() ? actions[position - 1] : nullptr, action);
    return true;
}

bool LauncherWindow::RemoveItem(int menu, int position)
{
    QMenu* bar = MenuAt(menu);
    if (!bar || position < 1) return false;
    const QList<QAction*> actions = bar->actions();
    // Unlike InsertItem, this accepts existing positions only: with three items, 4 is refused.
    if (position > actions.size()) return false;
    QAction* action = actions[position - 1];
    bar->removeAction(action);
    // Deletion waits for the event loop, because the item being removed may be the one whose
    // routine is running right now.
    action->deleteLater();
    return true;
}

// Runs on the window thread when Return is pressed. The text is echoed first and then queued for
// the reader; after EndInput it is still echoed but no longer queued.
void LauncherWindow::Typed()
{
    const QString text = prompt_->text();
    prompt_->clear();
    AppendText(text + "\n");
    std::lock_guard lock(mutex_);
    if (ended_) return;
    lines_.push_back(text.toStdString());
    typed_.notify_all();
}

// Blocks until a line is there or input has ended. Lines queued before the end are still
// delivered, and false comes only once the queue is empty.
bool LauncherWindow::NextLine(std::string& line)
{
    std::unique_lock lock(mutex_);
    typed_.wait(lock, [this] { return !lines_.empty() || ended_; });
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
}

void LauncherWindow::EndInput()
{
    std::lock_guard lock(mutex_);
    // Set under the mutex, so that a reader between its test and its wait cannot miss the wake-up.
    ended_ = true;
    typed_.notify_all();
}

void LauncherWindow::closeEvent(QCloseEvent* event)
{
    // Closing the frame is File/Exit.
    event->ignore();
    // The event has already been refused, so Cancel leaves the window open and only exit_ ends the
    // launcher.
    if (ConfirmExit()) exit_();
}

// Holds the window by reference, so the window must live at least as long as this object.
QtWindowRunTime::QtWindowRunTime(LauncherWindow& window) : ConsoleWindowRunTime(stdin, stdout, false), window_(window)
{
}

bool QtWindowRunTime::ConfigureTextWindow(const TextWindowSettings& settings)
{
    ConsoleWindowRunTime::ConfigureTextWindow(settings);
    // The pointer becomes null when the window is destroyed, so work that is still queued then
    // does nothing.
    QPointer<LauncherWindow> window(&window_);
    const QString title = FromText(settings.title);
    PostToWindow(&window_, [window, title] {
        if (window) window->Heading()->setText(title);
    });
    return true;
}

void QtWindowRunTime::ClearTextWindow()
{
    QPointer<LauncherWindow> window(&window_);
    PostToWindow(&window_, [window] {
        if (window) window->Pane()->clear();
    });
}

void QtWindowRunTime::TitleFrame(std::string_view title)
{
    QPointer<LauncherWindow> window(&window_);
    const QString text = FromText(title);
    PostToWindow(&window_, [window, text] {
        if (window) window->setWindowTitle(text);
    });
}

void QtWindowRunTime::ShowMessageBox(std::string_view text, std::string_view caption)
{
    AskMessageBox(text, caption, MessageButtons::Ok, MessageIcon::None);
}

// Shows the box on the window thread and holds the caller until the user has answered. The lambda
// can therefore use the caller's variables by reference.
MessageAnswer QtWindowRunTime::AskMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                             MessageIcon icon)
{
    MessageAnswer answer = MessageAnswer::Ok;
    const QString message = FromText(text);
    const QString title = FromText(caption);
    OnWindowThread([&] {
        QMessageBox box(icon == MessageIcon::Stop          ? QMessageBox::Critical
                        : icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon,
                        title, message, QMessageBox::NoButton, &window_);
        switch (buttons) {
        case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        }
        box.exec();
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        switch (buttons) {
        case MessageButtons::Ok: answer = MessageAnswer::Ok; break;
        case MessageButtons::OkCancel:
            // Whatever is not Ok counts as Cancel, which also covers a box closed without pressing
            // a button. The YesNo case treats No the same way.
            answer = pressed == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
            break;
        case MessageButtons::YesNo: answer = pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No; break;
        }
    });
    return answer;
}

// Converts pairs of description and patterns to Qt's form: "Table Files" with "*.*" becomes "Table
// Files (*)", and "*.raw;*.sum" becomes "(*.raw *.sum)". The "*.*" is replaced because Qt would
// take it literally and hide names without a dot. An empty pattern list also becomes "*".
QStringList NameFilters(const std::vector<std::pair<std::string, std::string>>& filters)
{
    QStringList result;
    for (const auto& [description, pattern] : filters) {
        QStringList patterns;
        for (const QString& one : FromText(pattern).split(';', Qt::SkipEmptyParts)) {
            const QString trimmed = one.trimmed();
            if (!trimmed.isEmpty()) patterns << (trimmed == "*.*" ? QString("*") : trimmed);
        }
        if (patterns.isEmpty()) patterns << "*";
        result << FromText(description) + " (" + patterns.join(' ') + ")";
    }
    return result;
}

namespace {
// The program dialogs list the folders and the files that may be run. The file model's own
// permission filter cannot say this: given Executable alone it hides every entry that is
// readable or writable, which is every entry.
class ProgramsAndFolders : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // The row and parent belong to the source model, so the file model can be asked directly.
    // Folders pass whatever their contents, or the user could not browse through them.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || (info.isFile() && info.isExecutable());
    }
};
}  // namespace

FileDialogResult QtWindowRunTime::ShowOpenFileDialog(const FileDialogRequest& request)
{
    FileDialogResult result;
    OnWindowThread([&] {
        QFileDialog dialog(&window_, FromText(request.title.empty() ? std::string("Select a file") : request.title));
        // The proxy model set below works only with Qt's own dialog, not with a native one.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList filters = NameFilters(request.filters);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (request.executablesOnly) {
            // Naming all three permissions keeps the model from hiding entries by permission,
            // which leaves that choice to the proxy. NoDot drops "." but keeps ".." for going up.
            dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Readable | QDir::Writable | QDir::Executable |
                             QDir::NoDot);
            // The dialog is the parent and deletes the proxy when it goes out of scope.
            dialog.setProxyModel(new ProgramsAndFolders(&dialog));
        }
        // The start directory; a file's name given there stands for its directory.
        const QFileInfo start(FromText(request.initialDirectory));
        if (!request.initialDirectory.empty()) {
            // For "/a/b.prm" the dialog opens in "/a". When neither the path nor its parent
            // directory exists, Qt's own default directory stays.
            if (start.isDir()) dialog.setDirectory(start.absoluteFilePath());
            else if (start.dir().exists()) dialog.setDirectory(start.dir());
        }
        const QFileInfo name(FromText(request.initialName));
        // A directory is not preselected, since callers such as Browse may pass the same text as
        // directory and name.
        if (!request.initialName.empty() && !name.isDir()) dialog.selectFile(FromText(request.initialName));
        // This return leaves only the lambda, so a cancelled dialog hands back the result with its
        // default values.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        result.chosen = true;
        result.path = dialog.selectedFiles().first().toStdString();
        PathLengths(result.path, result.directoryLength, result.baseLength);
    });
    return result;
}

// Does not wait for the text to appear. Qt delivers queued calls from one thread in the order they
// were posted, so the output keeps its order.
void QtWindowRunTime::WriteText(std::string_view text)
{
    QPointer<LauncherWindow> window(&window_);
    const QString copy = FromText(text);
    PostToWindow(&window_, [window, copy] {
        if (window) window->AppendText(copy);
    });
}

bool QtWindowRunTime::ReadTextLine(std::string& line)
{
    // The window thread would wait for itself.
    if (OnWindowThreadNow()) return false;
    return window_.NextLine(line);
}

void QtWindowRunTime::SetStatusText(std::string_view text)
{
    QPointer<LauncherWindow> window(&window_);
    const QString copy = FromText(text);
    PostToWindow(&window_, [window, copy] {
        if (window) window->statusBar()->showMessage(copy);
    });
}

bool QtWindowRunTime::InsertMenuItem(int menu, int position, std::string_view text, MenuRoutine routine)
{
    bool done = false;
    const QString copy = FromText(text);
    // Waiting is needed here because the result is known only after the window thread has changed
    // the menu; it also makes the references in the lambda valid.
    OnWindowThread([&] { done = window_.InsertItem(menu, position, copy, std::move(routine)); });
    return done;
}

bool QtWindowRunTime::RemoveMenuItem(int menu, int position)
{
    bool done = false;
    OnWindowThread([&] { done = window_.RemoveItem(menu, position); });
    return done;
}

// Decides whether a window can be tried at all. Any non-empty Wayland name is enough and is tested
// first; otherwise the X display is examined. Null and empty strings both count as unset.
bool DisplayAvailable(const char* display, const char* wayland, const std::string& socketDirectory)
{
    if (wayland && *wayland) return true;
    if (!display || !*display) return false;
    // A local display ":N" or ":N.S" is its server's socket; without the socket Qt could only
    // give up, so the console form is taken. A display on another host is tried.
    const std::string name(display);
    if (name[0] != ':') return true;
    // Takes the digits between the colon and an optional dot: ":10.2" has its dot at index 3, so
    // two characters are taken, giving "10".
    const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 1);
    // Something like ":" or ":abc" names no local server and is refused.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    struct stat st {};
    // With the directory "/tmp/.X11-unix", display ":0" is looked up as "/tmp/.X11-unix/X0".
    return ::stat((socketDirectory + "/X" + number).c_str(), &st) == 0;
}

bool DisplayAvailable()
{
    return DisplayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), "/tmp/.X11-unix");
}

void RunWindowed(int argc, char** argv)
{
    // QApplication keeps a reference to the argument count, so the variable must stay valid for as
    // long as the application does.
    static int arguments = argc;
    QApplication application(arguments, argv);
    // _Exit runs no destructors and flushes no streams, hence the flush before it. Ending this way
    // keeps the window from being destroyed under threads that still use it.
    LauncherWindow window([] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    // Installed before the second thread starts, because RunPrompt fetches the current run time as
    // soon as it begins.
    SetWindowRunTime(std::make_unique<QtWindowRunTime>(window));
    // Qt reads the environment while it paints; its own calls serialise that with the names
    // the prompt's thread defines.
    SetEnvironmentWriter([](const std::string& name, const std::string* value) {
        // A null value removes the variable, while an empty string sets it to empty.
        return value ? qputenv(name.c_str(), QByteArray(value->c_str())) : qunsetenv(name.c_str());
    });
    window.show();
    // The prompt needs its own thread: reading a line blocks, and ReadTextLine refuses to do so on
    // the window thread.
    std::thread([] {
        StartUp({});
        RunPrompt();
        // Command files still running end with the launcher; the programs they started go on.
        std::fflush(nullptr);
        std::_Exit(0);
    }).detach();
    // Handles window events until Qt's loop ends; the process then ends as in the other exits,
    // without waiting for the detached thread.
    application.exec();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace launcher
