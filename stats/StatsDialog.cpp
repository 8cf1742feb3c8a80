/*
 * A window with two combo boxes, a percent check box and a chart widget, which writes the chosen
 * value type, group and percent flag into a FrameStatistics object and repaints the chart.
 * buildForm() creates the widgets with object names, and the constructor finds them again by those
 * names. It then fills the combo boxes and connects the user's choices to the three slots. Each
 * slot writes only when statistics are set, but repaints in any case.
 */
#include "stats/StatsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "stats/StatsPaintWidget.h"
#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatsLabels.h"

namespace {

// Shared by the combo box and its slot, which maps these texts to valueType 0 and 1.
const char* const kRawValue = "Raw Value";
const char* const kAreaNormalized = "Area Normalized";

QFont withFamily(QFont font, const QString& family)
{
    font.setFamily(family);
    return font;
}

} // namespace

StatsDialog::StatsDialog(QWidget* parent)
    : QDialog(parent)
{
    // The widgets must exist before findChild looks them up by object name.
    buildForm();
    setWindowFlags(
        Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Set after buildForm, so it replaces the title set there.
    setWindowTitle(QStringLiteral("Stats"));
    setWindowIcon(applicationIcon());

    m_typeComboBox = findChild<QComboBox*>(QStringLiteral("statsTypeComboBox"));
    m_modeComboBox = findChild<QComboBox*>(QStringLiteral("statsModeComboBox"));
    m_percentCheckBox = findChild<QCheckBox*>(QStringLiteral("statsPercentCheckBox"));
    m_paintWidget = findChild<StatsPaintWidget*>(QStringLiteral("statsPaintWidget"));

    m_typeComboBox->addItem(QString::fromLatin1(kRawValue));
    m_typeComboBox->addItem(QString::fromLatin1(kAreaNormalized));
    // activated fires only for the user's choice, not for changes made in code.
    connect(
        m_typeComboBox, QOverload<int>::of(&QComboBox::activated), this, &StatsDialog::StatsTypeComboBoxSlot);
    // The entries follow group order and use statsGroupTitle, the same titles the mode slot
    // compares against.
    for (int group = 0; group < StatsEntry::kGroupCount; ++group)
        m_modeComboBox->addItem(QString::fromLatin1(statsGroupTitle(group)));
    connect(
        m_modeComboBox, QOverload<int>::of(&QComboBox::activated), this, &StatsDialog::StatsModeComboBoxSlot);
    m_percentCheckBox->setChecked(false);
    // clicked comes only from the user, so the setChecked above does not reach the slot.
    connect(m_percentCheckBox, &QCheckBox::clicked, this, &StatsDialog::StatsPercentCheckBoxSlot);
}

void StatsDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatsDialog"));
    resize(592, 543);
    const QString arial = QStringLiteral("Arial");

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setFont(withFamily(splitter->font(), arial));
    for (const char* name : { "statsTypeComboBox", "statsModeComboBox" }) {
        auto* combo = new QComboBox(splitter);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumSize(0, 20);
        // 16777215 is Qt's largest widget size, so only the height is held at 20.
        combo->setMaximumSize(16777215, 20);
        combo->setFont(withFamily(combo->font(), arial));
    }
    auto* percent = new QCheckBox(splitter);
    percent->setObjectName(QStringLiteral("statsPercentCheckBox"));
    percent->setFixedSize(30, 20);
    percent->setFont(withFamily(percent->font(), arial));
    percent->setText(QStringLiteral("%"));
    layout->addWidget(splitter);

    auto* chart = new StatsPaintWidget(this);
    chart->setObjectName(QStringLiteral("statsPaintWidget"));
    chart->setFont(withFamily(chart->font(), QString::fromUtf8("\xea\xb5\xb4\xeb\xa6\xbc")));
    layout->addWidget(chart);

    setWindowTitle(QStringLiteral("StatsDialog"));
    QMetaObject::connectSlotsByName(this);
}

void StatsDialog::setStatistics(FrameStatistics* statistics)
{
    // The slots write into this object, so it must stay valid while set; null makes the slots only
    // repaint.
    m_statistics = statistics;
    m_paintWidget->setStatistics(statistics);
}

// repaint draws at once rather than queueing an update.
void StatsDialog::repaintChart() { m_paintWidget->repaint(); }

void StatsDialog::StatsTypeComboBoxSlot()
{
    const QString text = m_typeComboBox->currentText();
    if (m_statistics) {
        // A text other than the two leaves valueType as it was.
        if (text == QLatin1String(kRawValue))
            m_statistics->valueType = 0;
        else if (text == QLatin1String(kAreaNormalized))
            m_statistics->valueType = 1;
    }
    repaintChart();
}

void StatsDialog::StatsModeComboBoxSlot()
{
    const QString text = m_modeComboBox->currentText();
    if (m_statistics) {
        for (int group = 0; group < StatsEntry::kGroupCount; ++group) {
            // The category becomes the index of the group whose title equals the current text.
            if (text == QLatin1String(statsGroupTitle(group)))
                m_statistics->category = group;
        }
    }
    repaintChart();
}

void StatsDialog::StatsPercentCheckBoxSlot()
{
    if (m_statistics)
        m_statistics->showPercent = m_percentCheckBox->isChecked();
    repaintChart();
}
