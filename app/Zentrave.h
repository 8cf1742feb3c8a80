#pragma once
// The analyzer's main window: picture view, control panel, syntax tables and
// the selection table, plus the state of the opened bitstream.

#include "BitstreamNavigator.h"
#include "PictureTable.h"
#include "stats/FrameStatistics.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>

class ErrorsDock;
class QAction;
class QCloseEvent;
class QMenu;
class StatsDialog;
class WindowConventions;
class StreamArea;

namespace Ui {
class Zentrave;
}

class Zentrave : public QMainWindow {
    Q_OBJECT

public:
    // Whether construction first shows the modal start-up notice. Tests and
    // scripted runs pass StartNotice::Skip; the application shows it (main
    // skips it when ZENTRAVE_NO_NOTICE=1).
    enum class StartNotice { Show, Skip };

    explicit Zentrave(QWidget* parent = nullptr, StartNotice notice = StartNotice::Show);
    ~Zentrave() override;

    // Shows the path in "labelFilePath" and loads the file; the open dialog
    // and the command line both come here.
    void openBitstream(const QString& path);

    // Number (POC) of the picture on display, -1 when none.
    int32_t frameIndex() const { return m_navigator.frameIndex(); }
    const BitstreamNavigator& navigator() const { return m_navigator; }
    StreamArea* streamArea() const { return m_streamArea; }

    // Keyboard navigation over today's navigator (app/WindowNavigation.cpp).
    // Each returns false, leaving the picture shown, when there is no such picture.
    bool goToPicture(int32_t poc);
    bool goToDecodeIndex(int32_t index);
    bool firstPicture();
    bool lastPicture();
    bool nextIrapPicture();
    bool previousIrapPicture();
    // Closes the file: no picture, empty path, plain title.
    void closeBitstream();

    // The file the user opened and the pictures of its stream in decoding order.
    const QString& currentFile() const { return m_currentFile; }
    const PictureTable& pictureTable() const { return m_pictureTable; }
    // Menus, toolbar, status bar, shortcuts, recent files, drag and drop.
    WindowConventions* conventions() const { return m_conventions; }

signals:
    void fileOpened(const QString& path);
    void fileClosed();
    void pictureShown();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OpenBitstreamSlot();
    void PrevBtnClicked();
    void NextBtnClicked();
    void PredictionRadioBtnClicked();
    void TransformRadioBtnClicked();
    void StatsRadioBtnClicked();

private:
    void lookUpWidgets();
    void createMenus();
    void connectControls();
    // Opens the file for decoding and shows its first picture.
    void loadBitstream(const QString& path);
    // Frame number, view, statistics chart and parameter-set tables for a
    // picture just reached.
    void showFrame(TComPic* picture);
    // Errors dock: created hidden, shown once the stream has records.
    void createErrorsDock();
    void updateErrors(const TComPic* picture);

    std::unique_ptr<Ui::Zentrave> m_ui;
    // The opened bitstream: stream, reader, decoder driver, picture list,
    // random-access index and the number of the picture on display.
    BitstreamNavigator m_navigator;
    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    FrameStatistics m_frameStatistics{};
    std::unique_ptr<StatsDialog> m_statsDialog;
    WindowConventions* m_conventions = nullptr; // child of the window
    PictureTable m_pictureTable;
    QString m_currentFile;
    QString m_streamPath; // what the navigator reads: the file, or the stream extracted from a container
    StreamArea* m_streamArea = nullptr; // the Stream dock's content
    ErrorsDock* m_errorsDock = nullptr;
};
