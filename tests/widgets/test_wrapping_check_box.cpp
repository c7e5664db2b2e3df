// Wrapping check boxes: a layout asks a box's height at a width again and
// again; the box lays its label out once for each width, and again after its
// text or font changed.
#include "support_gui/gui_helpers.h"
#include "widgets/wrapping_check_box.h"

#include <gtest/gtest.h>

#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

namespace {

// Counts how often the style places a check box's label.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_CheckBoxContents)
            ++label_places;
        return QProxyStyle::subElementRect(element, option, widget);
    }
    mutable int label_places = 0;
};

const QString kShort = QStringLiteral("01. Sơ yếu lý lịch");
const QString kLong = QStringLiteral("19. Quyết định phát thẻ Đảng viên chính thức_QD_phat_the_dang_vien_chinh_thuc");

}  // namespace

TEST(WrappingCheckBox, MeasuresEachWidthOnceUntilItsTextOrFontChanges)
{
    auto style = std::make_unique<CountingStyle>();
    WrappingCheckBox box(kShort);
    box.setStyle(style.get());
    const int one_line = box.heightForWidth(400);
    const QSize least = box.minimumSizeHint();
    const int places = style->label_places;
    for (int again = 0; again < 5; ++again) {
        EXPECT_EQ(box.heightForWidth(400), one_line);
        EXPECT_EQ(box.minimumSizeHint(), least);
    }
    EXPECT_EQ(style->label_places, places) << "the same width measured again";

    box.setText(kLong);
    const int wrapped = box.heightForWidth(200);
    EXPECT_GT(wrapped, one_line) << "the long label takes more lines";
    EXPECT_GT(box.minimumSizeHint().width(), least.width()) << "its widest piece is wider";

    QFont larger = box.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    box.setFont(larger);
    EXPECT_GT(box.heightForWidth(200), wrapped) << "a larger font measured anew";
}
