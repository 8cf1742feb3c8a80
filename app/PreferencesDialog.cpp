/*
 * A dialog with one spin box for the picture cache budget in megabytes, stored under a single
 * QSettings key. The static helpers read the saved value and turn it into bytes through
 * pictureCacheBudgetBytes. accept saves the shown value before it closes.
 */
#include "app/PreferencesDialog.h"

#include "navigation/PictureCache.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char* const kCacheKey = "cache/budgetMb";

} // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent)
    , m_cacheMb(new QSpinBox(this))
{
    setWindowTitle(tr("Preferences"));
    setObjectName(QStringLiteral("preferencesDialog"));
    m_cacheMb->setObjectName(QStringLiteral("spinBoxCacheMb"));
    // 1 << 20 MB is the upper bound; 0 is allowed, and the note explains what it does.
    m_cacheMb->setRange(0, 1 << 20);
    m_cacheMb->setSingleStep(128);
    m_cacheMb->setSuffix(tr(" MB"));
    // Starts from the budget in force, in bytes shifted down to MB (1073741824 bytes shows as
    // 1024), so an environment override shows here too.
    m_cacheMb->setValue(int(cacheBudgetBytes() >> 20));

    auto* form = new QFormLayout;
    form->addRow(tr("Picture cache:"), m_cacheMb);
    auto* note = new QLabel(tr("Pictures decoded ahead and shown before are kept up to this much memory "
                               "(0 turns decoding ahead off)."),
        this);
    note->setWordWrap(true);
    // The override only changes the note; the spin box still saves its own value.
    if (qEnvironmentVariableIsSet("ZENTRAVE_CACHE_MB")) {
        note->setText(
            note->text() + QLatin1Char(' ') + tr("ZENTRAVE_CACHE_MB is set and overrides this value."));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

long long PreferencesDialog::savedCacheMb()
{
    QSettings settings;
    bool ok = false;
    const long long mb = settings.value(QLatin1String(kCacheKey)).toLongLong(&ok);
    // A missing, non-numeric or negative setting all give -1.
    return ok && mb >= 0 ? mb : -1;
}

// -1 from an unset value is passed on unchanged to pictureCacheBudgetBytes.
size_t PreferencesDialog::cacheBudgetBytes() { return pictureCacheBudgetBytes(savedCacheMb()); }

void PreferencesDialog::save()
{
    QSettings settings;
    settings.setValue(QLatin1String(kCacheKey), m_cacheMb->value());
}

void PreferencesDialog::accept()
{
    save();
    QDialog::accept();
}
