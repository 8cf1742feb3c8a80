#pragma once
// The stream summary as a two-column table of names and values.

#include <QTreeWidget>

struct StreamSummary;

class SummaryView : public QTreeWidget {
    Q_OBJECT

public:
    explicit SummaryView(QWidget* parent = nullptr);
    void setSummary(const StreamSummary& summary);
    // The value shown for a name, empty when absent.
    QString value(const QString& name) const;
};
