/*
 * Builds a form for picking the source file and, for raw YUV, its width, height, chroma format and
 * bit depth, each started from the stream's format passed in. Editing the path enables or disables
 * the raw fields. rawFormat reads the fields back, using the chroma combo index as the format
 * number (0 for 4:0:0 up to 3 for 4:4:4).
 */
#include "app/CompareDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

CompareDialog::CompareDialog(const SourceFormat& streamFormat, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Compare with source"));
    auto* form = new QFormLayout(this);
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("comparePath"));
    auto* browse = new QPushButton(tr("Browse..."), this);
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    form->addRow(tr("Source (Y4M or raw YUV):"), row);

    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox* box : { m_width, m_height })
        box->setRange(1, 16384);
    // Kept at 1 or more to match the spin box range, so a stream width of 0 shows 1.
    m_width->setValue(std::max(1, streamFormat.width));
    m_height->setValue(std::max(1, streamFormat.height));
    auto* size = new QHBoxLayout;
    size->addWidget(m_width);
    size->addWidget(m_height);
    form->addRow(tr("Raw size (width, height):"), size);
    m_chroma = new QComboBox(this);
    m_chroma->addItems({ QStringLiteral("4:0:0"), QStringLiteral("4:2:0"), QStringLiteral("4:2:2"),
        QStringLiteral("4:4:4") });
    // Combo indices 0..3 match the chroma format numbers. Values outside that range are clamped: 5
    // shows 4:4:4.
    m_chroma->setCurrentIndex(std::clamp(streamFormat.chromaFormat, 0, 3));
    form->addRow(tr("Raw chroma format:"), m_chroma);
    m_bitDepth = new QSpinBox(this);
    m_bitDepth->setRange(8, 16);
    // Clamped to the box's range of 8..16: 10 stays 10, while 6 shows 8.
    m_bitDepth->setValue(std::clamp(streamFormat.bitDepth, 8, 16));
    form->addRow(tr("Raw bit depth:"), m_bitDepth);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, tr("Source"), QString(), tr("Uncompressed video (*.y4m *.yuv);;All files (*)"));
        if (!path.isEmpty())
            setSourcePath(path);
    });
    // Runs on each edit and once now, so the fields match the starting path.
    connect(m_path, &QLineEdit::textChanged, this, [this] { updateRawFields(); });
    updateRawFields();
}

QString CompareDialog::sourcePath() const { return m_path->text(); }

void CompareDialog::setSourcePath(const QString& path) { m_path->setText(path); }

SourceFormat CompareDialog::rawFormat() const
{
    return SourceFormat { m_width->value(), m_height->value(), m_chroma->currentIndex(),
        m_bitDepth->value() };
}

void CompareDialog::updateRawFields()
{
    // A Y4M header says everything.
    const bool raw = !m_path->text().endsWith(QLatin1String(".y4m"), Qt::CaseInsensitive);
    for (QWidget* w : { static_cast<QWidget*>(m_width), static_cast<QWidget*>(m_height),
             static_cast<QWidget*>(m_chroma), static_cast<QWidget*>(m_bitDepth) })
        w->setEnabled(raw);
}
