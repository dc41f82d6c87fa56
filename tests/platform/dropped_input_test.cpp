// What a drop brings, as every drop target decides it: a drop with URLs is judged by
// them alone, whatever text comes with them.
#include "platform/dropped_input.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vendrel;

// Runs a table of drops through both KindOfDrop and ReadDrop, so that the verdict and the content
// read out have to agree. Each case fills its own QMimeData, and its expected kind also settles
// which of the two optionals in the result may be set.
TEST(DroppedInput, OneLocalFileOrATextAndNothingElse) {
    const QString path = QStringLiteral("/tmp/plan one.txt");
    const QUrl file = QUrl::fromLocalFile(path);
    const QUrl remote(QStringLiteral("https://example.org/plan.txt"));
    struct Case {
        const char *what;
        std::function<void(QMimeData &)> fill;
        DropKind kind;
    };
    const Case cases[] = {
        {"a file manager's file, its path as text too",
         [&](QMimeData &d) {
             d.setUrls({file});
             d.setText(file.toString());
         },
         DropKind::File},
        {"a text", [](QMimeData &d) { d.setText(QStringLiteral("Seq Scan on t")); },
         DropKind::Text},
        {"two files",
         [&](QMimeData &d) {
             d.setUrls({file, file});
         },
         DropKind::Refused},
        {"a remote link with its text",
         [&](QMimeData &d) {
             // The same text without the URL would count as Text; with it, neither a file nor a
             // text may come out.
             d.setUrls({remote});
             d.setText(remote.toString());
         },
         DropKind::Refused},
        {"a file and a link",
         [&](QMimeData &d) {
             d.setUrls({file, remote});
         },
         DropKind::Refused},
        {"an image", [](QMimeData &d) { d.setData(QStringLiteral("image/png"), "\x89PNG"); },
         DropKind::Refused},
    };
    for (const Case &c : cases) {
        // Made anew for each case because the fill functions only add formats: URLs left from the
        // case before would spoil the text case.
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(KindOfDrop(&data), c.kind) << c.what;
        const DroppedInput input = ReadDrop(&data);
        // For Refused both comparisons expect false, so a refused drop must leave file and text
        // unset.
        EXPECT_EQ(input.file.has_value(), c.kind == DropKind::File) << c.what;
        EXPECT_EQ(input.text.has_value(), c.kind == DropKind::Text) << c.what;
        // A failed EXPECT does not end the test, so the optional is checked again before it is
        // dereferenced.
        if (input.file)
            EXPECT_EQ(*input.file, path) << c.what;
        if (input.text)
            EXPECT_EQ(*input.text, data.text()) << c.what;
    }
    EXPECT_EQ(KindOfDrop(nullptr), DropKind::Refused);
    EXPECT_FALSE(ReadDrop(nullptr).file || ReadDrop(nullptr).text);
}
