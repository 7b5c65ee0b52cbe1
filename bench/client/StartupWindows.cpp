// A second reference of the start-up bench: the widgets kavio5 shows when it starts (the main
// window with its menus, toolbar and status bar, the self view, the directory with its menus,
// command bar, panes and lists), built by plain Qt with no client behind them: no engine,
// settings, skin or window logic. It says so (BenchReady.h) once all three windows have shown
// and the events their showing posted are handled. What this takes of the client's start-up is
// what Qt needs for those windows alone.
#include "BenchReady.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The counts and sizes of the client's own windows at start.
constexpr int MainMenus = 5;
constexpr int MainMenuItems = 9;
constexpr int MainTools = 8;
constexpr int MainToolGlyph = 26;
constexpr int StatusIcons = 5;
constexpr int StatusIconSize = 16;
constexpr int DirectoryMenus = 6;
constexpr int DirectoryMenuItems = 8;
constexpr int DirectoryTools = 14;
constexpr int PalTools = 4;
constexpr int SmallGlyph = 16;
constexpr int UserRows = 6;
constexpr int VideoWidth = 160;
constexpr int VideoHeight = 120;

// A round badge with a letter, drawn as the client draws its tool glyphs; a copy of its own,
// since this program links nothing of the client's.
QIcon badge(const QColor& colour, const QString& letter, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font = p.font();
    font.setPixelSize(size * 5 / 8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

void addMenus(QMenuBar* bar, int menus, int items) {
    for (int m = 0; m < menus; ++m) {
        QMenu* menu = bar->addMenu(QString("Menu &%1").arg(m));
        for (int i = 0; i < items; ++i)
            menu->addAction(QString("Command %1...").arg(i));
    }
}

QWidget* toolRow(QWidget* parent, int tools, int glyph) {
    static const QString letters = "DOEMSHWCQXIRJPF!@";
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (int i = 0; i < tools; ++i) {
        auto* button = new QToolButton(row);
        button->setIcon(badge(QColor(40 + 9 * i, 120, 200), letters.at(i % letters.size()), glyph));
        button->setIconSize(QSize(glyph, glyph));
        button->setToolTip("A command");
        button->setAutoRaise(true);
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

QTreeWidget* list(QWidget* parent, const QStringList& columns, int rows) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int c = 0; c < columns.size(); ++c)
            values << QString("Row %1, %2").arg(r).arg(columns.at(c));
        new QTreeWidgetItem(tree, values);
    }
    return tree;
}

// A pane with a caption button over its content, as the directory's roll panels are.
QWidget* pane(QWidget* parent, const QString& caption, QVBoxLayout*& content) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QToolButton(panel);
    title->setText(caption);
    title->setArrowType(Qt::DownArrow);
    title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    title->setAutoRaise(true);
    layout->addWidget(title);
    auto* body = new QWidget(panel);
    content = new QVBoxLayout(body);
    layout->addWidget(body, 1);
    return panel;
}

void buildMainWindow(QMainWindow& main) {
    addMenus(main.menuBar(), MainMenus, MainMenuItems);
    auto* toolbar = new QToolBar(&main);
    main.addToolBar(toolbar);
    toolbar->addWidget(toolRow(toolbar, MainTools, MainToolGlyph));
    auto* logo = new QLabel(toolbar);
    logo->setPixmap(badge(Qt::blue, "K", MainToolGlyph + 6).pixmap(MainToolGlyph + 6));
    toolbar->addWidget(logo);
    auto* status = new QStatusBar(&main);
    main.setStatusBar(status);
    status->addWidget(new QLabel(status), 1);
    for (int i = 0; i < StatusIcons; ++i) {
        auto* icon = new QLabel(status);
        icon->setPixmap(badge(Qt::gray, "", StatusIconSize).pixmap(StatusIconSize));
        status->addPermanentWidget(icon);
    }
    status->addPermanentWidget(new QLabel("15 Dec 2026 05:38:14", status));
}

void buildSelfView(QWidget& view) {
    auto* layout = new QVBoxLayout(&view);
    QImage frame(VideoWidth, VideoHeight, QImage::Format_RGB32);
    frame.fill(Qt::darkGray);
    auto* video = new QLabel(&view);
    video->setPixmap(QPixmap::fromImage(frame));
    layout->addWidget(video);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString("%1x%2").arg(VideoWidth).arg(VideoHeight), &view));
    for (int i = 0; i < 2; ++i) {
        auto* button = new QToolButton(&view);
        button->setIcon(badge(Qt::black, "", SmallGlyph));
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void buildDirectory(QWidget& directory) {
    auto* layout = new QVBoxLayout(&directory);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menus = new QMenuBar(&directory);
    addMenus(menus, DirectoryMenus, DirectoryMenuItems);
    layout->addWidget(menus);
    layout->addWidget(toolRow(&directory, DirectoryTools, SmallGlyph));

    auto* panes = new QSplitter(&directory);
    layout->addWidget(panes, 1);
    QVBoxLayout* content = nullptr;
    panes->addWidget(pane(panes, "Servers and Rooms", content));
    content->addWidget(new QComboBox(content->parentWidget()));
    auto* servers = new QTreeWidget(content->parentWidget());
    servers->setHeaderHidden(true);
    for (const char* category : {"Adult Rated Servers", "General Chat"}) {
        auto* node = new QTreeWidgetItem(servers, {category});
        for (const char* room : {"Server", "Lobby", "Music Lounge"})
            new QTreeWidgetItem(node, {room});
    }
    servers->expandAll();
    content->addWidget(servers);

    auto* middle = new QSplitter(Qt::Vertical, panes);
    panes->addWidget(middle);
    middle->addWidget(pane(middle, "Users and Rooms", content));
    content->addWidget(list(content->parentWidget(), {"Name", "Location", "Comment"}, UserRows));
    middle->addWidget(pane(middle, "Mini Profile", content));
    for (const char* field : {"Profile", "Nickname:", "Location:", "Comment:", "Gender:", "Age:"})
        content->addWidget(new QLabel(field, content->parentWidget()));

    panes->addWidget(pane(panes, "Pals", content));
    QWidget* pals = content->parentWidget();
    content->addWidget(new QCheckBox("Require Pal Auth", pals));
    content->addWidget(toolRow(pals, PalTools, SmallGlyph));
    content->addWidget(new QPushButton("Backup Utility...", pals));
    content->addWidget(list(pals, {"Online Pals"}, 0));
    content->addWidget(list(pals, {"Offline Pals"}, 0));

    auto* status = new QWidget(&directory);
    auto* row = new QHBoxLayout(status);
    for (const char* text : {"Online!", "KAVIO General", "", "4 Users, 2 Rooms, 3 Profiles"}) {
        auto* label = new QLabel(text, status);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        row->addWidget(label);
    }
    layout->addWidget(status);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Shown in the client's order, each window's events handled before the next is built.
    QMainWindow main;
    buildMainWindow(main);
    main.show();
    QApplication::processEvents();
    QWidget selfView;
    buildSelfView(selfView);
    selfView.show();
    QApplication::processEvents();
    QWidget directory;
    directory.resize(720, 440);
    buildDirectory(directory);
    directory.show();
    QApplication::processEvents();
    kavio::bench::SignalReady();
    return app.exec();
}
