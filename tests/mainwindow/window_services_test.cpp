// The small services the main window stands on: the raw-text carrier, the report panes
// and the application message box.
#include "platform/message_box.h"
#include "platform/raw_text_carrier.h"
#include "textpane/CReportEdit.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace vendrel;
using namespace vendrel::test;

TEST(RawTextCarrier, KeepsTheTextUpToItsFirstZeroCharacter) {
    using namespace std::string_literals;
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // The s suffix keeps each literal's full length. Without it a string built from the bare
    // literal would already end at the first zero, and the cases with an embedded zero would not
    // test the carrier's own cut.
    const Case cases[] = {
        {u""s, u""s},
        {u"Limit  (cost=1..2 rows=1 width=4)\r\n"s, u"Limit  (cost=1..2 rows=1 width=4)\r\n"s},
        {u"abc\0def"s, u"abc"s},
        {u"\0Limit"s, u""s},
        {u"x\0"s, u"x"s},
        {u"日本語\u3000テキスト\r\n"s, u"日本語\u3000テキスト\r\n"s},
    };
    CRawTextCarrier carrier;
    for (const Case &c : cases) {
        // Each text goes in both as a view and as a string. The one carrier is reused, so a text
        // must also fully replace the one before it.
        carrier.SetWindowText(std::u16string_view(c.in));
        EXPECT_EQ(carrier.GetWindowText(), c.out);
        carrier.SetWindowText(std::u16string(c.in));
        EXPECT_EQ(carrier.GetWindowText(), c.out);
    }
    EXPECT_TRUE(carrier.isHidden());
    EXPECT_EQ(carrier.focusPolicy(), Qt::NoFocus);
}

TEST(ReportEdit, ShowsLinesAndGivesBackTheExactText) {
    CReportEdit edit;
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff); // no wrapping, no bar
    const std::u16string text = u"Sort\r\n  Sort Key: a\r\n\r\n問題点と改善策\r\n";
    edit.SetWindowText(text);
    EXPECT_EQ(edit.GetWindowText(), text);
    EXPECT_EQ(edit.toPlainText(),
              QString::fromStdU16String(u"Sort\n  Sort Key: a\n\n問題点と改善策\n"));
    // Four line ends make five lines: the blank third one counts, and so does the empty one after
    // the last line end.
    EXPECT_EQ(edit.LineCount(), 5u);
    edit.SetWindowText(u"");
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST(MessageBox, CaptionIconTextAndOkOnly) {
    struct Case {
        MessageIcon icon;
        QMessageBox::Icon expected;
    };
    const Case cases[] = {{MessageIcon::Warning, QMessageBox::Warning},
                          {MessageIcon::Error, QMessageBox::Critical},
                          {MessageIcon::Information, QMessageBox::Information}};
    for (const Case &c : cases) {
        // Must exist before the box opens, since ShowMessageBox does not return until the box is
        // closed; the catcher's timer records it and clicks OK from inside that wait. A new
        // catcher per case starts with an empty record, so exactly one box is expected.
        ModalCatcher catcher;
        ShowMessageBox(nullptr, QStringLiteral("<b>a < b</b> & c"), c.icon);
        ASSERT_EQ(catcher.Seen().size(), 1u);
        const SeenModal &box = catcher.Seen()[0];
        EXPECT_EQ(box.title, QStringLiteral("Vendrel"));
        EXPECT_EQ(box.text, QStringLiteral("<b>a < b</b> & c"));
        EXPECT_EQ(box.textFormat, Qt::PlainText); // shown as written, not as markup
        EXPECT_EQ(box.icon, c.expected);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
}
