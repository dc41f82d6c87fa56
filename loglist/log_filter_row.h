// The row of fields above the log list that narrows it: text in the query, text in a
// node's name, a least duration, a time range, and how many entries pass of how many.
// A field that cannot be read is left out of the filter, and the row says which.
#pragma once

#include "logs/log_filter.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vendrel {

class LogFilterRow : public QWidget {
    Q_OBJECT
public:
    explicit LogFilterRow(QWidget *parent = nullptr);

    // The filter the fields give for the log (whose times they are read in the zone of),
    // and a sentence on each field that cannot be read, shown below the fields.
    LogEntryFilter Read(const LogIndex &log);
    // Empties every field without asking for a new filter.
    void Clear();
    void ShowCount(size_t passing, size_t total);

signals:
    // A field was changed.
    void Changed();

private:
    friend class LogListTestAccess;

    QLineEdit *m_query = nullptr;
    QLineEdit *m_nodes = nullptr;
    QLineEdit *m_minMs = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace vendrel
