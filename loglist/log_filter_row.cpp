/*
 * Lays out five text fields, turns their text into a LogEntryFilter and shows what could not be
 * read. An edit in a field emits Changed; the owner then calls Read with its log and hands the
 * counts back through ShowCount. Read gathers the problems as it goes, so one bad field does not
 * stop the others from filtering. Clear empties the fields silently, so the caller has to filter
 * again after it.
 */
#include "log_filter_row.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QStringList>

#include <cmath>

namespace vendrel {

namespace {

constexpr char16_t kTimeForm[] = u"YYYY-MM-DD HH:MM[:SS]";

// The time as a log writes it, for the key of a typed time: the first entry's.
std::string_view ZoneSample(const LogIndex &log) {
    // Entries without a written time are passed over; a log with none at all gives an empty
    // sample.
    for (const LogEntry &entry : log.Entries()) {
        const std::string_view written = log.Timestamp(entry);
        if (!written.empty())
            return written;
    }
    return {};
}

QLineEdit *MakeField(const QString &hint, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setClearButtonEnabled(true);
    return edit;
}

QLabel *MakeCaption(const QString &text, QLineEdit *edit, QWidget *parent) {
    auto *caption = new QLabel(text, parent);
    // The buddy is what the & in the caption acts on: with クエリ(&Q), Alt+Q puts the cursor in the
    // query field.
    caption->setBuddy(edit);
    return caption;
}

} // namespace

// Lines of fields, so that the row fits the list's width beside the main window: the
// texts, the least duration with the count, the times; below them what cannot be read.
LogFilterRow::LogFilterRow(QWidget *parent) : QWidget(parent) {
    // Tab goes through the fields in the order they are made here, which is also the order of the
    // lines below.
    m_query = MakeField(QStringLiteral("含む文字列"), this);
    m_nodes = MakeField(QStringLiteral("含む文字列"), this);
    m_minMs = MakeField(QStringLiteral("例: 100"), this);
    m_from = MakeField(QString::fromUtf16(kTimeForm), this);
    m_to = MakeField(QString::fromUtf16(kTimeForm), this);
    m_from->setToolTip(QStringLiteral("この時刻から (空なら最初から)"));
    m_to->setToolTip(QStringLiteral("この時刻まで (空なら最後まで)"));
    // Room for a whole time as typed, and no more than a figure needs.
    const int timeWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("2026-12-18 08:25:48")) + 16;
    m_from->setMinimumWidth(timeWidth);
    m_to->setMinimumWidth(timeWidth);
    m_minMs->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("1000000.000")) + 24);
    m_count = new QLabel(this);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->hide();

    const auto line = [this](QBoxLayout &rows) {
        auto *fields = new QHBoxLayout;
        fields->setSpacing(4);
        rows.addLayout(fields);
        return fields;
    };
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 0);
    rows->setSpacing(3);
    QHBoxLayout *texts = line(*rows);
    texts->addWidget(MakeCaption(QStringLiteral("クエリ(&Q)"), m_query, this));
    texts->addWidget(m_query, 3);
    texts->addWidget(MakeCaption(QStringLiteral("ノード名(&N)"), m_nodes, this));
    texts->addWidget(m_nodes, 2);
    QHBoxLayout *least = line(*rows);
    least->addWidget(MakeCaption(QStringLiteral("最小時間 ms(&M)"), m_minMs, this));
    least->addWidget(m_minMs);
    // The stretch takes the spare width, which keeps the count at the right edge.
    least->addStretch(1);
    least->addWidget(m_count);
    QHBoxLayout *times = line(*rows);
    times->addWidget(MakeCaption(QStringLiteral("時刻(&F)"), m_from, this));
    times->addWidget(m_from, 1);
    times->addWidget(MakeCaption(QStringLiteral("〜(&T)"), m_to, this));
    times->addWidget(m_to, 1);
    rows->addWidget(m_problem);
    // textChanged also fires when code changes the text, which is why Clear has to block it.
    for (QLineEdit *edit : {m_query, m_nodes, m_minMs, m_from, m_to})
        connect(edit, &QLineEdit::textChanged, this, &LogFilterRow::Changed);
}

LogEntryFilter LogFilterRow::Read(const LogIndex &log) {
    LogEntryFilter filter;
    QStringList problems;
    // Both texts go into the filter as typed, spaces included; the number and the times are
    // trimmed, so blanks alone count as empty there.
    filter.queryText = m_query->text().toStdString();
    filter.nodeText = m_nodes->text().toStdString();
    const QString minMs = m_minMs->text().trimmed();
    if (!minMs.isEmpty()) {
        bool ok = false;
        // The C locale takes a point as the decimal mark whatever the system's language, so 12.5
        // is read alike everywhere. It reads inf and nan as numbers too, hence isfinite; -1 is
        // refused and 0 is let through.
        const double value = QLocale::c().toDouble(minMs, &ok);
        if (ok && std::isfinite(value) && value >= 0)
            filter.minMs = value;
        else
            problems
                << QStringLiteral("最小時間「%1」を 0 以上の数 (ms) として読めません。").arg(minMs);
    }
    const std::string_view zone = ZoneSample(log);
    const auto readTime = [&](QLineEdit *edit, RangeEnd end, const QString &name) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            return std::optional<int64_t>();
        const std::optional<int64_t> key = ReadFilterTime(text.toStdString(), zone, end);
        // An unreadable text returns no key, just as an empty one does; the sentence is what tells
        // them apart. Passing the texts to one arg call fills the places in a single pass, so a %3
        // typed by the user stays as it is.
        if (!key)
            problems << QStringLiteral(
                            "%1「%2」を時刻として読めません (%3 の形で入力してください)。")
                            .arg(name, text, QString::fromUtf16(kTimeForm));
        return key;
    };
    filter.fromTime = readTime(m_from, RangeEnd::From, QStringLiteral("開始時刻"));
    filter.toTime = readTime(m_to, RangeEnd::To, QStringLiteral("終了時刻"));
    if (!problems.isEmpty())
        problems << QStringLiteral("読めない条件は外して絞り込んでいます。");
    // Set on each Read, so the message goes away once the fields can be read again.
    m_problem->setText(problems.join(u' '));
    m_problem->setVisible(!problems.isEmpty());
    return filter;
}

void LogFilterRow::Clear() {
    for (QLineEdit *edit : {m_query, m_nodes, m_minMs, m_from, m_to}) {
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
    m_problem->clear();
    m_problem->hide();
}

void LogFilterRow::ShowCount(size_t passing, size_t total) {
    // English grouping whatever the system's language: 1234 of 1000000 gives 1,234 / 1,000,000 件.
    const QLocale grouped(QLocale::English);
    m_count->setText(QStringLiteral("%1 / %2 件")
                         .arg(grouped.toString(static_cast<qulonglong>(passing)),
                              grouped.toString(static_cast<qulonglong>(total))));
}

} // namespace vendrel
