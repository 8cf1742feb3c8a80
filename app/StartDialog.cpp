/*
 * Sets up the designer UI as a fixed-size dialog with only a close button, a title and the
 * application icon; releasing the OK button closes it.
 */
#include "app/StartDialog.h"
#include "ui_StartDialog.h"

#include "app/AppIcon.h"

StartDialog::StartDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::StartDialog)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Quarnel (Free) - H.265/HEVC"));
    setWindowIcon(applicationIcon());

    QPushButton* okButton = findChild<QPushButton*>(QStringLiteral("pushButtonOK"));
    connect(okButton, &QPushButton::released, this, &StartDialog::okButtonClicked);
}

StartDialog::~StartDialog() = default;

void StartDialog::okButtonClicked() { close(); }
