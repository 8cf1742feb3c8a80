#pragma once
// Chooses the uncompressed source to compare the stream with: a Y4M file
// (its header gives the format), or raw YUV whose size, chroma format and bit
// depth start as the stream's and can be changed.

#include <QDialog>

#include "compare/SourceReader.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class CompareDialog : public QDialog {
    Q_OBJECT

public:
    CompareDialog(const SourceFormat& streamFormat, QWidget* parent = nullptr);
    QString sourcePath() const;
    void setSourcePath(const QString& path);
    // The raw format as entered (ignored for a Y4M source).
    SourceFormat rawFormat() const;

private:
    void updateRawFields();

    QLineEdit* m_path = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QComboBox* m_chroma = nullptr;
    QSpinBox* m_bitDepth = nullptr;
};
