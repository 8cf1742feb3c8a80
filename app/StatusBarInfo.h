#pragma once
// The main window's status bar: file name, POC and decode index of the shown
// picture, its NAL unit type and slice types, its size in bytes, the zoom, and
// under the pointer the sample position, its Y, Cb, Cr values at the stream's
// bit depth and the CU and PU it belongs to.

#include <QObject>
#include <QString>

class QLabel;
class TComPic;
class Zentrave;

class StatusBarInfo : public QObject {
    Q_OBJECT

public:
    explicit StatusBarInfo(Zentrave* window);

    // The pointer text for luma sample (x, y) of a picture; empty outside it.
    static QString pointerText(const TComPic& picture, int x, int y);

    void showFile(const QString& path, bool extracted);
    void clear();
    void showPicture();
    void showZoom(double scale);
    void showPointer(int x, int y);

private:
    QLabel* addLabel(const char* objectName, bool permanent);

    Zentrave* m_window;
    QLabel* m_file;
    QLabel* m_picture;
    QLabel* m_nal;
    QLabel* m_bytes;
    QLabel* m_pointer;
    QLabel* m_zoom;
};
