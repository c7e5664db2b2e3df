/*
 * Builds the main window: the shared stores, a header, and a tab widget holding the renaming,
 * rules, guide, history and information tabs. The stores are created first because setup_ui hands
 * them by reference to the tabs and tool launchers, and the destructor removes the tabs before the
 * stores go. The window filters its tab widget's resize events to shrink tab padding so each label
 * fits. It sends F3 and unused arrow keys to handlers working on the renaming tab, and builds the
 * lazy tabs when they become current.
 */
#include "ui/main/main_window.h"

#include "base/resource_paths.h"
#include "base/version.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/info_tabs.h"
#include "ui/main/rename_tab.h"
#include "ui/main/rules_tab.h"
#include "ui/main/shell_stores.h"
#include "ui/main/tool_launchers.h"
#include "ui/services/log_console.h"
#include "ui/services/theme.h"
#include "widgets/widget_style.h"

#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// All five stores are opened under this one user name.
const QString kUser = QStringLiteral("system");

}  // namespace

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("📕 VELMORAN v" VELMORAN_VERSION
                                  " – Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"));
    const QString icon = get_resource_path(QStringLiteral("app_logo.png"));
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setMinimumSize(980, 560);
    showMaximized();

    trash_manager = std::make_unique<AppTrashManager>(kUser);
    rules_manager = std::make_unique<RulesetManager>(kUser);
    // The engine takes the rules manager's rules, so rules_manager has to exist first.
    renamer_engine = std::make_unique<RenamerEngine>(rules_manager->get_rules());
    prefs_manager = std::make_unique<UserPreferencesManager>(kUser);
    activity_logger = std::make_unique<UserActivityLogger>(kUser);

    setup_ui();
    setStyleSheet(STYLE_SHEET());
    // Filled under the window's look: filled before, its rows would be measured again for it.
    tab_rules->refresh_rules_table();
    shortcut_f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(shortcut_f3, &QShortcut::activated, this, [this] { handle_global_f3_shortcut(this); });
    GLOBAL_LOGGER.log(
        QStringLiteral("🚀 Đã khởi động thành công Phần mềm Quản lý & Chuẩn hóa Velmoran v" VELMORAN_VERSION "."),
        QStringLiteral("SUCCESS"));
}

MainWindow::~MainWindow()
{
    // The tabs' workers use the stores, which go with the window's members: tabs first.
    delete takeCentralWidget();
}

void MainWindow::update_preview() { tab_renamer->update_preview(); }

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the tab widget's resizes change how much room the labels have.
    if (watched == tab_widget && event->type() == QEvent::Resize)
        fit_tab_labels();
    return QMainWindow::eventFilter(watched, event);
}

// Every tab label shows whole: narrower than its tabs need, the bar gives them less padding.
void MainWindow::fit_tab_labels()
{
    constexpr int kPadding = 20;      // the style sheet's
    constexpr int kMinPadding = 4;
    constexpr int kTabFrame = 2 + 4;  // borders and the gap between tabs
    QFont font = ui_font();
    font.setPointSizeF(9.5);
    font.setBold(true);
    const QFontMetrics metrics(font);
    int texts = 0;
    // texts sums each label's width in the tab font, plus the frame and gap of each tab.
    for (int i = 0; i < tab_widget->count(); ++i)
        texts += metrics.horizontalAdvance(shown_label(tab_widget->tabText(i))) +
                 kTabFrame;
    const int count = std::max(1, tab_widget->count());
    // Example: a 1000-pixel widget with 800 pixels of labels over 5 tabs gives (1000 - 800 - 8) /
    // 10 = 19 pixels on each side. Room above 20 clamps to 20, which clears the bar's own sheet so
    // the window style sheet's padding applies; a crowded bar never goes below 4.
    const int room = (tab_widget->width() - texts - 8) / (2 * count);
    const int padding = std::clamp(room, kMinPadding, kPadding);
    // An unchanged padding leaves the bar's style sheet alone, so resizes that keep it do not
    // restyle the bar.
    if (padding == tab_padding_)
        return;
    tab_padding_ = padding;
    tab_widget->tabBar()->setStyleSheet(
        padding == kPadding ? QString() : QStringLiteral("QTabBar::tab { padding: 9px %1px; }").arg(padding));
}

QWidget *MainWindow::build_header()
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderFrame"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);

    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("lbl_logo"));
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    const QString path = app_logo_path();
    if (!path.isEmpty()) {
        const QPixmap pix(path);
        if (!pix.isNull())
            logo->setPixmap(pix.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    row->addWidget(logo);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("VELMORAN v" VELMORAN_VERSION));
    title->setObjectName(QStringLiteral("AppTitle"));
    auto *subtitle = new QLabel(
        QStringLiteral("Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"));
    subtitle->setObjectName(QStringLiteral("AppSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();
    return header;
}

void MainWindow::setup_ui()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(build_header());

    // The renaming and rules tabs and the tool launchers get the stores by reference, which the
    // destructor's order keeps valid.
    const ShellStores stores{*trash_manager, *rules_manager, *renamer_engine, *prefs_manager, *activity_logger};
    tab_widget = new QTabWidget;
    tab_widget->setObjectName(QStringLiteral("tab_widget"));
    tab_renamer = new RenameTab(stores);
    tab_rules = new RulesTab(stores);
    tab_guide = new GuideTab;
    tab_history = new HistoryTab;
    tab_contact = new ContactTab;
    tab_widget->addTab(tab_renamer, QStringLiteral("XEM TRƯỚC && ĐỔI TÊN"));
    tab_widget->addTab(tab_rules, QStringLiteral("QUẢN LÝ BỘ QUY TẮC"));
    tab_widget->addTab(tab_guide, QStringLiteral("HƯỚNG DẪN SỬ DỤNG"));
    tab_widget->addTab(tab_history, QStringLiteral("LỊCH SỬ PHIÊN BẢN"));
    tab_widget->addTab(tab_contact, QStringLiteral("THÔNG TIN && LIÊN HỆ"));
    tab_widget->setCurrentIndex(0);
    // Lazy pages build when they become current; qobject_cast gives null for pages that are not
    // LazyTab, and those are skipped.
    connect(tab_widget, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto *page = qobject_cast<LazyTab *>(tab_widget->widget(index)))
            page->build_once();
    });
    // With no scroll buttons, every tab must fit the bar, which fit_tab_labels keeps up.
    tab_widget->tabBar()->setUsesScrollButtons(false);
    tab_widget->installEventFilter(this);
    layout->addWidget(tab_widget, 1);
    setCentralWidget(central);

    // A rule change reaches the preview; the catalogue stays as it is while a batch renames.
    connect(tab_rules, &RulesTab::rules_changed, tab_renamer, &RenameTab::rescan_existing_folder);
    connect(tab_renamer, &RenameTab::renaming_changed, tab_rules,
            [this](bool renaming) { tab_rules->set_edits_enabled(!renaming); });

    ToolButtons tool_buttons = tab_renamer->tool_buttons();
    // The information tab's recovery button joins the renaming tab's tool buttons, so the
    // launchers take it along with the rest.
    tool_buttons.emplace_back(Tool::temp_recovery, tab_contact->recovery_button());
    launchers_ = new ToolLaunchers(this, stores, *tab_renamer, tool_buttons);
    // Tool actions from the file table run through launchers_, which is made just above.
    tab_renamer->table_actions().set_tool_runner([this](Tool tool) { launchers_->run(tool); });
}

// Arrow keys that no focused widget used turn the selected PDFs; text fields keep theirs.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // The key is consumed only when no text field has focus and the renaming tab used it;
    // otherwise the base class handles it.
    if (!text_field_has_focus(true) && tab_renamer->table_actions().rotate_by_arrow_key(*event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
