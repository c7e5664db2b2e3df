/*
 * Tests GlobalLogger and the log console built on it. The logger keeps a history and calls its
 * listeners in order, level_look maps a level to a tag and a colour, and LogViewerDialog renders
 * each entry as one styled block, live even while hidden. The LogConsole fixture resets the shared
 * logger and the single console before each test. open_console goes through
 * handle_global_f3_shortcut, the same path the program uses, and the helpers find controls by
 * their object names.
 */
#include "ui/services/log_console.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace guitest;

namespace {

// The console is one per process: every test starts from an empty log and a hidden console.
class LogConsole : public ::testing::Test {
protected:
    // The window state is reset before hiding, so a console minimised by an earlier test does not
    // start the next one minimised.
    void SetUp() override
    {
        GLOBAL_LOGGER.history.clear();
        if (LogViewerDialog *dialog = global_log_dialog()) {
            dialog->setWindowState(Qt::WindowNoState);
            dialog->hide();
        }
    }

    // Brings the console up through F3 and returns it.
    LogViewerDialog *open_console()
    {
        // F3 toggles the console, so it is pressed only when the console is absent or hidden; on a
        // visible console it would hide it.
        if (!global_log_dialog() || !global_log_dialog()->isVisible())
            handle_global_f3_shortcut(nullptr);
        LogViewerDialog *dialog = global_log_dialog();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // The console's controls, found by their object names.
    static QTextEdit *log_view(const LogViewerDialog *dialog) { return child<QTextEdit>(*dialog, "txt_log"); }
    static QPushButton *button(const LogViewerDialog *dialog, const char *name)
    {
        return child<QPushButton>(*dialog, name);
    }

    static QString view_text(LogViewerDialog *dialog) { return log_view(dialog)->toPlainText(); }

    // The character format of the first occurrence of needle in the view.
    static QTextCharFormat format_at(LogViewerDialog *dialog, const QString &needle)
    {
        // find returns a null cursor when the needle is absent, and the failure names the needle.
        // For a match, charFormat gives the format of the character just before the cursor's
        // position, which is the match's last character.
        QTextCursor found = log_view(dialog)->document()->find(needle);
        EXPECT_FALSE(found.isNull()) << needle.toStdString();
        return found.charFormat();
    }

    TempHome home;
};

}  // namespace

// The second listener throws, yet the third still runs. After remove_listener with its id, the
// third is not called for "ba". log defaults the level to INFO, the time argument is hh:mm:ss, and
// the history keeps all three entries.
TEST(GlobalLoggerTest, HistoryAndListenersInOrderAFailingListenerIsSkipped)
{
    GlobalLogger logger;
    QStringList calls;
    logger.add_listener([&](const QString &, const QString &m, const QString &l) { calls << "a:" + m + ":" + l; });
    logger.add_listener([&](const QString &, const QString &, const QString &) { throw std::runtime_error("x"); });
    const int c = logger.add_listener([&](const QString &t, const QString &m, const QString &) {
        calls << "c:" + m;
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(t).hasMatch()) << t.toStdString();
    });
    logger.log("một");
    logger.log("hai", "WARNING");
    logger.remove_listener(c);
    logger.log("ba", "ERROR");
    EXPECT_EQ(calls, (QStringList{"a:một:INFO", "c:một", "a:hai:WARNING", "c:hai", "a:ba:ERROR"}));
    ASSERT_EQ(logger.history.size(), 3u);
    EXPECT_EQ(logger.history[0].level, "INFO");
    EXPECT_EQ(logger.history[2].message, "ba");
}

// The lookup is case-sensitive: "DEBUG", lowercase "error" and any other unknown level get the
// INFO tag and colour.
TEST(GlobalLoggerTest, LevelTags)
{
    const struct {
        const char *level, *tag, *colour;
    } cases[] = {
        {"SUCCESS", "✅ SUCCESS", "#4ADE80"}, {"WARNING", "⚠️ WARNING", "#FACC15"},
        {"ERROR", "❌ ERROR", "#F87171"},     {"INFO", "ℹ️ INFO", "#38BDF8"},
        {"DEBUG", "ℹ️ INFO", "#38BDF8"},      {"error", "ℹ️ INFO", "#38BDF8"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(level_look(c.level).tag, QString::fromUtf8(c.tag)) << c.level;
        EXPECT_EQ(level_look(c.level).colour, c.colour) << c.level;
    }
}

// A top-level window with no parent, kept on top and not modal, so it can stay open beside other
// windows.
TEST_F(LogConsole, WindowKindTitleAndStyle)
{
    LogViewerDialog *dialog = open_console();
    EXPECT_EQ(dialog->windowTitle(), "📜 NHẬT KÝ THAO TÁC & LOG HỆ THỐNG TOÀN PHẦN MỀM");
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(log_view(dialog)->isReadOnly());
    EXPECT_EQ(button(dialog, "btn_minimize")->text(), "🗕 Tạm Ẩn Xuống Khay");
    EXPECT_EQ(button(dialog, "btn_minimize")->toolTip(), "Thu nhỏ tạm ẩn cửa sổ log xuống khay Taskbar");
    EXPECT_EQ(button(dialog, "btn_copy_logs")->text(), "📋 Sao Chép All Logs");
    EXPECT_EQ(button(dialog, "btn_clear_logs")->text(), "🗑️ Dọn Trắng Logs");
    EXPECT_TRUE(dialog->styleSheet().contains("QCheckBox::indicator:checked"));
}

// The message carries tags, an entity and line breaks. They must come out exactly as typed, so the
// view's plain text is compared with the raw message.
TEST_F(LogConsole, MarkupInMessagesIsShownLiterallyWithItsLineBreaks)
{
    const QString traceback = "Traceback (most recent call last):\n  in <lambda()>::operator()\n"
                              "demo::Failure<int>: <b>not bold</b> & &amp; <br>";
    GLOBAL_LOGGER.log(traceback, "ERROR");
    GLOBAL_LOGGER.log("sau <i>đó</i>", "SUCCESS");
    LogViewerDialog *dialog = open_console();

    const QString time = GLOBAL_LOGGER.history[0].time;
    const QString expected = "[" + time + "] ❌ ERROR " + traceback + "\n[" + GLOBAL_LOGGER.history[1].time +
                             "] ✅ SUCCESS sau <i>đó</i>";
    EXPECT_EQ(view_text(dialog), expected);
    // One block per entry; the message's line breaks stay inside it.
    EXPECT_EQ(log_view(dialog)->document()->blockCount(), 2);
    EXPECT_EQ(log_view(dialog)->document()->firstBlock().blockFormat().bottomMargin(), 2);

    // The message text is not bold and is drawn in #F8FAFC, the tag is bold in its level colour,
    // and the timestamp is #64748B.
    const QTextCharFormat message = format_at(dialog, "<b>not bold</b>");
    EXPECT_NE(message.fontWeight(), QFont::Bold);
    EXPECT_EQ(message.foreground().color(), QColor("#F8FAFC"));
    const QTextCharFormat tag = format_at(dialog, "❌ ERROR");
    EXPECT_EQ(tag.fontWeight(), QFont::Bold);
    EXPECT_EQ(tag.foreground().color(), QColor("#F87171"));
    EXPECT_EQ(format_at(dialog, "[" + time + "]").foreground().color(), QColor("#64748B"));
}

// The view is fed by a listener, so entries logged while the console is hidden are already there
// when it is shown again.
TEST_F(LogConsole, NewEntriesArriveLiveAlsoWhileHidden)
{
    LogViewerDialog *dialog = open_console();
    GLOBAL_LOGGER.log("đang hiện");
    EXPECT_TRUE(view_text(dialog).endsWith("ℹ️ INFO đang hiện"));
    dialog->hide();
    GLOBAL_LOGGER.log("khi ẩn", "WARNING");
    EXPECT_TRUE(view_text(dialog).endsWith("⚠️ WARNING khi ẩn"));
    EXPECT_EQ(log_view(dialog)->document()->blockCount(), 2);
}

// F3 shows and hides the same dialog. On a minimised console, F3 restores it instead of hiding it.
TEST_F(LogConsole, F3TogglesAndRestoresFromMinimised)
{
    LogViewerDialog *dialog = open_console();
    EXPECT_TRUE(dialog->isVisible());

    handle_global_f3_shortcut(nullptr);
    EXPECT_FALSE(dialog->isVisible());
    handle_global_f3_shortcut(nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(global_log_dialog(), dialog) << "one console per process";

    button(dialog, "btn_minimize")->click();
    EXPECT_TRUE(dialog->isMinimized());
    handle_global_f3_shortcut(nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isMinimized()) << "F3 on a minimised console restores it";
    handle_global_f3_shortcut(nullptr);
    EXPECT_FALSE(dialog->isVisible());

    // F3 inside the console hides it.
    handle_global_f3_shortcut(nullptr);
    QShortcut *own = dialog->findChild<QShortcut *>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->key(), QKeySequence(Qt::Key_F3));
    // Emitting activated runs the same slot that pressing F3 inside the console would.
    emit own->activated();
    EXPECT_FALSE(dialog->isVisible());
}

// close returns false because the close is refused; the dialog is only hidden and the same
// instance is kept.
TEST_F(LogConsole, ClosingOnlyHidesAndShowingAgainRendersTheWholeHistory)
{
    LogViewerDialog *dialog = open_console();
    GLOBAL_LOGGER.log("một");
    EXPECT_FALSE(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(global_log_dialog(), dialog);
    ASSERT_EQ(GLOBAL_LOGGER.history.size(), 1u);

    // An entry the view never saw (added behind the listener's back) appears on the next show.
    GLOBAL_LOGGER.history.push_back({"00:00:01", "hai", "SUCCESS"});
    handle_global_f3_shortcut(nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(log_view(dialog)->document()->blockCount(), 2);
    EXPECT_TRUE(view_text(dialog).endsWith("[00:00:01] ✅ SUCCESS hai"));
}

// Clearing empties the history and then logs one INFO line, so the view holds exactly that entry.
TEST_F(LogConsole, ClearLeavesExactlyTheClearLine)
{
    GLOBAL_LOGGER.log("một", "ERROR");
    GLOBAL_LOGGER.log("hai");
    LogViewerDialog *dialog = open_console();
    button(dialog, "btn_clear_logs")->click();
    ASSERT_EQ(GLOBAL_LOGGER.history.size(), 1u);
    EXPECT_EQ(GLOBAL_LOGGER.history[0].message, "🧹 Đã dọn sạch nhật ký thao tác toàn phần mềm.");
    EXPECT_EQ(GLOBAL_LOGGER.history[0].level, "INFO");
    EXPECT_EQ(view_text(dialog),
              "[" + GLOBAL_LOGGER.history[0].time + "] ℹ️ INFO 🧹 Đã dọn sạch nhật ký thao tác toàn phần mềm.");
}

// ScriptedPrompts records the information box instead of showing it. The copy takes the view's
// plain text, so the line break and the angle brackets survive.
TEST_F(LogConsole, CopyPutsTheWholeViewOnTheClipboard)
{
    ScriptedPrompts script;
    GLOBAL_LOGGER.log("dòng <1>\ndòng 2", "WARNING");
    LogViewerDialog *dialog = open_console();
    button(dialog, "btn_copy_logs")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view_text(dialog));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("dòng <1>\ndòng 2"));
    EXPECT_EQ(script.titles(), QStringList{"Thông báo"});
    EXPECT_EQ(script.texts(), QStringList{"📋 Đã sao chép toàn bộ Logs vào Bộ nhớ tạm (Clipboard)!"});
}

// The console opens at 880 x 580 and no label is clipped.
TEST_F(LogConsole, OpensAtItsOwnSizeWithEveryLabelWholeAndItsRedButtonReadable)
{
    LogViewerDialog *dialog = open_console();
    pump();
    EXPECT_EQ(dialog->size(), QSize(880, 580));
    EXPECT_EQ(describe(find_clipped_text(dialog)), QString());

    // Red text on a light ground, not on the sheet's blue.
    const QImage face = button(dialog, "btn_clear_logs")->grab().toImage();
    // Sampled 4 pixels in from the button's left edge at mid-height, where the button's own light
    // ground shows.
    EXPECT_EQ(face.pixelColor(4, face.height() / 2), QColor("#FEF2F2"));
}
