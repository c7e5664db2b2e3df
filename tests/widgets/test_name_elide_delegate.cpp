// Names and paths cut short keep what they name: the file name whole beside
// the end of its folder (a member's name), a file name too long for that cut
// in its middle (beside its folder's name when asked, unless that name is too
// wide), a name without separator cut in its middle.
#include "support_gui/gui_helpers.h"
#include "widgets/name_elide_delegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

TEST(NameElision, KeepsTheLastPartAndTheEndOfWhatHoldsIt)
{
    const QFontMetrics metrics(QApplication::font());
    const auto width_of = [&](const QString &text) { return metrics.horizontalAdvance(text); };
    const QString member = QStringLiteral("Chi bộ 3 - Trường THCS Nguyễn Du/079080012345_Lý Văn Phúc/03.pdf");
    const QString standard = QStringLiteral("61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.pdf");
    const QString wide_folder = QStringLiteral("079080012345_Nguyễn Thị Thanh Hương Hoàng Lan/");
    const QString wide_name = QStringLiteral("…Nguyễn Thị Thanh Hương Hoàng Lan/");   // more than two thirds
    const struct {
        const char *name;
        QString text;
        int width;
        QString separator;
        Qt::TextElideMode alone;
        bool keep_folder_name;
        QString starts, ends;   // of the text shown
    } cases[] = {
        {"fits", member, width_of(member), "/", Qt::ElideMiddle, false, "Chi bộ 3", "/03.pdf"},
        {"member's name and file", member, width_of(QStringLiteral("…Lý Văn Phúc/03.pdf")) + 2, "/", Qt::ElideMiddle,
         false, "…", "Lý Văn Phúc/03.pdf"},
        {"file name too long alone", QStringLiteral("Chi bộ 3/") + standard, width_of(standard) / 2, "/",
         Qt::ElideMiddle, false, "61.Ban", "dang.pdf"},
        {"file name beside its folder's name", QStringLiteral("Chi bộ 3/079080012345_Lý Văn Phúc/") + standard,
         width_of(standard) / 2, "/", Qt::ElideMiddle, true, "…Lý Văn Phúc/61.Ban", "dang.pdf"},
        {"folder's name too wide to share", wide_folder + standard, 3 * width_of(wide_name) / 2 - 10, "/",
         Qt::ElideMiddle, true, "61.Ban", "dang.pdf"},
        {"bare name", standard, width_of(standard) / 2, "/", Qt::ElideMiddle, true, "61.Ban", "dang.pdf"},
        {"cell and folder", QStringLiteral("[Chi bộ 1 - Văn phòng Đảng ủy] 079080012345_Nguyễn Thị Thanh Hương"),
         width_of(QStringLiteral("…] 079080012345_Nguyễn Thị Thanh Hương")) + 20, "] ", Qt::ElideLeft, false,
         "…", "] 079080012345_Nguyễn Thị Thanh Hương"},
        {"a folder too long alone", QStringLiteral("[Chi bộ 1] 079080012345_Nguyễn Thị Thanh Hương"),
         width_of(QStringLiteral("…Nguyễn Thị Thanh Hương")) + 2, "] ", Qt::ElideLeft, false, "…",
         "Nguyễn Thị Thanh Hương"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elide_keeping_end(metrics, c.text, c.width, c.separator, c.alone, c.keep_folder_name);
        EXPECT_LE(width_of(shown), c.width);
        EXPECT_TRUE(shown.startsWith(c.starts) && shown.endsWith(c.ends)) << shown.toStdString();
        EXPECT_EQ(shown.contains(u'…'), shown != c.text);
    }
    EXPECT_FALSE(elide_keeping_end(metrics, wide_folder + standard, 3 * width_of(wide_name) / 2 - 10, "/", Qt::ElideMiddle, true)
                     .contains(u'/'));
}
