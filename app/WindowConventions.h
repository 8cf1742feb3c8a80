#pragma once
// What users of desktop programs expect of the main window, added around the
// window's own layout: File, View, Go and Help menus with their shortcuts, the
// zoom actions on the toolbar, the status bar, recent files, drag and drop of
// a file, the window title, full screen, and the window's size, position and
// dock layout kept between runs (QSettings, only when the application has an
// organisation name, so programs that set none never touch the user's settings).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QMenu;
class StatusBarInfo;
class ViewZoom;
class Zentrave;

class WindowConventions : public QObject {
    Q_OBJECT

public:
    static constexpr int kRecentFiles = 10;

    explicit WindowConventions(Zentrave* window);
    ~WindowConventions() override;

    // "HEVC streams (...);;Containers (...);;All files (*)".
    static QString openDialogFilters();

    // The path the navigator reads for a file the user chose: the file
    // itself, or for a container the HEVC stream extracted into a temporary
    // file. Empty, with the reason shown, when nothing can be read.
    QString streamPathFor(const QString& path);

    // Size and place for the screen on the first run, else as last closed,
    // with the docks and toolbars as they were.
    void restoreLayout();
    void saveLayout() const;

    QStringList recentFiles() const;
    void addRecentFile(const QString& path);

    // "12" is a POC, "#12" a decode index; false when no such picture.
    bool goToPictureText(const QString& text);

    QAction* action(const QString& objectName) const;
    ViewZoom* zoom() const { return m_zoom; }
    StatusBarInfo* statusInfo() const { return m_status; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addAction(
        QMenu* menu, const char* objectName, const QString& text, const QList<QKeySequence>& keys);
    void createFileMenu();
    void createViewMenu();
    void createGoMenu();
    void createHelpMenu();
    void fillRecentMenu();
    void fileOpened(const QString& path);
    void fileClosed();
    void pictureShown();
    void askGoToPicture();
    void showAbout();
    bool settingsEnabled() const;

    Zentrave* m_window;
    ViewZoom* m_zoom = nullptr;
    StatusBarInfo* m_status = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_fullScreen = nullptr;
    bool m_fitPending = false;
    bool m_extracted = false;
    std::unique_ptr<QTemporaryDir> m_extractFolder;
};
