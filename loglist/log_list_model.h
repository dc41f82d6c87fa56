// A log's entries as a table model: the entries the filter lets through, one row each,
// sortable by every column. The rows are views of the index: nothing of an entry is read
// back to list it.
#pragma once

#include "logs/log_filter.h"
#include "logs/log_index.h"
#include "toolwindow/row_order_model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vendrel {

class LogListModel : public RowOrderModel {
    Q_OBJECT
public:
    enum Column { kNumber, kDuration, kNodes, kRoot, kQuery, kTime, kProcess, kColumnCount };

    explicit LogListModel(QObject *parent = nullptr);

    // The log and the entries shown of it (indices into its Entries(), in index order).
    void SetEntries(std::shared_ptr<const LogIndex> log, std::vector<uint32_t> shown);
    // The order of the log's texts, made while it was indexed; else the first sort by a
    // text makes it.
    void SetTextOrder(std::shared_ptr<const LogTextOrder> order) { m_textOrder = std::move(order); }
    const std::shared_ptr<const LogIndex> &Log() const { return m_log; }
    size_t ShownCount() const { return m_shown.size(); }

    // The entry (its index in Entries()) a row shows, and the row showing an entry; -1
    // when there is none.
    int EntryOfRow(int row) const;
    int RowOfEntry(int entry) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::shared_ptr<const LogIndex> m_log;
    std::shared_ptr<const LogTextOrder> m_textOrder; // of m_log
    std::vector<uint32_t> m_shown; // entries, in index order; the rows' items are positions here
};

} // namespace vendrel
