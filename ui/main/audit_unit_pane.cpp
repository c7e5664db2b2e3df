/*
 * Stage 1 of the audit centre: a folder path, typed or browsed, plus a unit model drives a
 * discovery through the member audit engine. The pane shows the counts found, the member folders
 * whose names fail the syntax check (at most five listed) and the duplicate groups. Typing
 * restarts a single-shot timer, so discovery runs only after a pause. Browsing, a model switch,
 * flush() and the duplicate button all run it at once, and each run stops the timer. Every run,
 * even one with no folder, ends by emitting discovered(), and the owner then reads discovery().
 */
#include "ui/main/audit_unit_pane.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_dialogs.h"
#include "ui/services/log_console.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace auditcentre;

namespace {

// How long typing must pause before a typed folder is discovered.
constexpr int kStage1PauseMs = 300;
// Names beyond this count are summed up in one closing line.
constexpr int kListedInvalidFolders = 5;

const QString kNoFolder = QStringLiteral("⚠️ Chưa chọn thư mục hoặc đường dẫn không tồn tại.");

// Only the background colour changes between calls: orange before any discovery, then red when
// groups were found and green when none were.
QString duplicates_button_css(const char *colour)
{
    return QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; border-radius: 6px;"
                          " padding: 6px 12px; font-weight: bold; }"
                          " QPushButton:disabled { background-color: #E2E8F0; color: #94A3B8; }")
        .arg(QLatin1String(colour));
}

}  // namespace

AuditUnitPane::AuditUnitPane(RenamerEngine &engine, QWidget *parent)
    : QGroupBox(literal_label(QStringLiteral("1 & 2. Chọn Thư mục gốc & Mô hình Đơn vị (Giai đoạn 1)")), parent),
      audit_engine_(engine)
{
    setObjectName(QStringLiteral("grp_stage1"));
    // Each textChanged restarts this single-shot timer, so discovery runs once, 300 ms after the
    // last keystroke, not once per character.
    stage1_timer_ = new QTimer(this);
    stage1_timer_->setSingleShot(true);
    stage1_timer_->setInterval(kStage1PauseMs);
    connect(stage1_timer_, &QTimer::timeout, this, &AuditUnitPane::discover);
    build_rows();
}

void AuditUnitPane::build_rows()
{
    auto *rows = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    row->addWidget(plain_label(QStringLiteral("Đường dẫn:")));
    txt_root_folder_ = new QLineEdit;
    name_widget(txt_root_folder_, QStringLiteral("txt_root_folder"));
    txt_root_folder_->setPlaceholderText(QStringLiteral("Chọn hoặc dán đường dẫn thư mục gốc..."));
    txt_root_folder_->setMinimumWidth(240);
    row->addWidget(txt_root_folder_, 1);
    QPushButton *browse = button(QStringLiteral("btn_browse_root"), QStringLiteral("📁 Chọn Thư Mục..."), palette::BLUE);
    row->addWidget(browse);
    row->addWidget(plain_label(QStringLiteral(" | ")));
    row->addWidget(plain_label(QStringLiteral("Mô hình:")));
    rb_dangbo_ = new QRadioButton(QStringLiteral("🏢 Đảng bộ (3 cấp)"));
    rb_chibo_ = new QRadioButton(QStringLiteral("🏠 Chi bộ cơ sở (2 cấp)"));
    rb_dangvien_ = new QRadioButton(QStringLiteral("👤 Từng Đảng viên (1 cấp)"));
    auto *models = new QButtonGroup(this);
    // The group makes the three radios exclusive, so unit_type() sees at most one of them checked.
    const QList<std::pair<QRadioButton *, QString>> model_buttons{
        {rb_dangbo_, QStringLiteral("rb_dangbo")}, {rb_chibo_, QStringLiteral("rb_chibo")},
        {rb_dangvien_, QStringLiteral("rb_dangvien")}};
    for (const auto &[radio, name] : model_buttons) {
        name_widget(radio, name);
        models->addButton(radio);
        row->addWidget(radio);
    }
    // This is checked before the buttonToggled connection below, so building the pane runs no
    // discovery.
    rb_dangbo_->setChecked(true);
    rows->addLayout(row);

    // On a line of its own: beside the folder row it squeezed the field and wrapped into several lines.
    lbl_stage1_ = new QLabel(QStringLiteral("Vui lòng chọn thư mục..."));
    lbl_stage1_->setObjectName(QStringLiteral("lbl_stage1"));
    lbl_stage1_->setTextFormat(Qt::RichText);
    lbl_stage1_->setWordWrap(true);
    rows->addWidget(lbl_stage1_);

    // It stays hidden until the first discovery that finds a folder, because it has no text before
    // then.
    lbl_syntax_ = plain_label({}, QStringLiteral("lbl_syntax"));
    lbl_syntax_->setWordWrap(true);
    lbl_syntax_->hide();
    rows->addWidget(lbl_syntax_);

    auto *dup_row = new QHBoxLayout;
    lbl_duplicate_warning_ = plain_label({}, QStringLiteral("lbl_duplicate_warning"));
    lbl_duplicate_warning_->setWordWrap(true);
    lbl_duplicate_warning_->setStyleSheet(QStringLiteral("color: #EA580C; ") + font_css(9.5, true));
    lbl_duplicate_warning_->hide();
    dup_row->addWidget(lbl_duplicate_warning_, 1);
    btn_duplicates_ = new QPushButton(literal_label(QStringLiteral("🔀 PHÁT HIỆN & GỘP HỒ SƠ TRÙNG")));
    name_widget(btn_duplicates_, QStringLiteral("btn_duplicates"));
    btn_duplicates_->setStyleSheet(duplicates_button_css("#EA580C"));
    // The button is disabled until a discovery decides whether duplicates can be checked;
    // show_duplicates may then hide it altogether.
    btn_duplicates_->setEnabled(false);
    dup_row->addWidget(btn_duplicates_);
    rows->addLayout(dup_row);

    // Any change of the text, typed, pasted or set by a screen reader; a folder
    // set by the program is discovered at once (set_folder), which stops the timer.
    connect(txt_root_folder_, &QLineEdit::textChanged, stage1_timer_, qOverload<>(&QTimer::start));
    connect(txt_root_folder_, &QLineEdit::textChanged, this, &AuditUnitPane::choice_changed);
    connect(browse, &QPushButton::clicked, this, &AuditUnitPane::browse_root_folder);
    // buttonToggled fires for both the radio switched off and the one switched on, so only the
    // "on" call reports the change and rediscovers. The new model takes effect at once, with no
    // pause.
    connect(models, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (!on)
            return;
        emit choice_changed();
        discover();
    });
    connect(btn_duplicates_, &QPushButton::clicked, this, &AuditUnitPane::open_duplicate_list);
}

UnitModel AuditUnitPane::unit_type() const
{
    // When neither of the other two radios is checked, the result falls back to DANGBO.
    if (rb_chibo_->isChecked())
        return UnitModel::CHIBO;
    return rb_dangvien_->isChecked() ? UnitModel::DANGVIEN : UnitModel::DANGBO;
}

QString AuditUnitPane::folder_text() const { return txt_root_folder_->text(); }

QString AuditUnitPane::existing_root_folder() const
{
    const QString folder = txt_root_folder_->text().trimmed();
    // The path must exist and be a directory; a file path or blank text gives an empty string.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void AuditUnitPane::set_folder(const QString &folder)
{
    txt_root_folder_->setText(folder);
    // setText above starts the pause timer and emits choice_changed. Calling discover() now runs
    // stage 1 immediately and stops that timer, so the pending run does not repeat.
    discover();
}

void AuditUnitPane::flush()
{
    // Callers run this before reading discovery(), so the result matches the text in the field
    // rather than an earlier folder.
    if (stage1_timer_->isActive())
        discover();
}

void AuditUnitPane::browse_root_folder()
{
    const UnitModel model = unit_type();
    const QString title = model == UnitModel::DANGBO  ? QStringLiteral("Chọn thư mục gốc Đảng bộ")
                          : model == UnitModel::CHIBO ? QStringLiteral("Chọn thư mục Chi bộ cơ sở")
                                                      : QStringLiteral("Chọn thư mục Đảng viên cần kiểm tra");
    const QString typed = txt_root_folder_->text().trimmed();
    // The dialog opens at the typed text if there is any, else at the process's current directory.
    // An empty result means the user cancelled, and the field is left unchanged.
    const QString chosen = prompts::existing_directory(this, title, typed.isEmpty() ? QDir::currentPath() : typed);
    if (chosen.isEmpty())
        return;
    set_folder(chosen);
}

void AuditUnitPane::discover()
{
    stage1_timer_->stop();
    const QString folder = txt_root_folder_->text().trimmed();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        // kNoFolder is escaped because lbl_stage1_ renders rich text.
        lbl_stage1_->setText(escaped(kNoFolder));
        lbl_syntax_->hide();
        lbl_duplicate_warning_->hide();
        // With no folder, the discovery, the duplicate groups and the button are all cleared.
        // Listeners still get discovered(), so they can clear what they show.
        discovered_.reset();
        duplicate_groups_.clear();
        btn_duplicates_->setEnabled(false);
        emit discovered();
        return;
    }
    discovered_ = audit_engine_.discover_member_folders_hierarchy(folder, unit_type());
    // The result is stored before the labels are filled, so listeners reading discovery() after
    // the signal see this run.
    show_stage1_lines(*discovered_);
    show_duplicates(*discovered_);
    emit discovered();
}

void AuditUnitPane::show_stage1_lines(const MemberFolderDiscovery &found)
{
    const UnitModel model = found.unit_type;
    if (model == UnitModel::DANGBO)
        lbl_stage1_->setText(QStringLiteral("🏢 Mô hình <b>Đảng bộ</b>: Phát hiện <b style='color:#2563EB;'>%1</b> thư "
                                            "mục Chi bộ & <b style='color:#16A34A;'>%2</b> thư mục Đảng viên.")
                                 .arg(found.chibo_folders_count)
                                 .arg(found.total_member_folders));
    else if (model == UnitModel::CHIBO)
        lbl_stage1_->setText(QStringLiteral("🏠 Mô hình <b>Chi bộ cơ sở</b>: Phát hiện <b style='color:#16A34A;'>%1</b> "
                                            "thư mục Đảng viên trực tiếp.")
                                 .arg(found.total_member_folders));
    else
        lbl_stage1_->setText(QStringLiteral("👤 Mô hình <b>Từng Đảng viên</b>: Đã chọn thư mục <b "
                                            "style='color:#7C3AED;'>%1</b> (1 hồ sơ Đảng viên cá nhân).")
                                 .arg(escaped(QFileInfo(txt_root_folder_->text().trimmed()).fileName())));

    const auto &invalid = found.invalid_syntax_folders;
    if (invalid.empty()) {
        lbl_syntax_->setText(QStringLiteral("✅ Tất cả các thư mục Đảng viên đều đúng cú pháp CCCD_Hovaten (12 chữ số)."));
        lbl_syntax_->setStyleSheet(QStringLiteral("color: #16A34A; ") + font_css(9, true));
    } else {
        QStringList lines{QStringLiteral("❌ CẢNH BÁO: Có %1 thư mục Đảng viên SAI CÚ PHÁP CCCD (Bắt buộc 12 số "
                                         "CCCD_Hovaten):")
                              .arg(invalid.size())};
        const int n = static_cast<int>(invalid.size());
        // Example: 8 invalid folders give a header with 8, five named lines, and "... và 3 thư mục
        // khác".
        for (int i = 0; i < std::min(n, kListedInvalidFolders); ++i)
            lines << QStringLiteral(" • %1 (%2)").arg(invalid[static_cast<std::size_t>(i)].folder_name,
                                                     invalid[static_cast<std::size_t>(i)].syntax_error);
        if (n > kListedInvalidFolders)
            lines << QStringLiteral("   ... và %1 thư mục khác").arg(n - kListedInvalidFolders);
        lbl_syntax_->setText(lines.join(u'\n'));
        lbl_syntax_->setStyleSheet(QStringLiteral("color: #DC2626; ") + font_css(9, true));
    }
    lbl_syntax_->show();
}

void AuditUnitPane::show_duplicates(const MemberFolderDiscovery &found)
{
    // Duplicates between member folders need at least two folders, and the DANGVIEN model has only
    // one profile, so the button is hidden rather than just disabled.
    if (found.unit_type == UnitModel::DANGVIEN || found.total_member_folders <= 1) {
        duplicate_groups_.clear();
        lbl_duplicate_warning_->hide();
        btn_duplicates_->hide();
        btn_duplicates_->setEnabled(false);
        return;
    }
    duplicate_groups_ = detect_duplicate_member_folders(found.member_folders);
    const int n = static_cast<int>(duplicate_groups_.size());
    // The button stays enabled even when no group is found, in green, so the user can still open
    // it and get the "none found" message. The warning label is shown only when n is above zero.
    btn_duplicates_->show();
    btn_duplicates_->setEnabled(true);
    btn_duplicates_->setText(QStringLiteral("🔍 DANH SÁCH HỒ SƠ TRÙNG (%1)").arg(n));
    btn_duplicates_->setStyleSheet(duplicates_button_css(n > 0 ? "#DC2626" : "#16A34A"));
    lbl_duplicate_warning_->setText(
        QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 nhóm thư mục Đảng viên BỊ TRÙNG LẶP giữa các Chi bộ!").arg(n));
    lbl_duplicate_warning_->setVisible(n > 0);
}

void AuditUnitPane::open_duplicate_list()
{
    // With no valid folder in the field, the user is asked for one first; cancelling that dialog
    // does nothing.
    if (existing_root_folder().isEmpty()) {
        const QString chosen = prompts::existing_directory(
            this, QStringLiteral("Chọn thư mục gốc Hồ sơ Đảng viên để rà soát trùng lặp"), QDir::currentPath());
        if (chosen.isEmpty())
            return;
        txt_root_folder_->setText(chosen);
    }
    // Discovery is rerun so the groups reflect the folder as it is now; an earlier run may have
    // used different text or files that have since changed.
    discover();
    // This also covers a DANGVIEN run, which clears the groups.
    if (duplicate_groups_.empty()) {
        prompts::information(this, QStringLiteral("Kết quả kiểm tra gộp hồ sơ trùng"),
                             QStringLiteral("✅ Hệ thống đã rà soát toàn bộ Đảng bộ và KHÔNG phát hiện thư mục Đảng "
                                            "viên nào bị trùng lặp 12 số CCCD!"));
        return;
    }
    GLOBAL_LOGGER.log(QStringLiteral("🔍 Mở cửa sổ Danh sách %1 nhóm thư mục Đảng viên bị trùng lặp.")
                          .arg(duplicate_groups_.size()),
                      QStringLiteral("INFO"));
    DuplicateMemberListDialog dialog(duplicate_groups_, this);
    // The dialog is modal and works on the groups held by this pane.
    dialog.exec();
}
