/*
 * Builds the client's small-window controls: named buttons and edits, label-and-field grids, the
 * help key and button, an OK, Cancel and Help row, and menus and tool rows made from command
 * tables. Command items and tool buttons carry a tag and run the window's one CommandRun with the
 * tag read at click time. FollowSkin ties a handler to the main window's skin-change signal, and
 * FitBeyond sizes a form around a control.
 */
#include "FormControls.h"

#include "KAVMainForm.h"
#include "SkinData.h"
#include "VclApplication.h"
#include "VclTag.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <string>

namespace FormControls {

namespace {

constexpr int SkinMargin = 8;

} // namespace

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint) {
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    button->setAutoDefault(false);
    if (!Hint.isEmpty())
        button->setToolTip(Hint);
    return button;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, bool ReadOnly) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setReadOnly(ReadOnly);
    return edit;
}

QGridLayout* LabelledRows(QWidget* Parent, std::initializer_list<std::pair<const char*, QWidget*>> Rows) {
    // The grid has no owner yet and rows are numbered in list order, so the caller must install
    // the grid; the labels are parented to Parent.
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [label, field] : Rows) {
        grid->addWidget(new QLabel(label, Parent), row, 0, Qt::AlignTop);
        grid->addWidget(field, row++, 1);
    }
    return grid;
}

QToolButton* CommandButton(QWidget* Parent, const char* Name, const QString& Hint, const QIcon& Glyph,
                           int Tag) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    button->setIcon(Glyph);
    button->setAutoRaise(true);
    vcl::setTag(button, Tag);
    return button;
}

void ShowHelpTopic(const std::string& Topic) {
    vcl::Application::instance().HelpJump(Topic);
}

void HelpKey(QWidget* Window, const char* Topic) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), Window);
    key->setObjectName("keyHelp");
    // Topic is copied into a std::string so the caller's pointer need not outlive the call; the
    // connection ends with Window.
    QObject::connect(key, &QShortcut::activated, Window,
                     [topic = std::string(Topic)] { ShowHelpTopic(topic); });
}

QToolButton* HelpButton(QWidget* parent, const char* hint, const char* topic) {
    auto* b = new QToolButton(parent);
    b->setObjectName("btnHelp");
    b->setText("?");
    b->setToolTip(hint);
    QObject::connect(b, &QToolButton::clicked, parent,
                     [topic = std::string(topic)] { ShowHelpTopic(topic); });
    return b;
}

OkCancelHelp OkCancelHelpRow(QWidget* Parent, const char* Topic) {
    // The buttons are parented to Parent but the row layout has no owner, so the caller must add
    // Row to a layout. The leading stretch pushes the three buttons to the right.
    OkCancelHelp buttons{Button(Parent, "btnOk", "OK"), Button(Parent, "btnCancel", "Cancel"),
                         HelpButton(Parent, "Open Help for this window", Topic), new QHBoxLayout};
    buttons.Row->addStretch(1);
    buttons.Row->addWidget(buttons.Ok);
    buttons.Row->addWidget(buttons.Cancel);
    buttons.Row->addWidget(buttons.Help);
    return buttons;
}

QAction* AddCommand(QMenu* Menu, const QString& Name, const QString& Caption, int Tag, CommandRun Run) {
    QAction* action = Menu->addAction(Caption);
    action->setObjectName(Name);
    vcl::setTag(action, Tag);
    // The tag is read from the action when it is triggered, not taken from the Tag argument, so a
    // later setTag changes what Run receives. The action is the context, so the connection dies
    // with it.
    QObject::connect(action, &QAction::triggered, action,
                     [action, Run = std::move(Run)] { Run(vcl::tag(action)); });
    return action;
}

void AddCommandMenus(QMenuBar* Bar, const std::vector<CommandMenu>& Menus, const CommandRun& Run) {
    for (const CommandMenu& def : Menus) {
        QMenu* menu = Bar->addMenu(def.Caption);
        if (*def.Name)
            menu->setObjectName(def.Name);
        for (const CommandItem& item : def.Items) {
            // A name whose first character is zero marks a separator; the item's caption, tag and
            // shortcut are then ignored.
            if (!*item.Name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = AddCommand(menu, item.Name, item.Caption, item.Tag, Run);
            action->setShortcut(item.Shortcut);
            action->setEnabled(item.Enabled);
        }
    }
}

QHBoxLayout* AddCommandTools(QWidget* Row, const std::vector<CommandTool>& Tools, const CommandRun& Run,
                             int GlyphSize, int ButtonSize) {
    // Passing Row installs this layout as Row's own layout.
    auto* row = new QHBoxLayout(Row);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (const CommandTool& def : Tools) {
        if (!*def.Name) {
            auto* bevel = new QFrame(Row);
            bevel->setFrameShape(QFrame::VLine);
            bevel->setFrameShadow(QFrame::Sunken);
            row->addWidget(bevel);
            continue;
        }
        QToolButton* button = CommandButton(
            Row, def.Name, def.Hint,
            QIcon(QPixmap::fromImage(DirectoryImages::Badge(def.Colour, def.Letter, GlyphSize))), def.Tag);
        // With ButtonSize 0 the button keeps its natural size. For example, GlyphSize 24 and
        // ButtonSize 28 give a 28 by 28 button that shows the glyph at 24 pixels.
        if (ButtonSize > 0) {
            button->setIconSize(QSize(GlyphSize, GlyphSize));
            button->setFixedSize(ButtonSize, ButtonSize);
        }
        QObject::connect(button, &QToolButton::clicked, button, [button, Run] { Run(vcl::tag(button)); });
        row->addWidget(button);
    }
    return row;
}

void FollowSkin(QWidget* form, std::function<void()> Handler) {
    // With no current main window or no skin data, nothing is connected and Handler never runs.
    // Using form as the context drops the connection when form is destroyed.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->spSkinData)
        QObject::connect(main->spSkinData, &skin::SkinData::changed, form, std::move(Handler));
}

void FitBeyond(QWidget* form, const QWidget* control) {
    const QRect r = control->geometry();
    // The control's geometry is in its parent's coordinates: a control at (10, 20), 100 by 30,
    // makes the form 118 by 58.
    form->resize(r.x() + r.width() + SkinMargin, r.y() + r.height() + SkinMargin);
}

} // namespace FormControls
