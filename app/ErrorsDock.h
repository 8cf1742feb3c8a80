#pragma once
// The "Errors" dock: the decoder's error records of the opened stream (one
// row each: severity, offset, NAL unit, POC, CTU, message), whether the
// picture on display was concealed, and a request to show a record's
// picture on double-click.

#include <QDockWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "report/DecodeRecord.h"

class DecodeReport;
class NalUnitOffsets;
class QLabel;
class QTableWidget;
class TComPic;

class ErrorsDock : public QDockWidget {
    Q_OBJECT

public:
    explicit ErrorsDock(QWidget* parent = nullptr);
    ~ErrorsDock() override;

    // The mapped stream the records' offsets point into; records without a
    // NAL unit index get theirs from it.
    void setStreamBytes(const uint8_t* data, size_t size);
    // Adds the records not listed yet (a re-decode after a seek repeats them).
    void update(const DecodeReport& report);
    void update(const std::vector<DecodeRecord>& records);
    // The status line for the picture on display (null: none).
    void showPictureStatus(const TComPic* picture);
    void showPictureStatus(int32_t poc, bool concealed);
    // Empties the list for a newly opened stream.
    void clear();

    // Called with the byte offset (-1 unknown) and the POC of a
    // double-clicked record that has a POC.
    std::function<void(int64_t byteOffset, int32_t poc)> onPictureRequested;

    QTableWidget* table() const { return m_table; }
    QLabel* statusLabel() const { return m_status; }

private:
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    std::set<std::tuple<int64_t, int32_t, int32_t, std::string>> m_listed;
    std::unique_ptr<NalUnitOffsets> m_offsets;
};
