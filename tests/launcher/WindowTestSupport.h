#pragma once
// The launcher's window on Qt's offscreen platform (no X server): one application per test
// process, a window whose File/Exit is recorded, and modal dialogs answered from a timer.
#include "launcher/LogicalNames.h"
#include "launcher/window/LauncherWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

inline QApplication& TestApplication()
{
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_launcher";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

// A window set up as the launcher's run time; File/Exit counts instead of ending the test.
struct TestWindow {
    TestWindow()
    {
        TestApplication();
        window = std::make_unique<launcher::LauncherWindow>([this] { ++exits; });
        previous = SetWindowRunTime(std::make_unique<launcher::QtWindowRunTime>(*window));
        window->show();
    }
    ~TestWindow()
    {
        SetWindowRunTime(std::move(previous));
        window.reset();
    }
    int exits = 0;
    std::unique_ptr<launcher::LauncherWindow> window;
    std::unique_ptr<WindowRunTime> previous;
};

// Once a modal widget of the type is showing (and is not `outer`), hands it to the action.
template <typename Widget>
void WhenShown(std::function<void(Widget*)> act, QWidget* outer = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, outer] {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        if (!widget || widget == outer || !widget->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start();
}

// What a message box showed.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Answers the next message box with the button, recording what it showed.
inline void AnswerBox(QMessageBox::StandardButton button, std::shared_ptr<std::vector<SeenBox>> seen = {})
{
    WhenShown<QMessageBox>([button, seen](QMessageBox* box) {
        if (seen) {
            SeenBox shown{box->windowTitle(), box->text(), box->icon(), {}};
            for (QAbstractButton* b : box->buttons()) shown.buttons << box->standardButton(b);
            std::sort(shown.buttons.begin(), shown.buttons.end());
            seen->push_back(shown);
        }
        box->button(button)->click();
    });
}

// What a file dialog showed.
struct SeenDialog {
    QString title;
    QString directory;
    QStringList selected;
    QStringList filters;
    QDir::Filters filter;
    bool nonNative = false;
};

// Answers the next file dialog with the path (empty: cancel), recording what it showed.
inline void AnswerFileDialog(const QString& path, std::shared_ptr<std::vector<SeenDialog>> seen = {},
                             QWidget* outer = nullptr)
{
    WhenShown<QFileDialog>(
        [path, seen](QFileDialog* dialog) {
            if (seen)
                seen->push_back({dialog->windowTitle(), dialog->directory().absolutePath(), dialog->selectedFiles(),
                                 dialog->nameFilters(), dialog->filter(),
                                 dialog->testOption(QFileDialog::DontUseNativeDialog)});
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        },
        outer);
}

// Lets the window thread work until the condition holds (a bounded number of short steps).
inline bool ProcessUntil(const std::function<bool()>& condition, int seconds = 20)
{
    for (int step = 0; step < seconds * 200; ++step) {
        if (condition()) return true;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}
