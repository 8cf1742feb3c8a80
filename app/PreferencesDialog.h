#pragma once
// File › Preferences: the memory budget of the picture cache, saved with
// QSettings ("cache/budgetMb"). ZENTRAVE_CACHE_MB overrides the saved value.

#include <QDialog>

class QSpinBox;

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent = nullptr);

    // The saved budget in megabytes, -1 when none is saved.
    static long long savedCacheMb();
    // The budget in force: the environment, else the saved value, else 1024.
    static size_t cacheBudgetBytes();

    QSpinBox* cacheSpinBox() const { return m_cacheMb; }
    // Saves the value shown; accept() does it too.
    void save();

    void accept() override;

private:
    QSpinBox* m_cacheMb;
};
