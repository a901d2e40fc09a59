// Writes the launcher's window, as it stands after its start-up with a program typed at its
// prompt, into a PNG file (the README's picture). Runs on Qt's offscreen platform.
//   WindowPicture OUTPUT.png
#include "launcher/window/LauncherWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: WindowPicture OUTPUT.png\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    launcher::LauncherWindow window([] {});
    // The text window as the start-up leaves it, then one line typed at the prompt.
    window.Heading()->setText("HVZ Programs Info");
    window.AppendText(" > ");
    window.PromptLine()->setText("PairStats pairstats");
    emit window.PromptLine()->returnPressed();
    window.AppendText(" > ");
    window.PromptLine()->setText("CurveViewer");
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
