// File/Options: the dialog "Options", built from its control table. Each control with an id
// carries the id as its object name.
#include "launcher/Options.h"

#include "launcher/LogicalNames.h"
#include "launcher/window/LauncherWindow.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>
#include <map>
#include <unistd.h>

namespace launcher {

namespace {

// Add turns each kind into its widget. Label and CentredLabel differ only in alignment, and
// DefaultButton differs from Button only in being the one that Enter presses.
enum class Kind { DefaultButton, Button, CentredLabel, Group, Label, Radio, Edit };

// One row of the table below. Position and size are in dialog units and become pixels only in Add;
// WidenLabelColumn later compares x in dialog units again.
struct Control {
    int id;  // -1: none
    Kind kind;
    const char* text;
    int x, y, w, h;  // dialog units
};

// Dialog units of the 8-point font: a quarter of a character's width, an eighth of its height.
constexpr double kUnitX = 1.5;
// Products are truncated to whole pixels: the OK button at y 188 with height 14 lands at 305 (from
// 305.5) and is 22 high (from 22.75).
constexpr double kUnitY = 1.625;

// The order of the radios within a group matters, because Add numbers them as they come: GENIE,
// DATA, TEXT are choices 0, 1, 2 and each ON, OFF pair is 0, 1. The table must outlive the dialog,
// which keeps pointers to its rows.
const Control kControls[] = {
    {1, Kind::DefaultButton, "OK", 312, 188, 50, 14},
    {2, Kind::Button, "Cancel", 312, 207, 50, 14},
    {-1, Kind::CentredLabel, "Logical name:", 5, 5, 75, 13},
    {-1, Kind::CentredLabel, "Value:", 90, 5, 90, 13},
    {-1, Kind::Group, "", 7, 17, 355, 139},
    {1013, Kind::Label, "HVZP_FORMAT", 15, 29, 75, 13},
    {1014, Kind::Radio, "GENIE", 100, 29, 38, 13},
    {1015, Kind::Radio, "DATA", 144, 29, 35, 13},
    {1016, Kind::Radio, "TEXT", 185, 29, 35, 13},
    {1012, Kind::Label, "VEXA_CAL_CUR", 15, 44, 75, 13},
    {1003, Kind::Edit, "", 100, 44, 140, 13},
    {1000, Kind::Button, "Browse", 245, 44, 48, 13},
    {1022, Kind::Button, "Reset all", 303, 44, 48, 13},
    {1010, Kind::Label, "VEXA_RAW", 15, 58, 75, 13},
    {1004, Kind::Edit, "", 100, 58, 140, 13},
    {1001, Kind::Button, "Browse", 245, 58, 48, 13},
    {1011, Kind::Label, "T3X5_CAL_CUR", 15, 74, 75, 13},
    {1005, Kind::Edit, "", 100, 74, 140, 13},
    {1002, Kind::Button, "Browse", 245, 74, 48, 13},
    {1019, Kind::Label, "T3X5_RAW", 15, 88, 75, 13},
    {1009, Kind::Edit, "", 100, 88, 140, 13},
    {1006, Kind::Button, "Browse", 245, 88, 48, 13},
    {1020, Kind::Label, "HVZP_TABLES", 15, 103, 75, 13},
    {1017, Kind::Edit, "", 100, 103, 140, 13},
    {1007, Kind::Button, "Browse", 245, 103, 48, 13},
    {1021, Kind::Label, "HVZP_TEMPLATES", 15, 119, 75, 13},
    {1018, Kind::Edit, "", 100, 119, 140, 13},
    {1008, Kind::Button, "Browse", 245, 119, 48, 13},
    {1031, Kind::Label, "USER_PROGRAMS", 15, 133, 75, 13},
    {1030, Kind::Edit, "", 100, 133, 140, 13},
    {1029, Kind::Button, "Browse", 245, 133, 48, 13},
    {1028, Kind::Label, "EDIT", 15, 166, 75, 13},
    {1027, Kind::Edit, "", 100, 166, 140, 13},
    {1026, Kind::Button, "Browse", 245, 166, 48, 13},
    {1034, Kind::Label, "ACROBAT", 15, 180, 75, 13},
    {1033, Kind::Edit, "", 100, 180, 140, 13},
    {1032, Kind::Button, "Browse", 245, 180, 48, 13},
    {1023, Kind::Label, "Open files with browser", 15, 194, 75, 13},
    {1024, Kind::Radio, "ON", 100, 194, 38, 13},
    {1025, Kind::Radio, "OFF", 144, 194, 38, 13},
    {1035, Kind::Label, "Prompt parameter files", 15, 208, 75, 13},
    {1036, Kind::Radio, "ON", 100, 208, 38, 13},
    {1037, Kind::Radio, "OFF", 144, 208, 38, 13},
};

// The edits of the nine names, in the order of kOptionNames.
constexpr int kEdits[9] = {1003, 1004, 1005, 1009, 1017, 1018, 1030, 1027, 1033};
// The edits "Reset all" refreshes.
constexpr int kResetEdits[7] = {1003, 1004, 1005, 1009, 1017, 1018, 1030};

// Add builds the widgets from the table, the constructor fills them from CurrentOptions, and OK
// collects them into checked_. The edits and radios are applied by ShowOptions after the dialog
// has closed, not here.
class OptionsDialog : public QDialog {
public:
    // The steps depend on their order: Add puts radios into the groups, so these exist first, and
    // both the connections and the filling look up widgets that Add has named.
    explicit OptionsDialog(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle("Options");
        setObjectName("101");
        setModal(true);
        setFixedSize(static_cast<int>(369 * kUnitX), static_cast<int>(230 * kUnitY));
        for (int i = 0; i < 3; ++i) {
            groups_[i] = new QButtonGroup(this);
            groups_[i]->setExclusive(true);
        }
        for (const Control& control : kControls) Add(control);
        WidenLabelColumn();
        // The handler keeps a reference to its row, so the rows must stay alive as long as the
        // dialog. Their button and edit ids must be in kControls, since the looked-up pointers are
        // used unchecked.
        for (const BrowseRow& row : BrowseRows())
            connect(Button(row.button), &QPushButton::clicked, this, [this, &row] {
                QLineEdit* edit = Edit(row.edit);
                edit->setText(QString::fromStdString(Browse(row, edit->text().toStdString())));
            });
        // When ResetAll returns false the dialog stays as it is. Otherwise the format and seven
        // edits are reloaded, each id translated to its place in kEdits: 1017 is at index 4 and
        // takes values.edits[4]. EDIT, ACROBAT and the two ON/OFF groups keep what the user has
        // entered.
        connect(Button(1022), &QPushButton::clicked, this, [this] {
            if (!ResetAll()) return;
            const OptionValues values = CurrentOptions();
            SetGroup(0, values.format);
            for (int edit : kResetEdits)
                for (int i = 0; i < 9; ++i)
                    if (kEdits[i] == edit) Edit(edit)->setText(QString::fromStdString(values.edits[i]));
        });
        // A non-empty text from CheckProgramEdits is the reason for refusal: it is shown and the
        // dialog stays open for correction. checked_ is filled before accept(), so it is ready
        // when exec() returns.
        connect(Button(1), &QPushButton::clicked, this, [this] {
            checked_ = Values();
            const std::string refused = CheckProgramEdits(checked_);
            if (refused.empty()) {
                accept();
                return;
            }
            CurrentWindowRunTime().AskMessageBox(refused, kCaption, MessageButtons::Ok, MessageIcon::Exclamation);
        });
        connect(Button(2), &QPushButton::clicked, this, &QDialog::reject);

        const OptionValues values = CurrentOptions();
        SetGroup(0, values.format);
        for (int i = 0; i < 9; ++i) Edit(kEdits[i])->setText(QString::fromStdString(values.edits[i]));
        SetGroup(1, values.openBrowse);
        SetGroup(2, values.promptParameters);
    }

    // What OK found: the edits' values, an empty EDIT or ACROBAT replaced (CheckProgramEdits).
    const OptionValues& Checked() const { return checked_; }

private:
    // Edits are read in kEdits order, the same order used to fill them, so index i means the same
    // name both ways. A group with nothing chosen gives -1.
    OptionValues Values() const
    {
        OptionValues values;
        values.format = Chosen(0);
        for (int i = 0; i < 9; ++i) values.edits[i] = Edit(kEdits[i])->text().toStdString();
        values.openBrowse = Chosen(1);
        values.promptParameters = Chosen(2);
        return values;
    }

    void Add(const Control& c)
    {
        QWidget* widget = nullptr;
        switch (c.kind) {
        case Kind::DefaultButton:
        case Kind::Button: {
            auto* button = new QPushButton(c.text, this);
            // Push buttons in a QDialog are auto-default unless told otherwise; Enter would then
            // press a focused Browse button instead of OK.
            button->setAutoDefault(false);
            button->setDefault(c.kind == Kind::DefaultButton);
            widget = button;
            break;
        }
        case Kind::CentredLabel:
        case Kind::Label: {
            auto* label = new QLabel(c.text, this);
            label->setAlignment(c.kind == Kind::CentredLabel ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case Kind::Group: widget = new QGroupBox(this); break;
        case Kind::Radio: {
            auto* radio = new QRadioButton(c.text, this);
            // The group follows from the id: 1014 to 1016 go to group 0, 1024 and 1025 to group 1,
            // 1036 and 1037 to group 2. A new radio needs an id within the right range.
            const int group = c.id <= 1016 ? 0 : c.id <= 1025 ? 1 : 2;
            // The group's size before the insertion becomes the button's number, so numbering
            // starts at 0 as SetGroup and Chosen expect.
            groups_[group]->addButton(radio, static_cast<int>(groups_[group]->buttons().size()));
            widget = radio;
            break;
        }
        case Kind::Edit: widget = new QLineEdit(this); break;
        }
        if (c.id >= 0) widget->setObjectName(QString::number(c.id));
        widget->setGeometry(static_cast<int>(c.x * kUnitX), static_cast<int>(c.y * kUnitY),
                            static_cast<int>(c.w * kUnitX), static_cast<int>(c.h * kUnitY));
        // The frame is a sibling of the controls it surrounds, not their parent; at the bottom of
        // the stack it cannot cover them or take their clicks.
        if (c.kind == Kind::Group) widget->lower();
        placed_.emplace_back(widget, &c);
    }

    // The label column is as wide as its longest label in the dialog's font ("Open files
    // with browser" does not fit 75 units): what lies right of it moves over, the frame and
    // the dialog grow with it.
    void WidenLabelColumn()
    {
        // Worked example: 75 units are 112 pixels, so a label needing 130 gives extra 18. Labels
        // starting left of this column and the frame become 18 wider, and an edit at x 100 moves
        // from pixel 150 to 168.
        constexpr int kValueColumn = 90;  // dialog units: the "Value:" heading and the controls
        int extra = 0;
        for (const auto& [widget, control] : placed_)
            if (control->kind == Kind::Label || control->kind == Kind::CentredLabel)
                extra = std::max(extra, widget->sizeHint().width() - widget->width());
        if (extra <= 0) return;
        for (const auto& [widget, control] : placed_) {
            QRect geometry = widget->geometry();
            if (control->kind == Kind::Group || (control->x < kValueColumn && control->kind != Kind::Button))
                geometry.setWidth(geometry.width() + extra);
            else
                geometry.translate(extra, 0);
            widget->setGeometry(geometry);
        }
        setFixedSize(width() + extra, height());
    }

    // Finds by object name and widget type, so an id that is absent or belongs to another kind of
    // control gives null.
    QPushButton* Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }
    QLineEdit* Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

    // Clears the group, then sets the button of the choice (none for -1).
    void SetGroup(int group, int choice)
    {
        // An exclusive group does not let its checked button be unchecked, so without this switch
        // the old choice would survive a choice of -1.
        groups_[group]->setExclusive(false);
        for (QAbstractButton* button : groups_[group]->buttons()) button->setChecked(false);
        groups_[group]->setExclusive(true);
        if (QAbstractButton* button = groups_[group]->button(choice)) button->setChecked(true);
    }
    int Chosen(int group) const { return groups_[group]->checkedId(); }

    // Indexed by format (0), open with browser (1) and prompt for parameter files (2); the dialog
    // owns them as their parent.
    QButtonGroup* groups_[3] = {};
    OptionValues checked_;
    std::vector<std::pair<QWidget*, const Control*>> placed_;
};

}  // namespace

// Blocks until the dialog is closed. The values take effect on OK whatever the answer to the
// second question, which only decides whether WriteLogicalList is called.
void ShowOptions(QWidget* parent)
{
    OptionsDialog* dialog = nullptr;
    try {
        dialog = new OptionsDialog(parent);
    } catch (const std::exception&) {
        WriteLine("Error: Dialog not found");
    }
    if (dialog) {
        if (dialog->exec() == QDialog::Accepted) {
            ApplyOptions(dialog->Checked());
            if (CurrentWindowRunTime().AskMessageBox("Save as default ?", kCaption, MessageButtons::YesNo,
                                                     MessageIcon::None) == MessageAnswer::Yes)
                WriteLogicalList();
        }
        // Deleted here because the parent would otherwise keep every closed dialog until its own
        // end.
        delete dialog;
    }
    // Reached after OK, after Cancel and when the dialog could not be built. An empty "workdir"
    // leaves the directory unchanged, and a failing chdir is tolerated.
    const std::string directory = CurrentValue("workdir");
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        // The programs are given their directory anyway.
    }
}

}  // namespace launcher
