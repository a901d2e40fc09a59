// File/Options shows its labels whole on the offscreen platform: no label is narrower than
// its text, none runs under the control beside it, and every control lies inside the dialog.
#include "launcher/Options.h"

#include "../support/TestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>

namespace fs = std::filesystem;

namespace {

// A label and the control that follows it on its row.
struct Row {
    // Object names of the two widgets, as numbers.
    int label;
    int next;
};

// Opens File/Options from the menu and measures the laid-out widgets while the dialog is on the
// screen.
TEST(OptionsLabels, AreShownWholeBesideTheirControls)
{
    TestWindow test;
    TempDirectory dir;
    // Opening the dialog moves the process to workdir, so the old folder is kept and restored at
    // the end, before dir is destroyed.
    const fs::path saved = fs::current_path();
    bool done = false;
    launcher::DefineName("workdir", fs::canonical(dir.path()).string() + "/", done);
    bool seen = false;
    WhenShown<QDialog>([&](QDialog* dialog) {
        seen = true;
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // Two more labels than the rows below name; those two are checked for size and for lying
        // inside the dialog, but not against a neighbour.
        EXPECT_EQ(labels.size(), 14);
        for (QLabel* label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_GE(label->height(), label->sizeHint().height());
        }
        for (const Row& row : std::vector<Row>{{1013, 1014}, {1012, 1003}, {1010, 1004}, {1011, 1005}, {1019, 1009},
                                               {1020, 1017}, {1021, 1018}, {1031, 1030}, {1028, 1027}, {1034, 1033},
                                               {1023, 1024}, {1035, 1036}}) {
            SCOPED_TRACE(row.label);
            QWidget* label = dialog->findChild<QWidget*>(QString::number(row.label));
            QWidget* next = dialog->findChild<QWidget*>(QString::number(row.next));
            ASSERT_TRUE(label && next);
            // QRect's right() is the last column inside the rectangle: a label at 10 with width 50
            // ends at 59, so a control starting at 60 passes and one at 59 fails.
            EXPECT_LT(label->geometry().right(), next->geometry().left());
        }
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(child->objectName().toStdString());
            // A direct child's geometry is in the dialog's own coordinates, so it can be compared
            // with rect() unconverted.
            EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->geometry().right() << " > "
                                                                    << dialog->width();
        }
        dialog->reject();
    });
    for (QAction* action : test.window->MenuAt(0)->actions())
        if (action->text() == "&Options") action->trigger();
    EXPECT_TRUE(seen);
    fs::current_path(saved);
}

}  // namespace
