#pragma once
// Two-column Name/Value table that reuses a growing pool of item pairs.
//
// Fill protocol: reserveRows(n), setNameText/setValueText for rows 0..n-1,
// commitRows(). Row i always shows the i-th pair of the pool; the pool never
// shrinks, so rows left over from a longer earlier fill stay visible, blank.
// Don't call setRowCount() or clear() directly: the pool owns the items.

#include <QList>
#include <QTableWidget>

class QTableWidgetItem;

class TableWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit TableWidget(QWidget* parent = nullptr);
    ~TableWidget() override;

    // Appends n empty pairs to the pool without showing them.
    void addRows(int n);
    // Empties the text of every pooled item.
    void blankAll();
    // Blanks the pool and grows it to at least n pairs.
    void reserveRows(int n);
    // Rows outside the pool are ignored.
    void setNameText(int row, const QString& text);
    void setValueText(int row, const QString& text);
    // Shows the whole pool and shrinks the widget's height to its rows.
    void commitRows();

    int poolSize() const { return m_nameItems.size(); }

protected:
    // Width from the texts, not from the stretched sections: otherwise every
    // layout pass would ask for the width it was just given plus the frame,
    // and the table would grow without end.
    QSize viewportSizeHint() const override;

private:
    QList<QTableWidgetItem*> m_nameItems;
    QList<QTableWidgetItem*> m_valueItems;
};
