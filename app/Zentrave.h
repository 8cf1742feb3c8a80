#pragma once
// The analyzer's main window: picture view, control panel, syntax tables and
// the selection table, plus the state of the opened bitstream.

#include "BitstreamNavigator.h"
#include "PictureOrder.h"
#include "PictureTable.h"
#include "navigation/CachedPicture.h"
#include "navigation/NavigationWorker.h"
#include "stats/FrameStatistics.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>

class DecodeAhead;
class AnalysisTools;
class ErrorsDock;
class PictureCache;
class PictureTableLoader;
class QAction;
class QCloseEvent;
class QMenu;
class NavigationProgress;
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

    // Steps to POC n of the shown picture's period through the worker.
    void goToFrame(int32_t n);
    // Cancels the running navigation request, as Esc does.
    void cancelNavigation();

    // POC of the picture on display, -1 when none.
    int32_t frameIndex() const { return m_shownPoc; }
    // The shown picture told apart from others of its POC.
    PictureKey shownKey() const { return m_shownKey; }
    // Its position in output order, -1 when none or before the picture
    // table arrived; and its row of the picture table, null then.
    int32_t shownIndex() const { return m_shownIndex; }
    const PictureTableEntry* shownEntry() const;
    // The pictures in output order (empty until the picture table arrived).
    const PictureOrder& pictureOrder() const { return m_order; }
    // Only while not busy().
    const BitstreamNavigator& navigator() const { return m_worker->navigator(); }
    // A navigation request waits, runs, or its result is not yet shown; or
    // the picture table of the file just opened is still being built.
    bool isBusy() const;
    NavigationProgress* navigationProgress() const { return m_progress; }
    NavigationWorker* navigationWorker() const { return m_worker.get(); }
    StreamArea* streamArea() const { return m_streamArea; }
    // Finished pictures kept for stepping without decoding, and the thread
    // that fills them ahead of the shown one.
    PictureCache* pictureCache() const { return m_cache.get(); }
    DecodeAhead* decodeAhead() const { return m_ahead.get(); }
    // A picture shown from the cache comes without its decoded picture: the
    // worker decodes it only when asked (a click or the pointer on the view,
    // a heat map, a comparison), so that decode-ahead's decode is the only
    // one while stepping. Asks for it; nothing when the view has it.
    void requestDecodedPicture();
    // Applies a new cache budget (0 turns decoding ahead off).
    void setCacheBudget(size_t bytes);
    // File › Preferences.
    void showPreferences();

    // Keyboard navigation (app/WindowNavigation.cpp): targets from the
    // picture table, requests to the worker. Each returns false at once,
    // leaving the picture shown, when there is no such picture; true when
    // the picture is shown or requested.
    // A POC goes to the shown picture's period when it has the POC, else to
    // the first picture with it.
    bool goToPicture(int32_t poc);
    bool goToDecodeIndex(int32_t index);
    bool goToOutputIndex(int32_t index);
    // A picture a view shows (stream charts and units, errors, comparison)
    // by its position in decoding or output order, checked against its POC:
    // by POC when the picture table has another picture there.
    bool goToDecodedPicture(int32_t decodeIndex, int32_t poc);
    bool goToOutputPicture(int32_t outputIndex, int32_t poc);
    bool firstPicture();
    bool lastPicture();
    bool nextIrapPicture();
    bool previousIrapPicture();
    // Closes the file: no picture, empty path, plain title; the worker
    // closes it on its thread.
    void closeBitstream();

    // The file the user opened and the pictures of its stream in decoding order.
    const QString& currentFile() const { return m_currentFile; }
    // What the navigator reads: the file, or the stream extracted from a container.
    const QString& streamPath() const { return m_streamPath; }
    // Heat maps, comparison with the source, export (app/AnalysisTools).
    AnalysisTools* analysisTools() const { return m_analysis; }
    const PictureTable& pictureTable() const { return m_pictureTable; }
    // Menus, toolbar, status bar, shortcuts, recent files, drag and drop.
    WindowConventions* conventions() const { return m_conventions; }

signals:
    // Emitted when the result of the open reaches the window.
    void fileOpened(const QString& path);
    void fileClosed();
    // A picture is shown; again when the decoded picture behind one shown
    // from the cache arrives, and when the picture table arrives.
    void pictureShown();
    // A navigation result reached the window (stale ones included).
    void navigationResultTaken(const NavigationResult& result);
    // A navigation result was shown (or dropped) and nothing else waits.
    void navigationIdle();
    // The decode-ahead thread cached a picture or ran out of work.
    void decodeAheadProgressed();
    // The same, emitted on that thread (internal).
    void decodeAheadReported();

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
    void createPreferencesAction();
    void connectControls();
    // Opens the file for decoding and shows its first picture.
    void loadBitstream(const QString& path);
    // Frame number, view, statistics chart and parameter-set tables for a
    // picture just reached.
    void showFrame(TComPic* picture);
    // Errors dock: created hidden, shown once the stream has records.
    void createErrorsDock();
    void updateErrors(const TComPic* picture);
    // A message box when an opened file gave no picture at all.
    void reportUndecodable();
    // False, posting nothing, for a step while an open is under way.
    bool post(const NavigationRequest& request);
    void navigationFinished(const NavigationResult& result);
    void applyResult(const NavigationResult& result);
    // The open's result: the file's state, its picture table, fileOpened.
    void takeOpenResult(const NavigationResult& result);
    // The picture table arrived: decode-ahead starts, the status bar fills.
    void pictureTableLoaded();
    void startDecodeAhead();
    // A step to a position in output order: shown at once from the cache
    // when it is there (the worker then reaches it for the view's clicks);
    // else a request. Before the picture table arrived, kind steps by POC.
    bool step(int32_t index, NavigationRequest::Kind kind);
    // The shown picture's POC, period and position from its key.
    void setShown(const PictureKey& key);
    void clearShown();
    void showCached(const std::shared_ptr<const CachedPicture>& picture);
    // The shown picture, as the cache keeps it.
    void cacheShownPicture(TComPic* picture);

    std::unique_ptr<Ui::Zentrave> m_ui;
    // The opened bitstream on its worker thread: mapped file, reader,
    // decoder driver, picture list and random-access index.
    std::unique_ptr<NavigationWorker> m_worker;
    NavigationProgress* m_progress = nullptr;
    int32_t m_shownIndex = -1; // in output order
    int32_t m_shownPoc = -1;
    PictureKey m_shownKey;
    uint64_t m_file = 0; // opens and closes posted, to tell stale results
    bool m_openPending = false; // an open is posted and its result not yet taken
    QString m_openingFile; // the file of that open, as the user named it
    QString m_openingStreamPath; // and what the worker reads of it
    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    FrameStatistics m_frameStatistics {};
    std::unique_ptr<StatsDialog> m_statsDialog;
    WindowConventions* m_conventions = nullptr; // child of the window
    PictureTable m_pictureTable;
    PictureOrder m_order;
    QString m_currentFile;
    QString m_streamPath; // what the navigator reads: the file, or the stream extracted from a container
    StreamArea* m_streamArea = nullptr; // the Stream dock's content
    ErrorsDock* m_errorsDock = nullptr;
    PictureTableLoader* m_tableLoader = nullptr; // child of the window
    std::unique_ptr<PictureCache> m_cache;
    std::unique_ptr<DecodeAhead> m_ahead;
    // Position of the picture shown from the cache whose decoded picture the
    // worker has not handed over yet; -1 when the view holds the decoded one.
    int32_t m_cachedShown = -1;
    bool m_decodeRequested = false; // for m_cachedShown
    // The shown picture as the cache would keep it, until its position in
    // output order is known.
    std::shared_ptr<CachedPicture> m_uncachedShown;
    AnalysisTools* m_analysis = nullptr;
};
