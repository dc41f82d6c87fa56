#include "log_filter_row.h"

#include <QGridLayout>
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
    for (const LogEntry &entry : log.Entries()) {
        const std::string_view written = log.Timestamp(entry);
        if (!written.empty())
            return written;
    }
    return {};
}

QLineEdit *AddField(QGridLayout &grid, int column, const QString &label, const QString &hint,
                    QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setClearButtonEnabled(true);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    grid.addWidget(caption, 0, column);
    grid.addWidget(edit, 1, column);
    return edit;
}

} // namespace

LogFilterRow::LogFilterRow(QWidget *parent) : QWidget(parent) {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 0);
    grid->setVerticalSpacing(2);
    m_query = AddField(*grid, 0, QStringLiteral("クエリ(&Q)"), QStringLiteral("含む文字列"), this);
    m_nodes =
        AddField(*grid, 1, QStringLiteral("ノード名(&N)"), QStringLiteral("含む文字列"), this);
    m_minMs =
        AddField(*grid, 2, QStringLiteral("最小時間 (ms)(&M)"), QStringLiteral("例: 100"), this);
    m_from =
        AddField(*grid, 3, QStringLiteral("開始時刻(&F)"), QString::fromUtf16(kTimeForm), this);
    m_to = AddField(*grid, 4, QStringLiteral("終了時刻(&T)"), QString::fromUtf16(kTimeForm), this);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(4, 2);
    m_count = new QLabel(this);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_count, 1, 5);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->hide();
    grid->addWidget(m_problem, 2, 0, 1, 6);
    for (QLineEdit *edit : {m_query, m_nodes, m_minMs, m_from, m_to})
        connect(edit, &QLineEdit::textChanged, this, &LogFilterRow::Changed);
}

LogEntryFilter LogFilterRow::Read(const LogIndex &log) {
    LogEntryFilter filter;
    QStringList problems;
    filter.queryText = m_query->text().toStdString();
    filter.nodeText = m_nodes->text().toStdString();
    const QString minMs = m_minMs->text().trimmed();
    if (!minMs.isEmpty()) {
        bool ok = false;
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
    const QLocale grouped(QLocale::English);
    m_count->setText(QStringLiteral("%1 / %2 件")
                         .arg(grouped.toString(static_cast<qulonglong>(passing)),
                              grouped.toString(static_cast<qulonglong>(total))));
}

} // namespace vendrel
