#pragma once
// Scans a stream in the window's event loop, a time slice at a time, so the
// window keeps responding on a large file; the tables and charts grow as
// units arrive.

#include <QObject>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>

#include "streaminfo/StreamScan.h"

class StreamScanJob : public QObject {
    Q_OBJECT

public:
    explicit StreamScanJob(QObject* parent = nullptr);
    ~StreamScanJob() override;

    bool start(const std::string& path);
    void stop();
    bool running() const { return m_timer.isActive(); }
    // Scans to the end at once (tests, small files).
    void runToEnd();
    const StreamScanner& scanner() const { return *m_scanner; }
    const std::string& path() const { return m_path; }

signals:
    // Units [first, scanner().nals().size()) were added.
    void unitsAdded(size_t first);
    void finished();

private:
    void xStep();
    bool xScanSome(int milliseconds);

    QTimer m_timer;
    std::string m_path;
    std::unique_ptr<std::ifstream> m_stream;
    std::unique_ptr<UnitSource> m_source;
    std::unique_ptr<StreamScanner> m_scanner;
};
