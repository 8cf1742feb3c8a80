#pragma once
// The NAL units of a stream as a table (index, offset, size, type name,
// layer, TemporalId, and for slices POC, slice type, segment address, QP).
// Rows are appended while the stream is scanned.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <cstdint>
#include <vector>

#include "streaminfo/StreamScan.h"

class NalTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Index, Offset, Size, Type, Layer, TemporalId, Poc, SliceType, Address, Qp, ColumnCount };
    enum Role { TypeRole = Qt::UserRole + 1, PictureRole, OffsetRole, SizeRole };

    struct Row {
        uint64_t offset = 0;
        uint32_t size = 0;
        uint8_t type = 0, layer = 0, temporalId = 0;
        bool slice = false;
        uint8_t sliceType = 0;
        int8_t qp = 0;
        int32_t poc = 0;
        uint32_t address = 0;
        int32_t picture = -1; // decoding-order picture
    };

    explicit NalTableModel(QObject* parent = nullptr);

    void clear();
    void append(const std::vector<NalInfo>& units, size_t first);
    const Row& row(int index) const { return m_rows[size_t(index)]; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};

// Keeps the rows of one NAL unit type, or all rows for type -1.
class NalTypeFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setType(int type);
    int type() const { return m_type; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_type = -1;
};
