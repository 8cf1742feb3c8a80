/*
 * Holds one flat table row per NAL unit, copied from NalInfo records with the numeric fields
 * narrowed. append adds rows for the units from index first onward. data gives column text for the
 * display role, and the raw type, picture, offset and size through custom roles for any column.
 * NalTypeFilter reads the type role of column 0 to keep only rows of one unit type.
 */
#include "streamview/NalTableModel.h"

NalTableModel::NalTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void NalTableModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void NalTableModel::append(const std::vector<NalInfo>& units, size_t first)
{
    // Returning here keeps beginInsertRows from being called with a last row before its first.
    if (first >= units.size())
        return;
    // New rows go at the end: with 10 rows, 15 units and first 10, rows 10 to 14 are inserted.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + units.size() - first - 1));
    for (size_t i = first; i < units.size(); i++) {
        const NalInfo& u = units[i];
        Row r;
        r.offset = u.offset;
        r.size = u.size;
        r.type = uint8_t(u.type);
        // Type, layer and TemporalId are stored in 8 bits, and QP in a signed 8-bit field.
        r.layer = uint8_t(u.layer);
        r.temporalId = uint8_t(u.temporalId);
        r.slice = u.sliceParsed;
        r.sliceType = uint8_t(u.slice.sliceType);
        r.qp = int8_t(u.slice.qp);
        r.poc = u.slice.poc;
        r.address = u.slice.sliceSegmentAddress;
        r.picture = u.picture;
        m_rows.push_back(r);
    }
    endInsertRows();
}

int NalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NalTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant NalTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    // The custom roles answer for every column, so the filter and views can read raw values from
    // any index.
    case TypeRole:
        return int(r.type);
    case PictureRole:
        return r.picture;
    case OffsetRole:
        return qulonglong(r.offset);
    case SizeRole:
        return uint(r.size);
    case Qt::TextAlignmentRole:
        // Type names align left and numbers align right.
        return index.column() == Type ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                      : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    static const char* const kSliceTypes[] = { "B", "P", "I" };
    switch (index.column()) {
    case Index:
        return index.row();
    case Offset:
        return qulonglong(r.offset);
    case Size:
        return uint(r.size);
    case Type:
        return QString::fromLatin1(nalUnitTypeName(r.type));
    case Layer:
        return uint(r.layer);
    case TemporalId:
        return uint(r.temporalId);
    case Poc:
        // Rows that are not parsed slices leave POC, slice type, address and QP empty.
        return r.slice ? QVariant(r.poc) : QVariant();
    case SliceType:
        // The slice type modulo 3 picks from B, P and I, in that order.
        return r.slice ? QVariant(QString::fromLatin1(kSliceTypes[r.sliceType % 3])) : QVariant();
    case Address:
        return r.slice ? QVariant(uint(r.address)) : QVariant();
    case Qp:
        return r.slice ? QVariant(int(r.qp)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant NalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kHeaders[]
        = { "#", "Offset", "Size", "Type", "Layer", "TId", "POC", "Slice", "Address", "QP" };
    // Labels follow the order of the Column enum; any other section gets an empty value.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

void NalTypeFilter::setType(int type)
{
    m_type = type;
    // invalidateFilter makes the proxy run filterAcceptsRow again on every source row.
    invalidateFilter();
}

bool NalTypeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // A type of -1, or any negative value, keeps every row.
    if (m_type < 0)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, NalTableModel::TypeRole).toInt() == m_type;
}
