// The audit centre on generated units: stage 1, the code grid and options, an
// audit run with its tables, cancel, the quick fixes, the report, the duplicate
// list and closing while a worker runs.

#include "audit/audit_report.h"
#include "engine/ruleset_manager.h"
#include "support/member_fixtures.h"
#include "support_gui/audit_centre_probe.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/layout_checks.h"
#include "support_gui/text_clipping.h"
#include "support_gui/window_fixture.h"
#include "ui/main/audit_dialogs.h"
#include "ui/main/audit_views.h"
#include "ui/main/naming_exclusions.h"
#include "ui/main/overview_audit_dialog.h"
#include "ui/main/work_progress.h"
#include "ui/services/log_console.h"
#include "widgets/heading_label.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace guitest;
using namespace memberfix;

namespace {

// Column indices of the member results table, in the order the tests read them with column().
enum { M_STT, M_CELL, M_FOLDER, M_STATUS, M_BADGES, M_DETAILS, M_FILES, M_ACTIONS };

// Loads a rich-text label into a document and returns what it shows, so markup such as "<b>" and
// entities such as "&amp;" drop out before comparison.
QString plain(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

// One entry per row, even where a cell has no item, so indexOf on the result gives the row number.
QStringList column(const QTableWidget *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return out;
}

// Types text into the field key by key, as a user does.
void type_text(QLineEdit *field, const QString &text)
{
    // Each character goes through the field's own key handling as a user edit, which setText does
    // not do. The typed-folder debounce and the changed-folder warning react to it.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Runs body once the next modal dialog of type T is open (then closes it if still open).
template <class T>
void on_modal(std::function<void(T &)> body)
{
    // Queued with a zero delay, the body runs only once an event loop spins. Here that loop is the
    // modal exec started by the action that follows, so on_modal must be called just before that
    // action, with no events processed in between. A failed ASSERT returns only from the lambda.
    QTimer::singleShot(0, [body] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        body(*dialog);
        // Rejecting a dialog the body left open ends its exec, so the click that opened it returns
        // and the test does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// While alive, rejects every confirmation list that comes up, and counts them.
class ConfirmWatch {
public:
    ConfirmWatch()
    {
        // Checks every 5 ms while events are processed, so the count only grows while the test
        // pumps events; the timer is a member and stops when the watch is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *d = qobject_cast<QuickFixConfirmDialog *>(QApplication::activeModalWidget())) {
                ++opened;
                d->reject();
            }
        });
        timer_.start(5);
    }
    int opened = 0;

private:
    QTimer timer_;
};

// The audit centre's widgets, found by their object names.
struct AuditWidgets {
    QLineEdit *txt_root_folder = nullptr;
    QPushButton *btn_browse_root = nullptr;
    QRadioButton *rb_dangbo = nullptr;
    QRadioButton *rb_chibo = nullptr;
    QRadioButton *rb_dangvien = nullptr;
    QLabel *lbl_stage1 = nullptr;
    QLabel *lbl_syntax = nullptr;
    QLabel *lbl_duplicate_warning = nullptr;
    QPushButton *btn_duplicates = nullptr;
    QGroupBox *grp_stage1 = nullptr;
    QGroupBox *grp_settings = nullptr;
    QPushButton *btn_default_codes = nullptr;
    QPushButton *btn_select_all_codes = nullptr;
    QPushButton *btn_clear_codes = nullptr;
    QCheckBox *chk_require_jpg = nullptr;
    QCheckBox *chk_naming = nullptr;
    QPushButton *btn_exclusions = nullptr;
    QCheckBox *chk_max_size = nullptr;
    QLineEdit *txt_code_filter = nullptr;
    QPushButton *btn_toggle_grid = nullptr;
    QWidget *grid_codes = nullptr;
    QScrollArea *stage_pane = nullptr;
    QPushButton *btn_start_audit = nullptr;
    QPushButton *btn_fix_all = nullptr;
    QLabel *lbl_status = nullptr;
    QProgressBar *progress_audit = nullptr;
    QTabWidget *tabs_results = nullptr;
    QLineEdit *txt_search = nullptr;
    QComboBox *cmb_chibo = nullptr;
    QComboBox *cmb_status = nullptr;
    QPushButton *btn_expand = nullptr;
    QTableWidget *table_results = nullptr;
    QTableWidget *table_chibo = nullptr;
    QPushButton *btn_copy_report = nullptr;
    QPushButton *btn_export_report = nullptr;
    QPushButton *btn_close = nullptr;
    QLabel *lbl_count_total = nullptr;
    QLabel *lbl_count_compliant = nullptr;
    QLabel *lbl_count_needing = nullptr;
    QLabel *lbl_count_fixable = nullptr;
};

// Each test gets a temporary home, scripted prompts and a temporary folder. root names a unit
// folder inside that folder, and the folder itself is created by the helpers that write into it.
class AuditDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The unit folder's name holds Vietnamese diacritics, so every path built from it goes
        // through non-ASCII names.
        root = dir.filePath("Đảng bộ");
        // Emptied so that checks of the log's last entry see only this test's lines.
        GLOBAL_LOGGER.history.clear();
    }

    void open(const QString &folder)
    {
        // Replacing the pointer destroys any earlier dialog first. Each call builds a fresh dialog
        // with the fixture's engine and the built-in rules.
        dialog = std::make_unique<OverviewAuditDialog>(engine, folder, RulesetManager::get_builtin_rules());
        // Cleared before refilling, so no pointer into the destroyed dialog survives in a field.
        ui = AuditWidgets{};
        ui.txt_root_folder = widget<QLineEdit>("txt_root_folder");
        ui.btn_browse_root = widget<QPushButton>("btn_browse_root");
        ui.rb_dangbo = widget<QRadioButton>("rb_dangbo");
        ui.rb_chibo = widget<QRadioButton>("rb_chibo");
        ui.rb_dangvien = widget<QRadioButton>("rb_dangvien");
        ui.lbl_stage1 = widget<QLabel>("lbl_stage1");
        ui.lbl_syntax = widget<QLabel>("lbl_syntax");
        ui.lbl_duplicate_warning = widget<QLabel>("lbl_duplicate_warning");
        ui.btn_duplicates = widget<QPushButton>("btn_duplicates");
        ui.grp_stage1 = widget<QGroupBox>("grp_stage1");
        ui.grp_settings = widget<QGroupBox>("grp_settings");
        ui.btn_default_codes = widget<QPushButton>("btn_default_codes");
        ui.btn_select_all_codes = widget<QPushButton>("btn_select_all_codes");
        ui.btn_clear_codes = widget<QPushButton>("btn_clear_codes");
        ui.chk_require_jpg = widget<QCheckBox>("chk_require_jpg");
        ui.chk_naming = widget<QCheckBox>("chk_naming");
        ui.btn_exclusions = widget<QPushButton>("btn_exclusions");
        ui.chk_max_size = widget<QCheckBox>("chk_max_size");
        ui.txt_code_filter = widget<QLineEdit>("txt_code_filter");
        ui.btn_toggle_grid = widget<QPushButton>("btn_toggle_grid");
        ui.grid_codes = widget<QWidget>("grid_codes");
        ui.stage_pane = widget<QScrollArea>("stage_pane");
        ui.btn_start_audit = widget<QPushButton>("btn_start_audit");
        ui.btn_fix_all = widget<QPushButton>("btn_fix_all");
        ui.lbl_status = widget<QLabel>("lbl_status");
        ui.progress_audit = widget<QProgressBar>("progress_audit");
        ui.tabs_results = widget<QTabWidget>("tabs_results");
        ui.txt_search = widget<QLineEdit>("txt_search");
        ui.cmb_chibo = widget<QComboBox>("cmb_chibo");
        ui.cmb_status = widget<QComboBox>("cmb_status");
        ui.btn_expand = widget<QPushButton>("btn_expand");
        ui.table_results = widget<QTableWidget>("table_results");
        ui.table_chibo = widget<QTableWidget>("table_chibo");
        ui.btn_copy_report = widget<QPushButton>("btn_copy_report");
        ui.btn_export_report = widget<QPushButton>("btn_export_report");
        ui.btn_close = widget<QPushButton>("btn_close");
        ui.lbl_count_total = widget<QLabel>("lbl_count_total");
        ui.lbl_count_compliant = widget<QLabel>("lbl_count_compliant");
        ui.lbl_count_needing = widget<QLabel>("lbl_count_needing");
        ui.lbl_count_fixable = widget<QLabel>("lbl_count_fixable");
    }
    template <class T>
    T *widget(const char *name) const
    {
        // EXPECT rather than ASSERT: a missing widget is reported by name and comes back null, and
        // open() goes on collecting the rest.
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The code grid's boxes, in grid order ("01" to "99", then "100" to "104").
    QList<QCheckBox *> code_boxes() const
    {
        // Only boxes named with the code prefix are kept. The option boxes (JPG, naming, size) are
        // left out, and the order is that of findChildren.
        QList<QCheckBox *> boxes;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->objectName().startsWith(QLatin1String("chk_code_")))
                boxes << box;
        return boxes;
    }
    // Builds the object name from the code, e.g. "61" becomes "chk_code_61"; an unknown code is
    // reported by widget() and returns null.
    QCheckBox *code_box(const QString &code) const { return widget<QCheckBox>(("chk_code_" + code).toLatin1().constData()); }
    // Built on each call from the current dialog, so it always reads the dialog that the last
    // open() made.
    AuditCentreProbe probe() const { return AuditCentreProbe(*dialog); }
    // A unit of empty member folders: names relative to root.
    void make_folders(const QStringList &paths)
    {
        for (const QString &p : paths)
            ASSERT_TRUE(QDir().mkpath(root + "/" + p));
    }
    void tick_only(const QStringList &codes)
    {
        // Clearing first makes the ticked set exactly these codes, not these added to the defaults
        // ticked when the dialog opens.
        ui.btn_clear_codes->click();
        for (const QString &code : codes)
            code_box(code)->setChecked(true);
    }
    // The unit's codes audited with photos required as JPG, sizes not checked:
    // its fixes are the photos to convert.
    void audit_for_fixes()
    {
        open(root);
        ui.chk_max_size->setChecked(false);
        ui.chk_require_jpg->setChecked(true);
        tick_only(unit_codes());
        run_audit();
    }
    void run_audit()
    {
        ui.btn_start_audit->click();
        // Until the user sees the results: the table paints again once its rows are fitted.
        ASSERT_TRUE(wait_until([&] {
            // All three must hold before the test reads results: the worker has stopped, the start
            // button is usable again, and the member table has its updates back on.
            return !dialog->worker_running() && ui.btn_start_audit->isEnabled() && ui.table_results->updatesEnabled();
        }));
    }
    // The returned pointer points into prompts.messages, so read it before that list is cleared or
    // grows.
    const prompts::Message *box(const QString &title) const
    {
        for (const prompts::Message &m : prompts.messages)
            if (m.title == title)
                return &m;
        return nullptr;
    }
    const AuditResult *result_named(const QString &folder) const
    {
        for (const AuditResult &r : probe().results())
            if (r.folder_name == folder)
                return &r;
        return nullptr;
    }
    // The four summary labels as plain text, in the order total, compliant, needing work, fixable.
    QStringList counters() const
    {
        return {plain(ui.lbl_count_total->text()), plain(ui.lbl_count_compliant->text()),
                plain(ui.lbl_count_needing->text()), plain(ui.lbl_count_fixable->text())};
    }

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QString root;
    // Built before dialog, which is declared after it, so the dialog is destroyed first and never
    // outlives the engine it was given.
    RenamerEngine engine{RulesetManager::get_builtin_rules()};
    std::unique_ptr<OverviewAuditDialog> dialog;
    AuditWidgets ui;
};

TEST_F(AuditDialogTest, OpensWithDefaultsAndWithoutAFolder)
{
    // An empty folder and a folder that does not exist must both open alike: an empty field, a
    // stage-1 prompt, and the start, fix-all and duplicate buttons off.
    for (const QString &folder : {QString(), dir.filePath("missing")}) {
        open(folder);
        EXPECT_TRUE(ui.txt_root_folder->text().isEmpty());
        EXPECT_EQ(ui.lbl_stage1->text(), "Vui lòng chọn thư mục...");
        EXPECT_FALSE(ui.btn_start_audit->isEnabled());
        EXPECT_FALSE(ui.btn_fix_all->isEnabled());
        EXPECT_FALSE(ui.btn_duplicates->isEnabled());
    }
    EXPECT_EQ(dialog->windowTitle(), "📊 TRUNG TÂM KIỂM TRA & XỬ LÝ HỒ SƠ ALL-IN-ONE (CÔNG VĂN 7402)");
    // The same minimum that the smallest AuditDialogAtSize case checks for glyph clipping.
    EXPECT_EQ(dialog->minimumSize(), QSize(860, 500));
    EXPECT_EQ(counters(), QStringList({"📁 0 Hồ sơ", "✅ 0 Đạt", "⚠️ 0 Cần xử lý", "⚡ 0 Sẵn sàng 1-Click"}));
    EXPECT_EQ(ui.lbl_status->text(), "Sẵn sàng rà soát...");
    EXPECT_EQ(probe().unit_type(), UnitModel::DANGBO);

    // The grid: 104 codes in two columns, the 18 defaults ticked and starred.
    ASSERT_EQ(code_boxes().size(), 104);
    EXPECT_EQ(code_boxes().first()->property("code").toString(), "01");
    EXPECT_EQ(code_boxes().last()->property("code").toString(), "104");
    EXPECT_EQ(probe().checked_codes(), DEFAULT_AUDIT_CODES);
    const RuleMapPtr rules = RulesetManager::get_builtin_rules();
    // A default code's label is a star before the rule's text. "04" adds a note asking for at
    // least one copy, "61" has a label of its own naming three years, and a code outside the
    // defaults shows the rule's text or, with no rule, a fallback built from the code.
    EXPECT_EQ(code_box("01")->text(), "⭐ " + rules->value("01"));
    EXPECT_EQ(code_box("04")->text(), "⭐ " + rules->value("04") + " (Cần ≥ 1 bản)");
    EXPECT_EQ(code_box("61")->text(), "⭐ 61. Bản tự kiểm điểm (2023, 2024, 2025)");
    EXPECT_EQ(code_box("06")->text(), rules->contains("06") ? rules->value("06") : "Hạng mục mã 06");
    EXPECT_FALSE(ui.grid_codes->isHidden());
    EXPECT_EQ(ui.btn_toggle_grid->text(), "▲ Ẩn Cấu Hình");

    // Options at opening: JPG not required, naming checked, a size limit of 20 MB, a missing "61"
    // not ignored, and the default exclusion list.
    const AuditOptions o = probe().options();
    EXPECT_FALSE(o.require_jpg_check);
    EXPECT_TRUE(o.check_naming_compliance);
    EXPECT_EQ(o.max_pdf_size_mb, 20.0);
    EXPECT_FALSE(o.ignore_missing_61);
    EXPECT_EQ(o.excluded_naming_codes, DEFAULT_EXCLUDED_CODES);
    ui.chk_max_size->setChecked(false);
    // Unticking the size box turns the limit into 0 in the options.
    EXPECT_EQ(probe().options().max_pdf_size_mb, 0.0);

    // The title keeps room for the marks above its capitals.
    auto *title = dialog->findChild<HeadingLabel *>("lbl_audit_title");
    ASSERT_NE(title, nullptr);
    // Polished first, so the font read below is the one the style sheet gives the title.
    title->ensurePolished();
    QFont bold = title->font();
    const QFontMetrics fm(bold);
    // The height must cover the font's height plus twice the overflow that mark_overflow measures
    // for the title's text.
    EXPECT_GE(title->sizeHint().height(),
              fm.height() + 2 * HeadingLabel::mark_overflow(bold, title->text(), false));
}

// The defaults stand out in the grid: bold and blue, the other codes in grey.
TEST_F(AuditDialogTest, DefaultCodesStandOutInTheGrid)
{
    open(QString());
    // Polishing applies the style sheet, so the fonts and palettes read below are the ones shown
    // on screen.
    dialog->ensurePolished();
    const struct {
        const char *code;
        bool bold;
        QColor colour;
    } cases[] = {{"01", true, QColor("#1E3A8A")}, {"61", true, QColor("#1E3A8A")},
                 {"06", false, QColor("#64748B")}, {"104", false, QColor("#64748B")}};
    for (const auto &c : cases) {
        QCheckBox *box = code_box(QString::fromLatin1(c.code));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->font().bold(), c.bold) << c.code;
        EXPECT_EQ(box->palette().color(QPalette::WindowText), c.colour) << c.code;
    }
}

TEST_F(AuditDialogTest, StageOneForEachModel)
{
    // Ten members in two cells: three with valid 12-digit numbers, two of which share 012345678901
    // in different cells, and seven whose numbers are 1 to 7 nines long.
    QStringList folders{"Chi bộ 1/012345678901_An", "Chi bộ 2/012345678901_An Hai", "Chi bộ 2/098765432109_Binh"};
    for (int i = 1; i <= 7; ++i)
        folders << QStringLiteral("Chi bộ 1/%1_Sai %2").arg(QString(i, u'9')).arg(i);
    make_folders(folders);
    open(root);

    EXPECT_EQ(ui.txt_root_folder->text(), root);
    EXPECT_EQ(plain(ui.lbl_stage1->text()),
              "🏢 Mô hình Đảng bộ: Phát hiện 2 thư mục Chi bộ & 10 thư mục Đảng viên.");
    // Seven lines: a header, five of the seven bad names, and a line counting the other two.
    const QStringList syntax = ui.lbl_syntax->text().split(u'\n');
    ASSERT_EQ(syntax.size(), 7);
    EXPECT_EQ(syntax[0], "❌ CẢNH BÁO: Có 7 thư mục Đảng viên SAI CÚ PHÁP CCCD (Bắt buộc 12 số CCCD_Hovaten):");
    // "9_Sai 1" has a one-digit number, and the reason names the digit count it found.
    EXPECT_EQ(syntax[1], " • 9_Sai 1 (Độ dài CCCD sai: có 1 chữ số (Bắt buộc đúng 12 chữ số))");
    EXPECT_EQ(syntax[6], "   ... và 2 thư mục khác");
    EXPECT_FALSE(ui.lbl_syntax->isHidden());
    // One duplicate group (the shared number across both cells) turns the button red and shows the
    // warning.
    EXPECT_EQ(ui.btn_duplicates->text(), "🔍 DANH SÁCH HỒ SƠ TRÙNG (1)");
    EXPECT_TRUE(ui.btn_duplicates->styleSheet().contains("#DC2626"));
    EXPECT_TRUE(ui.btn_duplicates->isEnabled());
    EXPECT_FALSE(ui.lbl_duplicate_warning->isHidden());
    EXPECT_EQ(ui.lbl_duplicate_warning->text(),
              "⚠️ CẢNH BÁO: Phát hiện 1 nhóm thư mục Đảng viên BỊ TRÙNG LẶP giữa các Chi bộ!");
    EXPECT_TRUE(ui.btn_start_audit->isEnabled());

    // A cell without duplicates and with valid names only.
    ui.txt_root_folder->setText(root + "/Chi bộ 2/");
    ui.rb_chibo->setChecked(true);
    EXPECT_EQ(plain(ui.lbl_stage1->text()), "🏠 Mô hình Chi bộ cơ sở: Phát hiện 2 thư mục Đảng viên trực tiếp.");
    // Cell 2 holds two members with distinct valid numbers, so there is no syntax warning and the
    // duplicate button turns green at zero.
    EXPECT_EQ(ui.lbl_syntax->text(), "✅ Tất cả các thư mục Đảng viên đều đúng cú pháp CCCD_Hovaten (12 chữ số).");
    EXPECT_EQ(ui.btn_duplicates->text(), "🔍 DANH SÁCH HỒ SƠ TRÙNG (0)");
    EXPECT_TRUE(ui.btn_duplicates->styleSheet().contains("#16A34A"));
    EXPECT_TRUE(ui.lbl_duplicate_warning->isHidden());

    // One member whose (invalid) name holds markup characters shows them as written.
    const QString odd = "Chi bộ 1/12345_<b>Lê & Lý";
    make_folders({odd});
    ui.rb_dangvien->setChecked(true);
    ui.txt_root_folder->setText(root + "/" + odd);
    // The field changed after the model did, so stage 1 is run through the probe instead of
    // waiting for the typing pause.
    probe().discover();
    EXPECT_EQ(plain(ui.lbl_stage1->text()),
              "👤 Mô hình Từng Đảng viên: Đã chọn thư mục 12345_<b>Lê & Lý (1 hồ sơ Đảng viên cá nhân).");
    // In the single-member model there is nothing to compare, so the duplicate button is hidden.
    EXPECT_TRUE(ui.btn_duplicates->isHidden());
    // Plain text format is what keeps "<b>" and "&" in the folder name from being read as markup.
    EXPECT_EQ(ui.lbl_syntax->textFormat(), Qt::PlainText);
    EXPECT_TRUE(ui.lbl_syntax->text().contains(" • 12345_<b>Lê & Lý (Độ dài CCCD sai"));

    // A path that does not exist clears the last discovery and turns off both actions.
    ui.txt_root_folder->setText(dir.filePath("gone"));
    probe().discover();
    EXPECT_EQ(plain(ui.lbl_stage1->text()), "⚠️ Chưa chọn thư mục hoặc đường dẫn không tồn tại.");
    EXPECT_TRUE(ui.lbl_syntax->isHidden());
    EXPECT_FALSE(probe().discovery().has_value());
    EXPECT_FALSE(ui.btn_start_audit->isEnabled());
    EXPECT_FALSE(ui.btn_duplicates->isEnabled());
}

TEST_F(AuditDialogTest, TypedFolderIsDiscoveredOnceTypingPauses)
{
    make_folders({"Chi bộ 1/012345678901_An", "Khác/Chi bộ 9/098765432109_Binh"});
    open({});
    // Every keystroke would pass through "/" and other large folders.
    type_text(ui.txt_root_folder, root);
    // Typing key by key leaves discovery pending and not yet done: stage 1 waits for the typing to
    // pause instead of walking the disk at each keystroke.
    EXPECT_TRUE(probe().stage1_pending());
    EXPECT_FALSE(probe().discovery().has_value());
    // Once the pause passes, the pending flag clears and the discovery names the typed folder.
    ASSERT_TRUE(wait_until([&] { return !probe().stage1_pending(); }));
    ASSERT_TRUE(probe().discovery().has_value());
    EXPECT_EQ(probe().discovery()->root_folder, root);

    // A later edit replaces the pending one; the start button discovers it first.
    type_text(ui.txt_root_folder, "/Khác");
    EXPECT_TRUE(probe().stage1_pending());
    // Starting the audit while an edit is pending runs the pending discovery first, so the audit
    // covers "Khác" and not the folder discovered before.
    ui.btn_start_audit->click();
    EXPECT_FALSE(probe().stage1_pending());
    EXPECT_EQ(probe().discovery()->root_folder, root + "/Khác");
    ASSERT_TRUE(wait_until([&] { return !dialog->worker_running() && !probe().results().empty(); }));
    ASSERT_EQ(probe().results().size(), 1u);
    // Inside "Khác" the only member is the one under "Chi bộ 9", found because the model stays the
    // three-level one.
    EXPECT_EQ(probe().results()[0].folder_name, "098765432109_Binh");
}

TEST_F(AuditDialogTest, CodeGridButtonsFilterAndExclusions)
{
    open({});
    // Hiding the grid puts the code count in the toggle's text.
    ui.btn_toggle_grid->click();
    EXPECT_TRUE(ui.grid_codes->isHidden());
    EXPECT_EQ(ui.btn_toggle_grid->text(), "▼ Hiện Cấu Hình (104 mã)");
    // Ticking all codes shows the grid again.
    ui.btn_select_all_codes->click();
    EXPECT_FALSE(ui.grid_codes->isHidden());
    EXPECT_EQ(probe().checked_codes().size(), 104);
    ui.btn_clear_codes->click();
    EXPECT_TRUE(probe().checked_codes().isEmpty());
    ui.btn_default_codes->click();
    EXPECT_EQ(probe().checked_codes(), DEFAULT_AUDIT_CODES);

    // The filter is trimmed. A box stays shown when its code or its lower-cased label contains the
    // text, e.g. "01" is hidden for " 61 ".
    ui.txt_code_filter->setText(" 61 ");
    QStringList shown;
    for (QCheckBox *box : code_boxes())
        if (!box->isHidden())
            shown << box->property("code").toString();
    EXPECT_TRUE(shown.contains("61"));
    for (const QString &code : shown)
        EXPECT_TRUE(code.contains("61") || code_box(code)->text().toLower().contains("61"))
            << code.toStdString();
    EXPECT_TRUE(code_box("01")->isHidden());
    EXPECT_EQ(probe().checked_codes(), DEFAULT_AUDIT_CODES) << "hidden boxes still count";

    // Seven codes chosen in the exclusion dialog: the first five and "...".
    const QStringList seven{"01", "02", "03", "04", "05", "06", "07"};
    // Ticks exactly the seven codes, saves, and lets on_modal close nothing more, since saving
    // already closed the dialog.
    on_modal<NamingExclusionDialog>([&](NamingExclusionDialog &d) {
        for (QCheckBox *box : d.findChildren<QCheckBox *>())
            box->setChecked(seven.contains(box->property("code").toString()));
        d.findChild<QPushButton *>("btn_save")->click();
    });
    ui.btn_exclusions->click();
    EXPECT_EQ(probe().excluded_codes(), seven);
    // The status lists at most the first five chosen codes followed by "...", e.g. 01 to 05 out of
    // seven.
    EXPECT_EQ(ui.lbl_status->text(), "⚙️ Đã chọn 7 mã loại trừ chuẩn tên 7402 (01, 02, 03, 04, 05...)");
    EXPECT_EQ(probe().options().excluded_naming_codes, seven);
    // Saving with nothing ticked must give the no-exclusion status, not an empty list in the
    // five-code form.
    on_modal<NamingExclusionDialog>([](NamingExclusionDialog &d) {
        for (QCheckBox *box : d.findChildren<QCheckBox *>())
            box->setChecked(false);
        d.findChild<QPushButton *>("btn_save")->click();
    });
    ui.btn_exclusions->click();
    EXPECT_EQ(ui.lbl_status->text(), "⚙️ Không có mã nào bị loại trừ khỏi chuẩn tên 7402.");
}

// Member folders copied from a Mac carry their names decomposed (NFD): the
// search finds them by the name as typed, whichever form either side is in.
TEST_F(AuditDialogTest, TheSearchFindsNamesWrittenInEitherNormalForm)
{
    // Writes a name in the decomposed form, the way names from that file system arrive.
    const auto nfd = [](const QString &text) { return text.normalized(QString::NormalizationForm_D); };
    const QString decomposed = nfd(QStringLiteral("079080012345_Lý Văn Phúc"));
    const QString composed = QStringLiteral("079080012346_Trần Thị Phúc");
    const QString other = QStringLiteral("079080012347_Lê Văn An");
    // Guard: if the name had no decomposable letters both forms would match and the cases below
    // would prove nothing.
    ASSERT_NE(decomposed, decomposed.normalized(QString::NormalizationForm_C));
    const std::string small = pdf_with_pages({20000});
    testutil::write_file(root + "/Chi bộ 1/" + decomposed + "/01 scan.pdf", small);
    // The cell's name is decomposed as well, so the "phú hòa" row shows that the search also
    // covers the cell name.
    testutil::write_file(root + "/" + nfd(QStringLiteral("Chi bộ Phú Hòa")) + "/" + composed + "/01 scan.pdf", small);
    testutil::write_file(root + "/Chi bộ 1/" + other + "/01 scan.pdf", small);
    open(root);
    tick_only({"01"});
    run_audit();
    ASSERT_EQ(ui.table_results->rowCount(), 3);
    const struct {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("phúc"), {decomposed, composed}},
        {nfd(QStringLiteral("phúc")), {decomposed, composed}},
        {QStringLiteral("PHÚC"), {decomposed, composed}},
        {QStringLiteral("lý văn"), {decomposed}},
        {nfd(QStringLiteral("Trần")), {composed}},
        {QStringLiteral("phú hòa"), {composed}},
        {QStringLiteral("văn"), {decomposed, other}},
    };
    for (const auto &c : cases) {
        ui.txt_search->setText(c.typed);
        // Sorted on both sides, since this test checks which rows match, not their order.
        QStringList found = column(ui.table_results, M_FOLDER);
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << c.typed.toStdString();
    }
}

TEST_F(AuditDialogTest, AuditFixAllAndReport)
{
    // write_unit gives four members in two cells, one of them compliant; the codes ticked are the
    // unit's own, and JPG is required.
    write_unit(root);
    open(root);
    tick_only(unit_codes());
    ui.chk_require_jpg->setChecked(true);
    run_audit();

    ASSERT_EQ(probe().results().size(), 4u);
    EXPECT_EQ(ui.lbl_status->text(),
              "🎉 Hoàn tất kiểm tra All-in-One cho 4 hồ sơ Đảng viên! (Phát hiện 7 lỗi có thể sửa 1-Click)");
    EXPECT_EQ(ui.progress_audit->value(), 100);
    // Of four members one is compliant and three need work, with seven one-click fixes among them.
    EXPECT_EQ(counters(), QStringList({"📁 4 Hồ sơ", "✅ 1 Đạt chuẩn đủ", "⚠️ 3 Cần xử lý / Thiếu",
                                       "⚡ 7 Sẵn sàng sửa 1-Click"}));
    EXPECT_TRUE(ui.btn_fix_all->isEnabled());

    // The member table and its filters.
    QTableWidget *table = ui.table_results;
    // Discovery order: "12345_..." sorts before "012345678901_..." (numbers compared by value).
    EXPECT_EQ(column(table, M_FOLDER), QStringList({MEMBER_BAD, MEMBER_A, MEMBER_A2, MEMBER_B}));
    EXPECT_EQ(column(table, M_STATUS), QStringList({"⚠️ THIẾU/LỖI (5)", "⚠️ THIẾU/LỖI (3)", "✅ ĐỦ HỒ SƠ",
                                                    "⚠️ THIẾU/LỖI (5)"}));
    EXPECT_EQ(column(table, M_BADGES)[1], "📄 Đủ PDF | 📷 Đổi .jpg | 🏷️ Đổi 2 tên | ⚡ Nén 2 file");
    EXPECT_EQ(column(table, M_FILES)[1], "4 file");
    EXPECT_EQ(table->item(1, M_FOLDER)->toolTip(), result_named(MEMBER_A)->folder_path);
    // Only rows with fixes get the quick-fix button; the compliant row 2 has only its other
    // buttons.
    EXPECT_NE(table->cellWidget(1, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix"), nullptr);
    EXPECT_EQ(table->cellWidget(2, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix"), nullptr);
    // Three entries: the all-cells entry at index 0 and the two cells.
    EXPECT_EQ(ui.cmb_chibo->count(), 3);
    ui.cmb_chibo->setCurrentText(CELL_2);
    EXPECT_EQ(column(table, M_FOLDER), QStringList({MEMBER_A2, MEMBER_B}));
    // Row numbers restart at 1 in the filtered view.
    EXPECT_EQ(column(table, M_STT), QStringList({"1", "2"}));
    // The status combo's indices follow AuditStatusFilter, so an enum value selects its entry.
    ui.cmb_status->setCurrentIndex(static_cast<int>(AuditStatusFilter::NOT_COMPLIANT));
    EXPECT_EQ(column(table, M_FOLDER), QStringList({MEMBER_B}));
    ui.cmb_chibo->setCurrentIndex(0);
    // The search matches part of a citizen number: "876543" lies inside 098765432109.
    ui.txt_search->setText("876543");
    EXPECT_EQ(column(table, M_FOLDER), QStringList({MEMBER_B}));
    EXPECT_EQ(counters()[0], "📁 4 Hồ sơ") << "the counters count every result";
    ui.txt_search->clear();
    ui.cmb_status->setCurrentIndex(0);

    // The cell table, and its button choosing the cell in the member tab.
    QTableWidget *cells = ui.table_chibo;
    // Cell table columns read here: 1 the cell's name, 3 compliant out of total, 5 fixable, 6 the
    // rate, 7 the view button. Cell 2 has 1 of 2 compliant, hence 50%.
    ASSERT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->item(0, 1)->text(), QStringLiteral("🏛️ ") + CELL_1);
    EXPECT_EQ(cells->item(0, 6)->text(), "0% Đạt");
    EXPECT_EQ(cells->item(1, 3)->text(), "✅ 1/2");
    EXPECT_EQ(cells->item(1, 6)->text(), "50% Đạt");
    EXPECT_EQ(cells->item(1, 5)->text(), "⚡ 1");
    ui.tabs_results->setCurrentIndex(1);
    // The cell's button switches back to the member tab and selects that cell in the filter.
    cells->cellWidget(1, 7)->findChild<QPushButton *>()->click();
    EXPECT_EQ(ui.tabs_results->currentIndex(), 0);
    EXPECT_EQ(ui.cmb_chibo->currentText(), CELL_2);
    ui.cmb_chibo->setCurrentIndex(0);

    // The report, copied and saved.
    ui.btn_copy_report->click();
    const QString copied = QApplication::clipboard()->text();
    // The report opens with a rule of 50 "=" before its title, then names the folder and the
    // model, and lists members numbered with their cell and file count.
    EXPECT_TRUE(copied.startsWith(QString(50, u'=') + "\n BÁO CÁO KIỂM TRA TỔNG QUAN")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("\n Thư mục rà soát: " + root + "\n Mô hình đơn vị: Đảng bộ (3 cấp)\n"));
    EXPECT_TRUE(copied.contains(QStringLiteral("\n2. [%1] Hồ sơ: %2 (Tổng số 4 tệp)\n").arg(CELL_1, MEMBER_A)));
    // Copying is confirmed by an information box.
    ASSERT_NE(box("Thông báo"), nullptr);
    const QString saved = dir.filePath("report.txt");
    // The queued path answers the next file dialog, which asks with this caption, filter and
    // suggested name.
    prompts.files.push_back({saved});
    ui.btn_export_report->click();
    ASSERT_FALSE(prompts.file_requests.isEmpty());
    EXPECT_EQ(prompts.file_requests.last().caption, "Xuất báo cáo văn bản");
    EXPECT_EQ(prompts.file_requests.last().filter, "Text Files (*.txt)");
    EXPECT_TRUE(prompts.file_requests.last().directory.startsWith("Bao_Cao_Kiem_Tra_Velmoran_"));
    const QString written = QString::fromUtf8(testutil::read_file(saved));
    // section(u'\n', 3) drops the first three lines, where the copy and the saved file may differ
    // by their time line; the rest must match.
    EXPECT_EQ(written.section(u'\n', 3), copied.section(u'\n', 3)) << "the same text below the time line";
    ASSERT_NE(box("Thành công"), nullptr);
    EXPECT_EQ(box("Thành công")->text, "📥 Đã xuất báo cáo thành công tại:\n" + saved);
    // A path inside a folder that does not exist cannot be written, so the error box appears with
    // the system's reason after its prefix.
    prompts.files.push_back({dir.filePath("no/such/report.txt")});
    ui.btn_export_report->click();
    ASSERT_NE(box("Lỗi"), nullptr);
    EXPECT_TRUE(box("Lỗi")->text.startsWith("Không thể lưu file báo cáo: "));

    // Fix everything ticked in the confirmation list.
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) {
        // The confirmation lists one row per fixable item, seven here as in the counter.
        EXPECT_EQ(d.row_items().size(), 7u);
        d.confirm_button()->click();
    });
    ui.btn_fix_all->click();
    // A long wait, since fix-all runs on the worker and touches every fixable file.
    ASSERT_TRUE(wait_until([&] { return box("Thành công 1-Click") && !dialog->worker_running(); }, 120000));
    const QStringList text = box("Thành công 1-Click")->text.split(u'\n');
    // The message is a header, a blank line, the details title, then one line per action.
    ASSERT_GE(text.size(), 4);
    EXPECT_EQ(text[0], "🎉 Đã xử lý tự động thành công 7 lỗi trên các tệp tin!");
    EXPECT_EQ(text[1], "");
    EXPECT_EQ(text[2], "Chi tiết thao tác:");
    EXPECT_TRUE(text.contains("• 📷 Đã chuyển ảnh 'anh.png' ➔ 'anh.jpg'")) << text.join(" / ").toStdString();
    EXPECT_EQ(ui.lbl_status->text(), "🎉 Hoàn tất 1-Click! Đã tự động sửa 7 lỗi thành công!");
    // Both members' photos now exist as JPG, and member A's scan carries its standard name.
    EXPECT_TRUE(QFileInfo::exists(root + "/" + CELL_1 + "/" + MEMBER_A + "/anh.jpg"));
    EXPECT_TRUE(QFileInfo::exists(root + "/" + CELL_2 + "/" + MEMBER_B + "/anh.jpg"));
    EXPECT_TRUE(QFileInfo::exists(root + "/" + CELL_1 + "/" + MEMBER_A + "/" + standard_pdf_name("01")));
    EXPECT_EQ(result_named(MEMBER_A)->fixable_count, 0);
    EXPECT_EQ(counters()[3], "⚡ 0 Sẵn sàng sửa 1-Click");
    // The cell table's fixable column drops to 0 too, while the compliant counts stay at 1 of 2:
    // these fixes alone leave the missing documents missing.
    EXPECT_EQ(column(cells, 5), QStringList({"⚡ 0", "⚡ 0"})) << "the cell table is redrawn too";
    EXPECT_EQ(column(cells, 3), QStringList({"✅ 1/2", "✅ 1/2"}));
    EXPECT_TRUE(ui.btn_fix_all->isEnabled()) << "keeps its state";

    ui.btn_fix_all->click();
    // With nothing left to fix, a second click only says so.
    EXPECT_EQ(prompts.messages.last().text, "Tất cả hồ sơ đều không có lỗi 1-Click nào để sửa!");
}

TEST_F(AuditDialogTest, FixLogBoxListsFifteenLinesAndCountsTheRest)
{
    open({});
    const struct {
        int lines;
        QString last;
    } cases[] = {
        {0, "Chi tiết thao tác:"},
        {15, "• dòng 15"},
        {16, "... và 1 nhật ký khác."},
        {40, "... và 25 nhật ký khác."},
    };
    for (const auto &c : cases) {
        QStringList log;
        for (int i = 1; i <= c.lines; ++i)
            log << QStringLiteral("dòng %1").arg(i);
        prompts.messages.clear();
        probe().show_fix_outcome(c.lines, log);
        const prompts::Message *shown = box("Thành công 1-Click");
        ASSERT_NE(shown, nullptr) << c.lines;
        const QStringList text = shown->text.split(u'\n');
        // Lines: three fixed lines plus at most fifteen details, plus one count line past fifteen.
        // With 40 details that is 3 + 15 + 1 = 19, ending with a count of 25; with none, 3 lines
        // ending at the details title.
        EXPECT_EQ(text.size(), 3 + std::min(c.lines, 15) + (c.lines > 15 ? 1 : 0)) << c.lines;
        EXPECT_EQ(text.last(), c.last) << c.lines;
        if (c.lines >= 15) {
            // Index 17 = 3 + 14 is the fifteenth detail, the last one listed before the count.
            EXPECT_EQ(text[3 + 14], "• dòng 15") << "the fifteenth is the last listed";
        }
    }

    // Twenty items left: fifteen named, the rest counted, then the detail list.
    QStringList left;
    for (int i = 1; i <= 20; ++i)
        left << QStringLiteral("[A] mục %1").arg(i);
    prompts.messages.clear();
    // With items left unfixed, the warning replaces the success box.
    probe().show_fix_outcome(3, {"dòng 1"}, left);
    const prompts::Message *shown = box("1-Click chưa sửa hết");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(box("Thành công 1-Click"), nullptr);
    const QStringList text = shown->text.split(u'\n');
    // Header, fifteen items, a count of the other five, a blank line, the details title and the
    // one detail: 20 lines, the blank at index 17.
    ASSERT_EQ(text.size(), 1 + 15 + 1 + 1 + 2);
    EXPECT_EQ(text[0], "⚠️ Đã xử lý tự động 3 lỗi; 20 mục đã chọn CHƯA sửa được:");
    EXPECT_EQ(text[15], "• [A] mục 15");
    EXPECT_EQ(text[16], "... và 5 mục khác.");
    EXPECT_EQ(text.mid(17), QStringList({"", "Chi tiết thao tác:", "• dòng 1"}));
}

// The boxes that list what the fixes did fit a 1366 x 768 screen with their
// button in view, however many files and however long their lines: the one
// folder's fix of forty scans, and every folder's fix with fifteen long lines
// left and fifteen done.
TEST_F(AuditDialogTest, TheFixOutcomeBoxesFitALaptopScreen)
{
    const QString member = root + "/" + CELL_1 + "/079080012345_Nguyễn Thị Thanh Hương";
    const std::string small = pdf_with_pages({20000});
    // Forty scans named "01 ..." to "40 ..."; arg with width 2 and fill '0' pads the number.
    for (int code = 1; code <= 40; ++code)
        testutil::write_file(member + QStringLiteral("/%1 ban scan cua ho so dang vien.pdf").arg(code, 2, 10, QChar(u'0')),
                             small);
    open(root);
    // Size checks off and only "01" ticked, so the fixes of the forty scans are their renames.
    ui.chk_max_size->setChecked(false);
    tick_only({"01"});
    run_audit();
    ASSERT_EQ(ui.table_results->rowCount(), 1);
    QPushButton *fix = ui.table_results->cellWidget(0, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix");
    ASSERT_NE(fix, nullptr);
    // Confirming the one-folder fix records the box titled for a single folder's fix, one of the
    // three measured below.
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) { d.confirm_button()->click(); });
    fix->click();

    const QString reason = QStringLiteral(": không nén được vì tệp đang được mở bởi một chương trình khác trên máy "
                                          "(Chi bộ 3 - Trường THCS Nguyễn Du / 079080012345_Lý Văn Phúc)");
    QStringList done, left;
    for (int i = 1; i <= 40; ++i) {
        done << QStringLiteral("🏷️ Đã đổi tên '%1 scan.pdf' ➔ '%1.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat.pdf'").arg(i);
        left << QStringLiteral("[Chi bộ 3] %1.Ban_tu_kiem_diem_hang_nam.pdf").arg(i) + reason;
    }
    // Recorded once with forty long lines left unfixed and once without, giving the two fix-all
    // boxes in their longest forms.
    probe().show_fix_outcome(40, done, left);
    probe().show_fix_outcome(40, done);

    const QRect laptop(0, 0, 1366, 768);
    for (const char *title : {"Sửa Nhanh Thành Công", "1-Click chưa sửa hết", "Thành công 1-Click"}) {
        SCOPED_TRACE(title);
        const prompts::Message *shown = box(QString::fromUtf8(title));
        ASSERT_NE(shown, nullptr);
        // Builds a real message box from the recorded message for the given screen area, so its
        // shown size can be measured.
        const std::unique_ptr<QMessageBox> made = prompts::make_box(dialog.get(), *shown, laptop);
        made->show();
        pump();
        // The box must leave 40 pixels of the screen's height spare and be no wider than the
        // screen.
        EXPECT_LE(made->height() + 40, laptop.height()) << made->height();
        EXPECT_LE(made->width(), laptop.width());
        QAbstractButton *ok = made->buttons().value(0);
        ASSERT_NE(ok, nullptr);
        // The first button lies entirely within the box, i.e. it can be clicked without scrolling.
        EXPECT_TRUE(made->rect().contains(QRect(ok->mapTo(made.get(), QPoint()), ok->size())));
    }
    EXPECT_GE(box("Sửa Nhanh Thành Công")->text.count(u'\n'), 30) << "a line for each name (the excluded codes keep theirs)";
}

TEST_F(AuditDialogTest, CancelledAuditKeepsTheEarlierResults)
{
    write_unit(root);
    open(root);
    ui.chk_max_size->setChecked(false);
    tick_only(unit_codes());
    run_audit();
    // The first run's results and shown findings are kept to compare after the cancelled run.
    const std::size_t before = probe().results().size();
    const QStringList shown = column(ui.table_results, M_DETAILS);
    ASSERT_EQ(before, 4u);

    // A second run with other codes, cancelled at once: its results never show.
    tick_only({"01"});
    ui.btn_start_audit->click();
    // Right after the click the run may not have reached the worker yet; either sign is enough to
    // cancel it.
    ASSERT_TRUE(dialog->worker_running() || probe().audit_progress_dialog());
    probe().cancel_audit();
    EXPECT_EQ(ui.lbl_status->text(), "⚠️ Đã hủy tiến trình kiểm tra All-in-One.");
    // The start button stays off until the worker's thread has ended, so a second run cannot
    // overlap the one still winding down.
    EXPECT_FALSE(ui.btn_start_audit->isEnabled()) << "until the worker's thread has ended";
    EXPECT_FALSE(ui.btn_fix_all->isEnabled());
    ASSERT_TRUE(wait_until([&] { return ui.btn_start_audit->isEnabled(); }));
    // The table keeps the earlier run's findings and the result count is unchanged: the cancelled
    // run's partial results are dropped.
    EXPECT_EQ(column(ui.table_results, M_DETAILS), shown);
    EXPECT_EQ(probe().results().size(), before);
    EXPECT_FALSE(ui.btn_fix_all->isEnabled());
    EXPECT_EQ(ui.lbl_status->text(), "⚠️ Đã hủy tiến trình kiểm tra All-in-One.");
}

TEST_F(AuditDialogTest, CancelledFixShowsNoCompletionAndKeepsRecordsTrue)
{
    write_unit(root);
    open(root);
    tick_only(unit_codes());
    run_audit();
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) { d.confirm_button()->click(); });
    ui.btn_fix_all->click();
    // The confirmation was accepted within the click, so the progress dialog is already up when
    // the click returns.
    ASSERT_TRUE(probe().fix_progress_dialog());
    EXPECT_EQ(probe().fix_progress_dialog()->windowTitle(), "⚡ XỬ LÝ 1-CLICK ALL-IN-ONE CẢ ĐẢNG BỘ");
    probe().cancel_fix();
    EXPECT_EQ(ui.lbl_status->text(), "⚠️ Đã hủy tiến trình xử lý 1-Click.");
    EXPECT_FALSE(ui.btn_fix_all->isEnabled()) << "until the worker's thread has ended";
    ASSERT_TRUE(wait_until([&] { return !dialog->worker_running() && ui.btn_fix_all->isEnabled(); }, 120000));
    // A cancelled fix shows no success box, and the status keeps the cancel text after the worker
    // has ended.
    EXPECT_EQ(box("Thành công 1-Click"), nullptr);
    EXPECT_EQ(ui.lbl_status->text(), "⚠️ Đã hủy tiến trình xử lý 1-Click.");
    // Folders fixed before the stop show their new state; the others still list their files.
    for (const AuditResult &r : probe().results())
        for (const FixableItem &item : r.fixable_items)
            EXPECT_TRUE(QFileInfo::exists(item.file_path)) << item.file_path.toStdString();
}

TEST(QuickFixConfirm, RowsTicksAndSelection)
{
    // Builds a result whose fixable count equals its item count.
    const auto result = [](const QString &cell, const QString &folder, std::vector<FixableItem> items) {
        AuditResult r;
        r.chibo_name = cell;
        r.folder_name = folder;
        r.fixable_items = std::move(items);
        r.fixable_count = static_cast<int>(r.fixable_items.size());
        return r;
    };
    const auto item = [](FixableType type, const QString &path, const QString &description) {
        FixableItem i;
        i.type = type;
        i.file_path = path;
        i.file_name = QFileInfo(path).fileName();
        i.description = description;
        return i;
    };
    // A file name that holds a tag and an entity: the table must show it as written, and its tool
    // tip must give it back when read as rich text.
    const QString marked = "/u/A/<i>Lê &amp; anh.png";
    QuickFixConfirmDialog d({result("Chi bộ 1", "A", {item(FixableType::IMAGE_CONVERT, marked, "📷 ảnh"),
                                                      item(FixableType::PDF_RENAME, "/u/A/01 x.pdf", "🏷️ tên")}),
                             result("Chi bộ 2", "B", {item(FixableType::PDF_COMPRESS, "/u/B/02.pdf", "⚡ nén")})});
    EXPECT_EQ(d.windowTitle(), "⚡ XÁC NHẬN & CHI TIẾT DANH SÁCH LỖI SẼ SỬA (1-CLICK)");
    EXPECT_EQ(d.counter()->text(), "Đã chọn: 3 / 3 tệp tin");
    EXPECT_EQ(d.confirm_button()->text(), "🟢 XÁC NHẬN THỰC THI SỬA 3 LỖI ĐÃ CHỌN");
    // Column 2 joins cell and folder as "[cell] folder", column 3 holds the file name, and the
    // full path is in the name's tool tip.
    EXPECT_EQ(column(d.table(), 2), QStringList({"[Chi bộ 1] A", "[Chi bộ 1] A", "[Chi bộ 2] B"}));
    EXPECT_EQ(column(d.table(), 3), QStringList({"<i>Lê &amp; anh.png", "01 x.pdf", "02.pdf"}));
    EXPECT_EQ(d.table()->item(1, 3)->toolTip(), "/u/A/01 x.pdf");
    EXPECT_EQ(plain(d.table()->item(0, 3)->toolTip()), marked) << "a tool tip shows a name as written";
    // Compression rows draw their description in purple.
    EXPECT_EQ(d.table()->item(2, 4)->foreground().color(), QColor("#7C3AED"));
    // A description or folder cut short with "…" shows whole in its tool tip.
    EXPECT_EQ(d.table()->item(2, 4)->toolTip(), "⚡ nén");
    EXPECT_EQ(d.table()->item(0, 2)->toolTip(), "[Chi bộ 1] A");
    d.row_check(1)->setCheckState(Qt::Unchecked);
    // The counter follows each tick: one row unticked leaves 2 of 3.
    EXPECT_EQ(d.counter()->text(), "Đã chọn: 2 / 3 tệp tin");
    d.set_all_checked(false);
    // With nothing ticked the confirm button is off.
    EXPECT_FALSE(d.confirm_button()->isEnabled());
    d.set_all_checked(true);
    d.row_check(0)->setCheckState(Qt::Unchecked);
    // Before the dialog is accepted the selection is empty even with two rows ticked; it is read
    // when the confirm button is clicked.
    EXPECT_TRUE(d.get_selected_items().empty());
    d.confirm_button()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const std::vector<FixableItem> chosen = d.get_selected_items();
    // After acceptance the two ticked rows come back in table order, each carrying its result's
    // cell and folder names.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].file_path, "/u/A/01 x.pdf");
    EXPECT_EQ(chosen[0].chibo_name, "Chi bộ 1");
    EXPECT_EQ(chosen[1].folder_name, "B");
}

namespace {

QAccessibleInterface *face_of(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

// The table's part as a screen reader walks to it: among the table's children.
QAccessibleInterface *reached(QAccessibleInterface *table, int row, int column)
{
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
    for (int i = 0; i < table->childCount(); ++i)
        if (table->child(i) == cell)
            return cell;
    return nullptr;
}

// One expected accessible object: its name and role, and its action names when the list is not
// empty.
struct Heard {
    const char *what;
    QAccessibleInterface *face;
    QString name;
    QAccessible::Role role;
    QStringList actions = {};
};

void expect_heard(const std::vector<Heard> &cases)
{
    for (const Heard &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.face, nullptr);
        EXPECT_EQ(c.face->text(QAccessible::Name), c.name);
        EXPECT_EQ(c.face->role(), c.role);
        // An empty action list skips the action check, for objects that need only name and role.
        if (!c.actions.isEmpty()) {
            ASSERT_NE(c.face->actionInterface(), nullptr);
            EXPECT_EQ(c.face->actionInterface()->actionNames(), c.actions);
        }
    }
}

}  // namespace

// What a screen reader reaches and hears in the audit centre: the rows' buttons
// as their cells' actions (a one-folder fix starts from one), the findings
// whole, the tables named, the confirmation's ticks checkable and ticked, and
// a folder set through the field's accessible text discovered again.
TEST_F(AuditDialogTest, ScreenReaderReachesEveryRowActionAndHearsEachState)
{
    write_unit(root);
    audit_for_fixes();
    // Shown and pumped, so the accessible tree is built from laid-out widgets.
    dialog->show();
    pump();
    // Rows are found by folder name, since the order of rows is not what this test checks.
    const int row_b = column(ui.table_results, M_FOLDER).indexOf(MEMBER_B);
    const int row_a = column(ui.table_results, M_FOLDER).indexOf(MEMBER_A);
    ASSERT_GE(row_b, 0);
    const int cell_2 = column(ui.table_chibo, 1).indexOf(QStringLiteral("🏛️ ") + CELL_2);
    ASSERT_GE(cell_2, 0);
    ui.tabs_results->setCurrentIndex(1);   // each tab as the user visits it
    pump();
    ui.tabs_results->setCurrentIndex(0);
    QAccessibleInterface *members = face_of(ui.table_results);
    QAccessibleInterface *cells = face_of(ui.table_chibo);
    ASSERT_NE(members->tableInterface(), nullptr);
    ASSERT_NE(cells->tableInterface(), nullptr);
    const AuditResult *a = result_named(MEMBER_A);
    ASSERT_NE(a, nullptr);
    // A row's buttons cell is named by the buttons' texts joined by ", " and then ": " and the
    // folder. Its actions are "Toggle" followed by each button's text.
    expect_heard({
        {"member table", members, "📋 BẢNG HỒ SƠ ĐẢNG VIÊN CÁ NHÂN", QAccessible::Table},
        {"cell table", cells, "🏛️ THỐNG KÊ TỶ LỆ ĐẠT THEO CHI BỘ", QAccessible::Table},
        {"a row's buttons", reached(members, row_b, M_ACTIONS), QStringLiteral("📂 Mở, ⚡ Sửa Nhanh (1): ") + MEMBER_B,
         QAccessible::Cell, {"Toggle", "📂 Mở", "⚡ Sửa Nhanh (1)"}},
        {"a cell's button", reached(cells, cell_2, 7), QStringLiteral("🔍 Xem Hồ Sơ Chi Bộ Này: ") + CELL_2,
         QAccessible::Cell, {"Toggle", "🔍 Xem Hồ Sơ Chi Bộ Này"}},
        {"every finding", reached(members, row_a, M_DETAILS), audit_details_text(*a), QAccessible::Cell},
        {"a column header", members->child(M_ACTIONS + 1), "Thao Tác Nhanh", QAccessible::ColumnHeader},
    });
    // The quick-fix action has a description saying the list is shown before anything is fixed.
    EXPECT_EQ(reached(members, row_b, M_ACTIONS)->actionInterface()->localizedActionDescription("⚡ Sửa Nhanh (1)"),
              "Xem chi tiết danh sách lỗi 1-Click của hồ sơ này trước khi xác nhận sửa");

    // The cell's action lists that cell's members.
    ui.tabs_results->setCurrentIndex(1);
    // The action runs the cell's button; the wait covers any step that is handled through the
    // event loop.
    reached(cells, cell_2, 7)->actionInterface()->doAction("🔍 Xem Hồ Sơ Chi Bộ Này");
    ASSERT_TRUE(wait_until([&] { return ui.cmb_chibo->currentText() == CELL_2; }));
    EXPECT_EQ(ui.tabs_results->currentIndex(), 0);
    ui.cmb_chibo->setCurrentIndex(0);
    pump();

    // The row's action starts the one-folder fix: the confirmation's ticks are checkable and ticked.
    bool confirmed = false;
    when_modal<QuickFixConfirmDialog>([&](QuickFixConfirmDialog *dialog_shown) {
        QuickFixConfirmDialog &d = *dialog_shown;
        QAccessibleInterface *ticks = face_of(d.table());
        QAccessibleInterface *tick = reached(ticks, 0, 0);
        ASSERT_NE(tick, nullptr);
        // Member B's only fix is its BMP photo, so the confirmation's first tick is named after
        // it, and unticking it shows at once in its accessible state and in the counter.
        EXPECT_EQ(tick->text(QAccessible::Name), "Chọn: anh.bmp");
        EXPECT_TRUE(tick->state().checkable);
        EXPECT_TRUE(tick->state().checked);
        d.row_check(0)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(tick->state().checked);
        EXPECT_EQ(d.counter()->text(), "Đã chọn: 0 / 1 tệp tin");
        confirmed = true;
        // Rejected so no fix runs; the wait below needs both the body to have run and the dialog
        // to be gone.
        d.reject();
    });
    const int row = column(ui.table_results, M_FOLDER).indexOf(MEMBER_B);
    reached(members, row, M_ACTIONS)->actionInterface()->doAction("⚡ Sửa Nhanh (1)");
    ASSERT_TRUE(wait_until([&] { return confirmed && !qobject_cast<QuickFixConfirmDialog *>(QApplication::activeModalWidget()); }));

    // A folder set through the field's accessible text runs stage 1 again.
    QAccessibleInterface *field = face_of(ui.txt_root_folder);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    const QString other = dir.filePath("Khác");
    ASSERT_TRUE(QDir().mkpath(other + "/Chi bộ 9/111122223333_Le Van C"));
    // Replaces the whole field through the editable-text interface, so the discovery triggered by
    // a normal edit must follow.
    field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), other);
    ASSERT_TRUE(wait_until([&] { return plain(ui.lbl_stage1->text()).contains("1 thư mục Chi bộ & 1 thư mục Đảng viên"); }))
        << plain(ui.lbl_stage1->text()).toStdString();
    // Setting the value to a missing folder must also clear stage 1 and turn off the start button.
    field->setText(QAccessible::Value, dir.filePath("missing"));
    ASSERT_TRUE(wait_until([&] { return !ui.btn_start_audit->isEnabled(); }));
    EXPECT_EQ(plain(ui.lbl_stage1->text()), "⚠️ Chưa chọn thư mục hoặc đường dẫn không tồn tại.");
}

TEST_F(AuditDialogTest, QuickFixOfOneFolder)
{
    write_unit(root);
    audit_for_fixes();
    const int row = column(ui.table_results, M_FOLDER).indexOf(MEMBER_B);
    ASSERT_GE(row, 0);
    QPushButton *fix = ui.table_results->cellWidget(row, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix");
    ASSERT_NE(fix, nullptr);
    // Member B has one fixable item, so its button counts 1.
    EXPECT_EQ(fix->text(), "⚡ Sửa Nhanh (1)");

    // Nothing ticked: nothing can be confirmed.
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) {
        // on_modal rejects the dialog after the body, so nothing runs and no message is recorded.
        d.set_all_checked(false);
        EXPECT_FALSE(d.confirm_button()->isEnabled());
        EXPECT_EQ(d.confirm_button()->text(), "🟢 XÁC NHẬN THỰC THI SỬA 0 LỖI ĐÃ CHỌN");
    });
    fix->click();
    EXPECT_TRUE(prompts.messages.isEmpty());

    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) { d.confirm_button()->click(); });
    fix->click();
    ASSERT_NE(box("Sửa Nhanh Thành Công"), nullptr);
    // One fix: the header names the folder and is followed by one line for the photo's conversion.
    EXPECT_EQ(box("Sửa Nhanh Thành Công")->text,
              QStringLiteral("🎉 Đã tự động sửa 1 lỗi cho hồ sơ '%1':\n• 📷 Đã chuyển ảnh 'anh.bmp' ➔ 'anh.jpg'")
                  .arg(MEMBER_B));
    EXPECT_EQ(result_named(MEMBER_B)->fixable_count, 0);
    // After the fix the badges report the photo, names and sizes as fine while the missing
    // documents remain.
    EXPECT_EQ(column(ui.table_results, M_BADGES)[row], "📄 Thiếu 4 mã | 📷 .jpg OK | 🏷️ Tên OK | ⚡ Size OK");
    // The cell table counts what is left, as the member table does.
    ASSERT_EQ(ui.table_chibo->rowCount(), 2);
    EXPECT_EQ(ui.table_chibo->item(1, 1)->text(), QStringLiteral("🏛️ ") + CELL_2);
    EXPECT_EQ(ui.table_chibo->item(1, 5)->text(), "⚡ 0");
}

// The rows' button cells are made ahead once the unit is found, before the
// run, and serve the members they come to: each its own folder and fix count,
// the members without fixes only the open button.
TEST_F(AuditDialogTest, ButtonCellsMadeAheadServeTheirMembers)
{
    write_unit(root);
    open(root);
    tick_only(unit_codes());
    dialog->show();
    pump();
    QWidget *viewport = ui.table_results->viewport();
    // The viewport's direct children that are not visible: the button cells made ahead and not yet
    // placed in a row.
    const auto hidden_cells = [&] {
        QList<QWidget *> out;
        for (QWidget *w : viewport->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isVisible())
                out << w;
        return out;
    };
    // Four, one per discovered member, made before any run.
    ASSERT_TRUE(wait_until([&] { return hidden_cells().size() == 4; }));
    const QList<QWidget *> ahead = hidden_cells();
    // Nothing of them shows while they wait, whichever tab the user looks at.
    ui.tabs_results->setCurrentIndex(1);
    pump();
    ui.tabs_results->setCurrentIndex(0);
    pump();
    // Switching tabs neither shows nor rebuilds them: the same widgets are still hidden.
    EXPECT_EQ(hidden_cells(), ahead);
    run_audit();
    pump();
    ASSERT_EQ(ui.table_results->rowCount(), 4);
    EXPECT_TRUE(hidden_cells().isEmpty());
    QStringList fixes;
    for (int r = 0; r < 4; ++r) {
        QWidget *cell = ui.table_results->cellWidget(r, M_ACTIONS);
        // Each row's buttons cell is one of those made ahead, not a new one.
        EXPECT_TRUE(ahead.contains(cell)) << "row " << r;
        auto *fix = cell->findChild<QPushButton *>("btn_quick_fix");
        fixes << (fix ? fix->text() : QString());
    }
    QStringList wanted;
    // The expected texts come from the results: a count on members with fixes and no button on the
    // others, two of the four here.
    for (const AuditResult &result : probe().results())
        wanted << (result.fixable_count > 0 ? QStringLiteral("⚡ Sửa Nhanh (%1)").arg(result.fixable_count) : QString());
    EXPECT_EQ(fixes, wanted);
    EXPECT_EQ(wanted.count(QString()), 2);
    const int row = column(ui.table_results, M_FOLDER).indexOf(MEMBER_A);
    ASSERT_GE(row, 0);
    ui.table_results->cellWidget(row, M_ACTIONS)->findChild<QPushButton *>("btn_open_folder")->click();
    // The scripted prompts record the opened folder instead of opening it.
    EXPECT_EQ(prompts.opened_paths, QStringList({result_named(MEMBER_A)->folder_path}));
    auto *fix = ui.table_results->cellWidget(row, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix");
    ASSERT_NE(fix, nullptr);
    QStringList asked;
    on_modal<QuickFixConfirmDialog>([&](QuickFixConfirmDialog &d) {
        for (const FixableItem &item : d.row_items())
            asked << item.folder_name;
    });
    fix->click();
    // Member A has several items, so repeats are removed before checking that every row belongs to
    // A.
    asked.removeDuplicates();
    EXPECT_EQ(asked, QStringList({MEMBER_A}));
}

// The cell table's buttons and row heights wait for its tab: a run fills
// its rows while the member table is in view, and each row gets its button,
// whole (its column as wide as it), when the user turns to it; a run while it
// is in view gives them at once.
TEST_F(AuditDialogTest, TheCellTableGetsItsButtonsWhenItsTabComesIntoView)
{
    write_unit(root);
    open(root);
    tick_only(unit_codes());
    dialog->show();
    pump();
    run_audit();
    pump();
    QTableWidget *cells = ui.table_chibo;
    ASSERT_GT(cells->rowCount(), 0);
    // A run with the member tab in view leaves the cell table's button column empty.
    for (int r = 0; r < cells->rowCount(); ++r)
        EXPECT_EQ(cells->cellWidget(r, 7), nullptr) << "row " << r;
    const auto each_row_has_its_button = [&] {
        for (int r = 0; r < cells->rowCount(); ++r) {
            QWidget *cell = cells->cellWidget(r, 7);
            EXPECT_NE(cell, nullptr) << "row " << r;
            if (!cell)
                continue;
            auto *view = cell->findChild<QPushButton *>("btn_view_cell");
            EXPECT_NE(view, nullptr) << "row " << r;
            EXPECT_GE(cells->rowHeight(r), cell->sizeHint().height()) << "row " << r;
            EXPECT_GE(cells->columnWidth(7), cell->sizeHint().width()) << "row " << r;
        }
    };
    // Turning to the cell tab gives each row its button, with the row tall enough and the column
    // wide enough for it.
    ui.tabs_results->setCurrentIndex(1);
    pump();
    each_row_has_its_button();
    // A run while the cell tab is in view fills the buttons straight away.
    run_audit();
    pump();
    each_row_has_its_button();
    cells->cellWidget(0, 7)->findChild<QPushButton *>("btn_view_cell")->click();
    EXPECT_EQ(ui.tabs_results->currentIndex(), 0);
}

// A ticked item the fix cannot do (an image whose JPEG name is taken) is
// named with its reason, and the run ends in a warning instead of the
// success box; the others are still fixed.
TEST_F(AuditDialogTest, FixesSayWhichTickedItemsWereNotFixedAndWhy)
{
    write_unit(root);
    const QString b = root + "/" + CELL_2 + "/" + MEMBER_B;
    // A JPEG already taken by member B's photo name blocks the BMP's conversion; the bytes are
    // kept to prove the JPEG is left as it was.
    testutil::write_file(b + "/anh.jpg", encoded_image(".jpg"));
    const QByteArray b_photo = testutil::read_file(b + "/anh.jpg");
    audit_for_fixes();
    ASSERT_EQ(result_named(MEMBER_B)->fixable_count, 1);
    const QString left = QStringLiteral("⚠️ Chưa chuyển ảnh 'anh.bmp': thư mục đã có 'anh.jpg', giữ nguyên cả hai tệp");

    // The folder's own quick fix.
    const int row = column(ui.table_results, M_FOLDER).indexOf(MEMBER_B);
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) { d.confirm_button()->click(); });
    ui.table_results->cellWidget(row, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix")->click();
    // One warning, titled for a single folder with items left, with the reason for the one it
    // could not fix.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.messages[0].title, "Sửa Nhanh Chưa Hết");
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("⚠️ Đã tự động sửa 0 lỗi cho hồ sơ '%1'; 1 mục đã chọn CHƯA sửa được:\n• %2")
                  .arg(MEMBER_B, left));

    // Fix all: four fixed elsewhere, this one named with its folder.
    prompts.messages.clear();
    on_modal<QuickFixConfirmDialog>([](QuickFixConfirmDialog &d) { d.confirm_button()->click(); });
    ui.btn_fix_all->click();
    ASSERT_TRUE(wait_until([&] { return !prompts.messages.isEmpty() && !dialog->worker_running(); }, 120000));
    EXPECT_EQ(box("Thành công 1-Click"), nullptr);
    const prompts::Message *shown = box("1-Click chưa sửa hết");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->icon, QMessageBox::Warning);
    const QStringList text = shown->text.split(u'\n');
    ASSERT_GE(text.size(), 5) << shown->text.toStdString();
    // Fix-all fixes the four items elsewhere and lists B's item, with B's folder in brackets,
    // before the blank line and the details.
    EXPECT_EQ(text[0], "⚠️ Đã xử lý tự động 4 lỗi; 1 mục đã chọn CHƯA sửa được:");
    EXPECT_EQ(text[1], QStringLiteral("• [%1] %2").arg(MEMBER_B, left));
    EXPECT_EQ(text[2], "");
    EXPECT_EQ(text[3], "Chi tiết thao tác:");
    EXPECT_TRUE(text.contains("• " + left)) << "in the detail list too";
    EXPECT_EQ(ui.lbl_status->text(), "⚠️ Hoàn tất 1-Click: đã sửa 4 lỗi, còn 1 mục đã chọn chưa sửa được.");
    // The blocked pair is untouched: the existing JPEG keeps its bytes, the BMP remains, and B
    // still lists its one item.
    EXPECT_EQ(testutil::read_file(b + "/anh.jpg"), b_photo);
    EXPECT_TRUE(QFileInfo::exists(b + "/anh.bmp"));
    EXPECT_EQ(result_named(MEMBER_B)->fixable_count, 1) << "still listed";
    EXPECT_EQ(result_named(MEMBER_A)->fixable_count, 0);
}

// Results belong to the folder and model they were made for: once the field
// names another folder, or another model is ticked, neither fix nor report
// runs on them until that folder is audited.
TEST_F(AuditDialogTest, ResultsServeOnlyTheFolderTheyWereMadeFor)
{
    write_unit(root);
    const QString other = dir.filePath("Đơn vị khác");
    ASSERT_TRUE(QDir().mkpath(other + "/Chi bộ 9/098765432109_Le Thi C"));
    audit_for_fixes();
    const QString a = root + "/" + CELL_1 + "/" + MEMBER_A;
    // A snapshot of member A's files and a marker clipboard, so any fix or copy that should have
    // been refused would show.
    const QStringList a_files = testutil::list_dir(a);
    const QString clipboard = QStringLiteral("clipboard before");
    QApplication::clipboard()->setText(clipboard);

    // Every action must show a single warning naming the folder and model the results belong to,
    // ask for no file, open no confirmation, change no file and leave the clipboard alone.
    const auto refused = [&](const char *what) {
        SCOPED_TRACE(what);
        // Alive for the whole check, so a confirmation opened by mistake is rejected and counted
        // instead of blocking the test.
        ConfirmWatch watch;
        const struct {
            const char *name;
            std::function<void()> press;
        } actions[] = {
            {"fix all", [&] { ui.btn_fix_all->click(); }},
            {"quick fix",
             [&] {
                 const int row = column(ui.table_results, M_FOLDER).indexOf(MEMBER_A);
                 ui.table_results->cellWidget(row, M_ACTIONS)->findChild<QPushButton *>("btn_quick_fix")->click();
             }},
            {"copy report", [&] { ui.btn_copy_report->click(); }},
            {"save report", [&] { ui.btn_export_report->click(); }},
        };
        for (const auto &action : actions) {
            SCOPED_TRACE(action.name);
            prompts.messages.clear();
            prompts.file_requests.clear();
            action.press();
            // Pumping lets anything queued by the click, and the watch's 5 ms timer, run before
            // the messages are counted.
            pump(30);
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_EQ(prompts.messages[0].title, "Cảnh báo");
            EXPECT_TRUE(prompts.messages[0].text.startsWith(
                QStringLiteral("⚠️ Kết quả đang hiển thị là của thư mục '%1' (Đảng bộ (3 cấp))").arg(root)))
                << prompts.messages[0].text.toStdString();
            EXPECT_TRUE(prompts.file_requests.isEmpty());
        }
        EXPECT_EQ(watch.opened, 0) << "no confirmation list";
        EXPECT_EQ(testutil::list_dir(a), a_files) << "nothing fixed";
        EXPECT_EQ(QApplication::clipboard()->text(), clipboard);
    };

    // Another folder typed into the field.
    ui.txt_root_folder->selectAll();
    type_text(ui.txt_root_folder, other);
    EXPECT_TRUE(ui.lbl_status->text().startsWith("⚠️ Đã đổi thư mục hoặc mô hình")) << "says so at once";
    refused("another folder");

    // Back to the audited folder (written with a final slash): they serve again.
    ui.txt_root_folder->setText(root + "/");
    EXPECT_TRUE(ui.lbl_status->text().startsWith("🎉 Hoàn tất kiểm tra All-in-One"));
    prompts.messages.clear();
    ui.btn_copy_report->click();
    EXPECT_EQ(box("Cảnh báo"), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(MEMBER_A));
    // The marker is put back before the next refusal check.
    QApplication::clipboard()->setText(clipboard);

    // Another model on the same folder.
    ui.rb_chibo->setChecked(true);
    refused("another model");
    ui.rb_dangbo->setChecked(true);

    // The new folder audited: its results serve, and the report names it.
    ui.txt_root_folder->selectAll();
    type_text(ui.txt_root_folder, other);
    run_audit();
    ASSERT_EQ(probe().results().size(), 1u);
    prompts.messages.clear();
    ui.btn_copy_report->click();
    EXPECT_EQ(box("Cảnh báo"), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("\n Thư mục rà soát: " + other + "\n"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains("098765432109_Le Thi C"));
}

TEST_F(AuditDialogTest, DuplicateList)
{
    // Member A and A2 share the number 012345678901 in different cells, which makes one group.
    make_folders({QString(CELL_1) + "/" + MEMBER_A, QString(CELL_1) + "/" + MEMBER_BAD,
                  QString(CELL_2) + "/" + MEMBER_A2, QString(CELL_2) + "/" + MEMBER_B});
    open(root);
    QString text;
    on_modal<DuplicateMemberListDialog>([&](DuplicateMemberListDialog &d) {
        EXPECT_EQ(d.windowTitle(), "🔍 DANH SÁCH 1 NHÓM HỒ SƠ ĐẢNG VIÊN BỊ TRÙNG LẶP");
        text = d.text_view()->toPlainText();
        d.findChild<QPushButton *>("btn_copy_duplicates")->click();
    });
    ui.btn_duplicates->click();
    const QString a = root + "/" + CELL_1 + "/" + MEMBER_A;
    const QString a2 = root + "/" + CELL_2 + "/" + MEMBER_A2;
    // A group is headed by its shared number, with one line per folder giving cell, name and full
    // path.
    EXPECT_EQ(text, QStringLiteral("📌 NHÓM 1: [Trùng theo 12 Số CCCD: 012345678901]\n"
                                   "   • Chi bộ: %1 | Thư mục: %2 (%3)\n"
                                   "   • Chi bộ: %4 | Thư mục: %5 (%6)\n")
                        .arg(CELL_1, MEMBER_A, a, CELL_2, MEMBER_A2, a2));
    // The copy button puts the exact text of the list on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    ASSERT_FALSE(GLOBAL_LOGGER.history.empty());
    EXPECT_EQ(GLOBAL_LOGGER.history.back().message, "🔍 Mở cửa sổ Danh sách 1 nhóm thư mục Đảng viên bị trùng lặp.");

    // No group: a box instead of the list.
    ui.txt_root_folder->setText(root + "/" + CELL_2);
    ui.rb_chibo->setChecked(true);
    ui.btn_duplicates->click();
    ASSERT_NE(box("Kết quả kiểm tra gộp hồ sơ trùng"), nullptr);
}

TEST_F(AuditDialogTest, ClosingWaitsForTheRunningWorker)
{
    write_unit(root);
    open(root);
    dialog->show();
    ui.btn_start_audit->click();
    // The worker may have finished before the reject, so the visibility check below applies only
    // when it was running.
    const bool was_running = dialog->worker_running();
    dialog->reject();
    if (was_running) {
        EXPECT_TRUE(dialog->isVisible()) << "closes once its folder is done";
    }
    ASSERT_TRUE(wait_until([&] { return !dialog->isVisible(); }));
    EXPECT_FALSE(dialog->worker_running());
    // The dialog closes only after its worker stops, and a run cut short by closing leaves no
    // results.
    EXPECT_TRUE(probe().results().empty()) << "a run cut short by closing delivers nothing";

    // Destroyed while a worker runs: it is waited for, never cut off.
    open(root);
    ui.btn_start_audit->click();
    dialog.reset();
}

TEST_F(AuditDialogTest, FullScreenToggle)
{
    open({});
    dialog->show();
    // Expanding maximises the dialog and hides both setting groups; clicking again restores them.
    ui.btn_expand->click();
    EXPECT_TRUE(dialog->isMaximized());
    EXPECT_TRUE(ui.grp_stage1->isHidden());
    EXPECT_TRUE(ui.grp_settings->isHidden());
    EXPECT_EQ(ui.btn_expand->text(), "🗗 Thu Nhỏ Màn Hình");
    ui.btn_expand->click();
    EXPECT_FALSE(dialog->isMaximized());
    EXPECT_FALSE(ui.grp_stage1->isHidden());
    EXPECT_EQ(ui.btn_expand->text(), "🗖 Mở Rộng Màn Hình");
}

// From its minimum to its size on a 1366 x 768 screen, the title, the counters
// and the run's report line all show whole after an audit, and the member
// table shows whole rows of the four members: with the settings above down to
// their scroll area's least height, one at the minimum, two a little above it,
// three on the laptop screen.
struct AuditWindowSize {
    QSize size;
    // How many member rows, from the first, must show whole at that size.
    int rows;
};

class AuditDialogAtSize : public AuditDialogTest, public ::testing::WithParamInterface<AuditWindowSize> {};

TEST_P(AuditDialogAtSize, NoGlyphIsCutAfterARun)
{
    const QSize size = GetParam().size;
    write_unit(root);
    open(root);
    dialog->show();
    dialog->resize(size);
    tick_only(unit_codes());
    run_audit();
    EXPECT_EQ(clipped_text_after_layout(dialog.get()), QString());
    // The run must not make the dialog grow past the size it was given.
    EXPECT_EQ(dialog->size(), size);
    QTableWidget *table = ui.table_results;
    ASSERT_EQ(table->rowCount(), 4);
    const int last = GetParam().rows - 1;
    // The rows up to the expected last one show whole when that row's bottom lies within the
    // viewport.
    const auto rows_show = [&] {
        return table->rowViewportPosition(last) + table->rowHeight(last) <= table->viewport()->height();
    };
    EXPECT_TRUE(wait_until(rows_show, 2000))
        << "rows of " << table->rowHeight(0) << " px in " << table->viewport()->height() << " px";
}

// Each size names its case as width x height, e.g. 860x500.
INSTANTIATE_TEST_SUITE_P(Sizes, AuditDialogAtSize,
                         ::testing::Values(AuditWindowSize{{860, 500}, 1}, AuditWindowSize{{882, 504}, 2},
                                           AuditWindowSize{{1229, 691}, 3}),
                         [](const auto &info) {
                             return std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height());
                         });

class AuditLauncher : public WindowTest {};

TEST_F(AuditLauncher, OpensOnTheRenameTabsFolderWithTheWindowsEngineAndRules)
{
    const QString unit = root.filePath("unit");
    ASSERT_TRUE(QDir().mkpath(unit + "/Chi bộ 1/012345678901_An"));
    // The rename tab has scanned the unit, so its item count can be compared after the audit
    // centre closes.
    scan(unit);
    const std::size_t listed = items().size();
    auto *button = find<QPushButton>("btn_audit_overview");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "📊 Kiểm Tra Tổng Quan");
    // Blanks around the folder are trimmed before the dialog gets it.
    set_folder("  " + unit + "  ");
    bool opened = false;
    on_modal<OverviewAuditDialog>([&](OverviewAuditDialog &d) {
        opened = true;
        EXPECT_EQ(d.findChild<QLineEdit *>("txt_root_folder")->text(), unit);
        // The dialog shares the window's own engine and rules, not copies made for it.
        EXPECT_EQ(AuditCentreProbe(d).engine(), w->renamer_engine.get());
        EXPECT_EQ(AuditCentreProbe(d).rules(), w->rules_manager->get_rules());
        EXPECT_EQ(AuditCentreProbe(d).discovery()->total_member_folders, 1);
        EXPECT_EQ(d.parentWidget(), w.get());
    });
    button->click();
    EXPECT_TRUE(opened);
    // Closing the audit centre does not rescan the rename tab, and its list keeps its size.
    EXPECT_FALSE(tab().is_scanning()) << "no rescan after the audit centre";
    EXPECT_EQ(items().size(), listed);
}

}  // namespace

namespace {

// A unit of 25 members in three cells, each with a few findings: a scan to rename,
// a picture to convert, documents missing; the first with nine names to fix.
void write_unit_of_25(const QString &root)
{
    const std::string small = pdf_with_pages({20000});
    for (int m = 0; m < 25; ++m) {
        // Members 0 to 9 go in cell 1, 10 to 19 in cell 2, 20 to 24 in cell 3. Each number is
        // 100000000000 plus the index padded to 12 digits, e.g. member 7 gets 100000000007, and
        // the name ends with the index plus one.
        const QString member = QStringLiteral("%1/Chi bộ %2/%3_Nguyễn Thị Thanh Hương %4")
                                   .arg(root)
                                   .arg(m / 10 + 1)
                                   .arg(100000000000LL + m, 12, 10, QChar(u'0'))
                                   .arg(m + 1);
        testutil::write_file(member + "/anh the.png", encoded_image(".png"));
        // Member 0 gets nine scans, the others 1 + m % 3, e.g. member 4 gets two, "01 scan.pdf"
        // and "02 scan.pdf".
        const int scans = m == 0 ? 9 : 1 + m % 3;
        for (int f = 0; f < scans; ++f)
            testutil::write_file(member + QStringLiteral("/%1 scan.pdf").arg(f + 1, 2, 10, QChar(u'0')), small);
    }
}

}  // namespace

// After a run of 25 members with heavy findings (the 18 default codes: a dozen
// missing documents each), at its opening size on a 1366 x 768 screen and
// expanded there: the findings column is the widest and shows its findings
// whole (wrapped in the row's two lines; more than fit are counted and whole
// in the tool tip), no name or button is cut, no text is cut at its widget's
// edges, the table needs no sideways scroll bar and shows ten members.
class AuditDialogOnALaptop : public AuditDialogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AuditDialogOnALaptop, TheFindingsShowWholeAfterARunOf25Members)
{
    write_unit_of_25(root);
    open(root);
    dialog->show();
    dialog->resize(1229, 691);
    ui.btn_default_codes->click();
    run_audit();
    ASSERT_EQ(ui.table_results->rowCount(), 25);
    if (GetParam()) {
        // The offscreen screen is smaller than the laptop's: the expanded view
        // gets the size it has maximised there.
        ui.btn_expand->click();
        dialog->showNormal();
        dialog->resize(1366, 740);
    }
    QTableWidget *table = ui.table_results;
    pump();
    if (!GetParam()) {
        // Stage 1 reads on one line, on the group's white (no box of the window's grey behind it).
        EXPECT_LT(ui.lbl_stage1->height(), 2 * ui.lbl_stage1->fontMetrics().lineSpacing());
        const QImage group = ui.grp_stage1->grab().toImage();
        // A pixel just inside the label's top-right corner, read from the group's own picture,
        // must be white.
        const QPoint beside = ui.lbl_stage1->geometry().topRight() + QPoint(-2, 2);
        EXPECT_EQ(group.pixelColor(beside), QColor("#FFFFFF"));
        const QFontMetrics field(ui.txt_root_folder->font());
        // The placeholder plus 12 pixels must fit the field's width.
        EXPECT_LE(field.horizontalAdvance(ui.txt_root_folder->placeholderText()) + 12, ui.txt_root_folder->width())
            << "the folder field's placeholder shows whole";
    }
    EXPECT_EQ(clipped_text_after_layout(dialog.get()), QString());
    for (int c = 0; c < table->columnCount(); ++c) {
        if (c == M_DETAILS)
            continue;
        // The findings column is wider than every other column.
        EXPECT_GT(table->columnWidth(M_DETAILS), table->columnWidth(c)) << "the findings column is the widest";
    }
    const QStringList cut = elided_cells(table);
    EXPECT_TRUE(cut.isEmpty()) << cut.mid(0, 5).join(u'\n').toStdString();
    EXPECT_FALSE(horizontal_scroll_bar_shown(table));
    EXPECT_EQ(elided_labels(dialog.get()), QStringList());
    EXPECT_GE(rows_shown_whole(table), 10);
    for (int r = 0; r < table->rowCount(); ++r) {
        const AuditResult &result = dialog->results()[static_cast<std::size_t>(r)];
        // The first findings whole, the others counted; the first alone where
        // it leaves no room for the count (the status counts them).
        const QString shown = table->item(r, M_DETAILS)->text();
        // A row shows either its first finding alone or its first k findings; the loop stops at
        // the first k that matches, and the check fails when none does.
        int whole = shown == audit_first_detail(result) ? 1 : 0;
        for (int k = 1; k <= result.missing_details.size() && whole == 0; ++k)
            whole = shown == audit_details_shown(result, k) ? k : 0;
        EXPECT_GE(whole, 1) << "row " << r << ": " << shown.toStdString();
        // Whatever the cell shows, its tool tip holds every finding.
        for (const QString &finding : result.missing_details)
            EXPECT_TRUE(table->item(r, M_DETAILS)->toolTip().contains(finding)) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AuditDialogOnALaptop, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Maximised" : "OpeningSize"; });

namespace {

// A unit of 30 members in three cells named as units name them, each member a
// few scans short of the default documents.
void write_unit_of_30(const QString &root)
{
    const QString cells[] = {QStringLiteral("Chi bộ 1 - Văn phòng Đảng ủy"),
                             QStringLiteral("Chi bộ 2 - Trường Tiểu học Kim Đồng"),
                             QStringLiteral("Chi bộ 3 - Trường THCS Nguyễn Du")};
    const std::string small = pdf_with_pages({20000});
    for (int m = 0; m < 30; ++m) {
        // Ten members per cell. Each number is "0790800123" plus the index padded to two digits,
        // e.g. member 5 gets 079080012305, and each member has 1 + m % 3 scans.
        const QString member = QStringLiteral("%1/%2/0790800123%3_Nguyễn Thị Thanh Hương")
                                   .arg(root, cells[m / 10])
                                   .arg(m, 2, 10, QChar(u'0'));
        for (int f = 0; f < 1 + m % 3; ++f)
            testutil::write_file(member + QStringLiteral("/%1 scan.pdf").arg(f + 1, 2, 10, QChar(u'0')), small);
    }
}

}  // namespace

// After a run of 30 members at its opening size on a 1366 x 768 screen: the
// member table shows ten rows at least, the settings scroll in one area (the
// code grid has no scroll bar of its own and its labels show whole), the cell
// and name columns keep their widths, the cell names and member names show
// whole, and the cell list shows the longest cell name whole.
TEST_F(AuditDialogTest, ALaptopShowsTenMembersAfterARunOf30)
{
    write_unit_of_30(root);
    open(root);
    dialog->show();
    dialog->resize(1229, 691);
    ui.btn_default_codes->click();
    // Before the run the code grid shows its labels whole, wrapped in their columns where long.
    EXPECT_EQ(clipped_text_after_layout(dialog.get()), QString());
    for (const QCheckBox *box : ui.grid_codes->findChildren<QCheckBox *>()) {
        // A box that wraps needs the height it reports for its width; a box that does not, its
        // hinted height.
        const int needed = box->hasHeightForWidth() ? box->heightForWidth(box->width()) : box->sizeHint().height();
        EXPECT_TRUE(box->width() >= box->minimumSizeHint().width() && box->height() >= needed)
            << box->text().toStdString() << ": " << box->width() << " x " << box->height();
    }
    run_audit();
    QTableWidget *table = ui.table_results;
    ASSERT_EQ(table->rowCount(), 30);
    pump();
    // Rows fit only after layout settles, so the check waits for ten whole rows.
    ASSERT_TRUE(wait_until([&] { return rows_shown_whole(table) >= 10; }, 2000))
        << rows_shown_whole(table) << " rows of " << table->rowHeight(0) << " px in " << table->viewport()->height();
    EXPECT_GE(table->columnWidth(M_CELL), 130);
    EXPECT_GE(table->columnWidth(M_FOLDER), 190);
    EXPECT_EQ(elided_cells(table, M_CELL), QStringList());
    EXPECT_EQ(elided_cells(table, M_FOLDER), QStringList());
    EXPECT_EQ(clipped_text_after_layout(dialog.get()), QString());

    QStringList inner_scrolls;
    // No scroll area lies inside the settings pane, so the settings scroll only with the pane
    // itself.
    for (const QAbstractScrollArea *area : ui.stage_pane->widget()->findChildren<QAbstractScrollArea *>())
        inner_scrolls << area->objectName();
    EXPECT_EQ(inner_scrolls, QStringList()) << "the settings scroll once";

    const QFontMetrics list(ui.cmb_chibo->font());
    const int longest = list.horizontalAdvance(QStringLiteral("Chi bộ 2 - Trường Tiểu học Kim Đồng"));
    // The combo must be 30 pixels wider than its longest cell name.
    EXPECT_GE(ui.cmb_chibo->width(), longest + 30) << "the cell list shows its longest entry whole";
}

// The confirmation of a fix of every folder, at its size on a 1366 x 768
// screen: each row shows its member's name (after the cell and citizen
// number, which give way first) and its file's name.
TEST_F(AuditDialogTest, TheFixConfirmationShowsEachMembersNameAndFile)
{
    write_unit_of_30(root);
    open(root);
    dialog->show();
    // Two codes ticked, so each member has up to two scans to fix and the list has more rows than
    // fit.
    tick_only({"01", "02"});
    run_audit();
    QStringList drawn;
    int rows = 0;
    on_modal<QuickFixConfirmDialog>([&](QuickFixConfirmDialog &d) {
        d.resize(1050, 576);   // its size on the laptop screen
        pump();
        // The drawn texts are read while the dialog is open, after it has been resized and laid
        // out.
        drawn = drawn_texts(&d);
        rows = d.findChild<QTableWidget *>(QStringLiteral("table_fix_items"))->rowCount();
    });
    ui.btn_fix_all->click();
    ASSERT_GT(rows, 10);
    // Every member name that is drawn must end with the whole name after its underscore; what
    // gives way is earlier in the text.
    const QStringList names = drawn.filter(QStringLiteral("Nguyễn Thị Thanh Hương"));
    EXPECT_GE(names.size(), 10) << drawn.join(" | ").toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(name.endsWith(QStringLiteral("_Nguyễn Thị Thanh Hương"))) << name.toStdString();
    // At least ten file names are drawn whole, exactly "01 scan.pdf" or "02 scan.pdf".
    EXPECT_GE(drawn.filter(QRegularExpression(QStringLiteral("^0[12] scan\\.pdf$"))).size(), 10);
}

namespace {

// The heights of the member rows each time the table is painted with all of them.
class RowHeightsAtPaint : public QObject {
public:
    // Watches the viewport, where the table paints its rows.
    explicit RowHeightsAtPaint(QTableWidget *table) : table_(table) { table->viewport()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only paints made once the last row has its findings item count, i.e. once every member
        // row is in.
        if (event->type() == QEvent::Paint && table_->rowCount() > 0 &&
            table_->item(table_->rowCount() - 1, M_DETAILS))
            painted.push_back(heights());
        // Returning false lets each paint go on as usual.
        return false;
    }
    std::vector<int> heights() const
    {
        std::vector<int> out;
        for (int r = 0; r < table_->rowCount(); ++r)
            out.push_back(table_->rowHeight(r));
        return out;
    }
    std::vector<std::vector<int>> painted;

private:
    QTableWidget *table_;
};

}  // namespace

// The results of a run show at once with their rows fitted: the table is
// never painted with the members in rows of another height first.
TEST_F(AuditDialogTest, TheMemberTableIsFirstPaintedWithItsRowsFitted)
{
    write_unit_of_25(root);
    open(root);
    dialog->show();
    dialog->resize(1229, 691);
    ui.btn_default_codes->click();
    pump();
    // Installed after the defaults are ticked and the view has settled, so only paints of the
    // run's results are recorded.
    RowHeightsAtPaint watch(ui.table_results);
    run_audit();
    ASSERT_TRUE(wait_until([&] { return !watch.painted.empty(); }));
    pump();
    const std::vector<int> fitted = watch.heights();
    ASSERT_EQ(fitted.size(), 25u);
    // Every paint after the rows went in had the final heights, so no frame showed rows at another
    // height.
    for (std::size_t p = 0; p < watch.painted.size(); ++p)
        EXPECT_EQ(watch.painted[p], fitted) << "paint " << p << " of " << watch.painted.size();
    // The number, file count and button columns still fit their cells, the buttons whole.
    QHeaderView *header = ui.table_results->horizontalHeader();
    // These three columns size to their contents, so each row's buttons fit their column.
    for (const int column : {M_STT, M_FILES, M_ACTIONS})
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
    for (int r = 0; r < ui.table_results->rowCount(); ++r)
        EXPECT_LE(ui.table_results->cellWidget(r, M_ACTIONS)->sizeHint().width(),
                  ui.table_results->columnWidth(M_ACTIONS))
            << "row " << r;
}

// The worker's thread ends while the rows of its results go in (the window
// serves its events between slices of rows): the rows' buttons measure alike,
// those filled before the end as those after it.
TEST_F(AuditDialogTest, RowButtonsTakeOneSizeWhenTheWorkerEndsWhileRowsGoIn)
{
    write_unit_of_25(root);
    open(root);
    dialog->show();
    pump();
    auto *pane = dialog->findChild<AuditResultsPane *>(QStringLiteral("tabs_results"));
    bool ended = false;
    // The first change on row 10 turns the rows back on while the rest are still going in, as the
    // window does when the worker's thread ends; ended stops a second call.
    QObject::connect(ui.table_results->model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex &index) {
        if (!ended && index.row() == 10) {
            ended = true;
            pane->set_rows_enabled(true);   // as the window does once the worker's thread has ended
        }
    });
    run_audit();
    pump();
    ASSERT_TRUE(ended);
    ASSERT_EQ(ui.table_results->rowCount(), 25);
    QList<int> widths;
    for (int r = 0; r < ui.table_results->rowCount(); ++r)
        widths << ui.table_results->cellWidget(r, M_ACTIONS)->findChild<QPushButton *>("btn_open_folder")->width();
    // Every open button has the first row's width: rows filled before and after that point measure
    // alike.
    EXPECT_EQ(widths.count(widths.front()), widths.size()) << "open buttons of another width";
}

// Members audited faster than the window repaints: a batch of steps shows its
// first at once and its latest when the next frame is due, not each in turn.
TEST_F(AuditDialogTest, StepsInABatchShowTheLatestOncePerFrame)
{
    open(QString());
    QStringList shown;
    // Records every status the run controller sends.
    QObject::connect(probe().audit_run(), &AuditRunController::status, [&](const QString &text) { shown << text; });
    // Thirty steps arrive at once, with no events processed in between.
    for (int member = 1; member <= 30; ++member)
        probe().report_audit_step(member, 30, QStringLiteral("member %1").arg(member));
    // The first step of a batch is sent at once; the rest wait for the next frame.
    EXPECT_EQ(shown, QStringList({"member 1"}));
    ASSERT_TRUE(wait_until([&] { return shown.size() >= 2; }));
    // Two frames of pumping give room for any further status, so the check below proves that only
    // the latest was sent.
    pump(2 * AuditRunController::kFrameMs);
    EXPECT_EQ(shown, QStringList({"member 1", "member 30"}));
    EXPECT_EQ(ui.lbl_status->text(), "member 30");
    // The last step, 30 of 30, puts the bar at 100.
    EXPECT_EQ(ui.progress_audit->value(), 100);
}
