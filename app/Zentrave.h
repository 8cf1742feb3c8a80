#pragma once
// The analyzer's main window: picture view, control panel, syntax tables and
// the selection table, plus the state of the opened bitstream.

#include "stats/FrameStatistics.h"

#include <QMainWindow>

#include <cstdint>
#include <fstream>
#include <memory>

class AnnexBReader;
class QAction;
class QCloseEvent;
class QMenu;
class StatsDialog;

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
    // Opens the file for decoding and shows its first picture. Empty until the
    // decoder driver and the navigation exist.
    void loadBitstream(const QString& path);

    std::unique_ptr<Ui::Zentrave> m_ui;
    int32_t m_frameIndex = -1;
    std::unique_ptr<std::ifstream> m_bitstream;
    std::unique_ptr<AnnexBReader> m_byteReader;
    // Placeholder: the decoder's picture list and the decoder driver
    // (TAppDecTop) are added with the navigation.
    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    bool m_seekBackward = false;
    int32_t m_scanCount = 0;
    // Placeholder: the random-access index (NalIndex) is added with the
    // navigation.
    bool m_entryPending = true;
    FrameStatistics m_frameStatistics{};
    std::unique_ptr<StatsDialog> m_statsDialog;
};
