#pragma once
// The modal notice shown once at start-up, before the main window is built.

#include <QDialog>

#include <memory>

namespace Ui {
class StartDialog;
}

class StartDialog : public QDialog {
    Q_OBJECT

public:
    explicit StartDialog(QWidget* parent = nullptr);
    ~StartDialog() override;

private slots:
    void okButtonClicked();

private:
    std::unique_ptr<Ui::StartDialog> m_ui;
};
