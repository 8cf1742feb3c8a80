/*
 * A read-only two-column table whose items come from a pool of name/value pairs that is blanked
 * and refilled rather than recreated. reserveRows grows the pool and the setters write text into
 * it. commitRows places any pair not already in its row and caps the height at header plus rows.
 * The destructor deletes the pool.
 */
#include "tables/TableWidget.h"

#include <QHeaderView>
#include <QTableWidgetItem>

TableWidget::TableWidget(QWidget* parent)
    : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

TableWidget::~TableWidget()
{
    // A placed item detaches itself from the model when deleted.
    qDeleteAll(m_nameItems);
    qDeleteAll(m_valueItems);
}

void TableWidget::addRows(int n)
{
    for (int i = 0; i < n; ++i) {
        m_nameItems.append(new QTableWidgetItem);
        m_valueItems.append(new QTableWidgetItem);
    }
}

void TableWidget::blankAll()
{
    for (QTableWidgetItem* item : qAsConst(m_nameItems))
        item->setText(QString());
    for (QTableWidgetItem* item : qAsConst(m_valueItems))
        item->setText(QString());
}

void TableWidget::reserveRows(int n)
{
    blankAll();
    // The pool only grows: a fill of 3 rows after one of 10 keeps 10 pairs, with rows 3 to 9
    // blank.
    if (n > poolSize())
        addRows(n - poolSize());
}

void TableWidget::setNameText(int row, const QString& text)
{
    if (row >= 0 && row < poolSize())
        m_nameItems[row]->setText(text);
}

void TableWidget::setValueText(int row, const QString& text)
{
    if (row >= 0 && row < poolSize())
        m_valueItems[row]->setText(text);
}

void TableWidget::commitRows()
{
    const int rows = poolSize();
    setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        // Pairs already in their cell are left alone, so only new pool entries are handed to the
        // table.
        if (item(i, 0) != m_nameItems[i])
            setItem(i, 0, m_nameItems[i]);
        if (item(i, 1) != m_valueItems[i])
            setItem(i, 1, m_valueItems[i]);
    }
    resizeRowsToContents();

    int height = horizontalHeader()->height();
    for (int i = 0; i < rows; ++i)
        height += rowHeight(i);
    // Capping the height at header plus rows keeps a layout from stretching the table past its
    // content.
    setMaximumHeight(height);
}

QSize TableWidget::viewportSizeHint() const
{
    int width = 0;
    for (int column = 0; column < columnCount(); ++column)
        width += qMax(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
    return QSize(width, QTableWidget::viewportSizeHint().height());
}
